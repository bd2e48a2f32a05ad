add_executable(sweep-baseline ${CMAKE_CURRENT_LIST_DIR}/sweep/Baseline.cpp)
target_link_libraries(sweep-baseline PRIVATE koru_core koru_warnings)
