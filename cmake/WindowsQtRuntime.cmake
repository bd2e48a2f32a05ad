# The DLLs a Windows window build runs on, put beside its executables in the build's bin folder
# (so that the tests run under Wine as built) and installed beside KoruControl.exe: the Qt
# libraries and plugins the program links, QScintilla, and MinGW's C and C++ runtimes, which the
# shared Qt and the program share. Qt for MinGW has no deployment tool built here (windeployqt
# needs Qt Tools), so the list is written out: it is what the window links and nothing more.
set(_koru_qt_libs Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
if(KORU_WITH_PLOT)
  list(APPEND _koru_qt_libs Qt6::Charts Qt6::Svg Qt6::OpenGL Qt6::OpenGLWidgets)
endif()
# platform plugin, folder
set(_koru_qt_plugins
  Qt6::QWindowsIntegrationPlugin platforms
  Qt6::QOffscreenIntegrationPlugin platforms
  Qt6::QWindowsVistaStylePlugin styles
  Qt6::QGifPlugin imageformats
  Qt6::QICOPlugin imageformats)
if(KORU_WITH_PLOT)
  list(APPEND _koru_qt_plugins Qt6::QSvgPlugin imageformats Qt6::QSvgIconPlugin iconengines)
endif()

set(_koru_runtime_files)
foreach(lib ${_koru_qt_libs})
  list(APPEND _koru_runtime_files $<TARGET_FILE:${lib}>)
endforeach()
# QScintilla's import library lies in lib/, its DLL in bin/.
get_filename_component(_koru_qsci_prefix ${QSCINTILLA_LIBRARY} DIRECTORY)
list(APPEND _koru_runtime_files ${_koru_qsci_prefix}/../bin/libqscintilla2_qt6.dll)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE _koru_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_koru_dll}" OR NOT EXISTS "${_koru_dll}")
    message(FATAL_ERROR "MinGW's ${dll} not found (the compiler says \"${_koru_dll}\")")
  endif()
  list(APPEND _koru_runtime_files ${_koru_dll})
endforeach()

set(_koru_copy_commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_koru_runtime_files}
    $<TARGET_FILE:Qt6::Test> ${CMAKE_BINARY_DIR}/bin)
install(FILES ${_koru_runtime_files} DESTINATION ${CMAKE_INSTALL_BINDIR})
while(_koru_qt_plugins)
  list(POP_FRONT _koru_qt_plugins plugin folder)
  if(NOT TARGET ${plugin})
    message(FATAL_ERROR "Qt for MinGW lacks the plugin ${plugin}")
  endif()
  list(APPEND _koru_copy_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}> ${CMAKE_BINARY_DIR}/bin/${folder})
  install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
endwhile()

add_custom_target(koru_qt_runtime ALL ${_koru_copy_commands}
  COMMENT "Putting Qt's DLLs and plugins and MinGW's runtime beside the executables")
