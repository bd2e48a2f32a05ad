koru_add_test(test_numtext
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NumTextTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FormatTest.cpp
  LIBS koru_core)

if(KORU_BUILD_GUI)
  koru_add_test(test_fmtedit QT
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/FmtEditFixture.h
      ${CMAKE_CURRENT_LIST_DIR}/FmtEditValueTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/FmtEditKeysTest.cpp
    LIBS koru_widgets koru_core)
endif()
