if(benchmark_FOUND)
  add_executable(bench_numtext ${CMAKE_CURRENT_LIST_DIR}/numedit/NumTextBench.cpp)
  target_link_libraries(bench_numtext PRIVATE koru_core benchmark::benchmark koru_warnings)
endif()
