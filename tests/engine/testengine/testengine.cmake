# An engine library for tests that answers unlike the built-in engine, logs its calls and fails on
# request (see TestEngine.cpp). It needs only the engine's interface headers.
add_library(koru_test_engine SHARED ${CMAKE_CURRENT_LIST_DIR}/TestEngine.cpp)
target_include_directories(koru_test_engine PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(koru_test_engine PRIVATE koru_warnings)
set_target_properties(koru_test_engine PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
