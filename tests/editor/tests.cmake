koru_add_test(test_editor QT
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/EditorSearchTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IniPadFilesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IniPadViewTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextEncodingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UrlCatcher.h
  LIBS koru_widgets koru_core)
# The window's caption comes from the running program's version block.
koru_embed_version_info(test_editor DESCRIPTION "KoruControl editor tests")
