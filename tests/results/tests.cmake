koru_add_test(test_results SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResultsSummaryTest.cpp LIBS koru_core)
