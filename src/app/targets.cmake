# The program itself. Its file name gives its settings key: Software\Corvane\KoruControl.
add_executable(KoruControl ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(KoruControl PRIVATE koru_widgets koru_warnings)
target_compile_definitions(KoruControl PRIVATE KORU_VERSION="${PROJECT_VERSION}")
if(COMMAND koru_embed_version_info)
  koru_embed_version_info(KoruControl)
endif()

include(GNUInstallDirs)
install(TARGETS KoruControl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
  # A window of its own, no console; --help and --version find the console it was started from.
  set_target_properties(KoruControl PROPERTIES WIN32_EXECUTABLE ON)
  target_link_libraries(KoruControl PRIVATE ole32)
  include(${PROJECT_SOURCE_DIR}/cmake/WindowsQtRuntime.cmake)
endif()
