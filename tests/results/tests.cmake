koru_add_test(test_results SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResultsSummaryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultsUnitsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultsReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultsCompareFilesTest.cpp LIBS koru_core)
