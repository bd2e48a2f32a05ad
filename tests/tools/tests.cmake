koru_add_test(test_koru_sweep SOURCES ${CMAKE_CURRENT_LIST_DIR}/KoruSweepTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KoruSweepSelectTest.cpp ${CMAKE_CURRENT_LIST_DIR}/KoruSweepUnitsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KoruSweepOutputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine/sim/CoilOracle.cpp LIBS koru_study)
add_dependencies(test_koru_sweep koru-sweep koru_sim_engine koru_test_engine)
koru_add_test(test_koru_sweep_parallel SOURCES ${CMAKE_CURRENT_LIST_DIR}/KoruSweepParallelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KoruSweepMergeTest.cpp LIBS koru_core)
add_dependencies(test_koru_sweep_parallel koru-sweep koru_test_engine)
koru_add_test(test_koru_sweep_design SOURCES ${CMAKE_CURRENT_LIST_DIR}/KoruSweepDesignTest.cpp LIBS koru_core)
add_dependencies(test_koru_sweep_design koru-sweep)
koru_add_test(test_koru_sweep_compare SOURCES ${CMAKE_CURRENT_LIST_DIR}/KoruSweepCompareTest.cpp LIBS koru_core)
add_dependencies(test_koru_sweep_compare koru-sweep)
# The CI speed guard can fail: its script on fake programs, under /bin/sh as CI runs it.
add_test(NAME test_sweep_bench_script
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/SweepBenchScriptTest.sh ${PROJECT_SOURCE_DIR}/bench/sweep/run-sweep-bench.sh)
koru_add_test(test_koru_sweep_digest SOURCES ${CMAKE_CURRENT_LIST_DIR}/KoruSweepDigestTest.cpp LIBS koru_core)
add_dependencies(test_koru_sweep_digest koru-sweep)
