# The editor window. Its tool bar icons are compiled in, so the program needs no icon theme.
qt6_add_resources(KORU_EDITOR_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/editor.qrc)
list(APPEND KORU_WIDGETS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EditorPrint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FindDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IniEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IniLexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IniPadActions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroRecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextEncoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextMatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TxIniPad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TxIniPadView.cpp
  ${KORU_EDITOR_RESOURCES})
