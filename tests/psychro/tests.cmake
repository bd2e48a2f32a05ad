koru_add_test(test_psychro SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsychrometricsTest.cpp LIBS koru_core)
