if(benchmark_FOUND)
  add_executable(bench_units ${CMAKE_CURRENT_LIST_DIR}/units/UnitsBench.cpp)
  target_link_libraries(bench_units PRIVATE koru_core benchmark::benchmark koru_warnings)
endif()
