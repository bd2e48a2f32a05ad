set(_study_tests
  ${CMAKE_CURRENT_LIST_DIR}/SweepDesignTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MergePartsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlanInputsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepGridTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerCountTest.cpp)
if(NOT WIN32)
  # It drives the test engine library, which is built for Linux only, and its workers make no COM
  # apartment; on Windows the parallel run is exercised by koru-sweep.exe's comparison sweep
  # (scripts/windows.sh), which uses every processor by default.
  list(APPEND _study_tests ${CMAKE_CURRENT_LIST_DIR}/ParallelSweepTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MergeOutputFaultTest.cpp)
endif()
koru_add_test(test_study SOURCES ${_study_tests} LIBS koru_study)
if(TARGET koru_test_engine)
  add_dependencies(test_study koru_test_engine)
endif()

# The grid run that both programs drive.
koru_add_test(test_sweep SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LoopVariablesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepRunTest.cpp
  LIBS koru_study)
if(TARGET koru_test_engine)
  add_dependencies(test_sweep koru_test_engine)
endif()
