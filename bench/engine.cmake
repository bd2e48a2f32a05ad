if(benchmark_FOUND)
  add_executable(bench_engine ${CMAKE_CURRENT_LIST_DIR}/engine/RateCoilBench.cpp ${CMAKE_CURRENT_LIST_DIR}/engine/SolveBench.cpp)
  target_link_libraries(bench_engine PRIVATE koru_study benchmark::benchmark_main koru_warnings)
endif()
# The floor program that koru-sweep's whole-process time is measured against.
add_executable(sweep-floor ${CMAKE_CURRENT_LIST_DIR}/engine/Floor.cpp)
target_link_libraries(sweep-floor PRIVATE koru_warnings)
