# The simulated engine as a shared library with the in-process server's entry point.
add_library(koru_sim_engine SHARED ${CMAKE_CURRENT_LIST_DIR}/SimEngineLibrary.cpp)
target_link_libraries(koru_sim_engine PRIVATE koru_core koru_warnings)
set_target_properties(koru_sim_engine PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
