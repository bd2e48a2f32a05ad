koru_add_test(numtext_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NumTextTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FormatTest.cpp
  LIBS koru_core)
