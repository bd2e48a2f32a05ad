koru_add_test(test_sweep SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LoopVariablesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepRunTest.cpp
  LIBS koru_core)
