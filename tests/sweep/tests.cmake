set(_sweep_tests
  ${CMAKE_CURRENT_LIST_DIR}/LoopVariablesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepDesignTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepRunTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MergePartsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepGridTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerCountTest.cpp)
if(NOT WIN32)
  # It drives the test engine library, which is built for Linux only, and its workers make no COM
  # apartment; on Windows the parallel run is exercised by koru-sweep.exe's comparison sweep
  # (scripts/windows.sh), which uses every processor by default.
  list(APPEND _sweep_tests ${CMAKE_CURRENT_LIST_DIR}/ParallelSweepTest.cpp)
endif()
koru_add_test(test_sweep SOURCES ${_sweep_tests} LIBS koru_core)
if(TARGET koru_test_engine)
  add_dependencies(test_sweep koru_test_engine)
endif()

if(TARGET koru_widgets)
  koru_add_test(test_control_form QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/ControlFormTest.cpp LIBS koru_widgets)
  if(COMMAND koru_embed_version_info)
    koru_embed_version_info(test_control_form)
  endif()
endif()
if(TARGET test_control_form AND TARGET koru_test_engine)
  # The parallel Loop is watched through the test engine's call logs.
  add_dependencies(test_control_form koru_test_engine)
endif()
