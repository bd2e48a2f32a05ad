# The program itself. Its file name gives its settings key: Software\Corvane\KoruControl.
add_executable(KoruControl ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(KoruControl PRIVATE koru_widgets koru_warnings)
target_compile_definitions(KoruControl PRIVATE KORU_VERSION="${PROJECT_VERSION}")
if(COMMAND koru_embed_version_info)
  koru_embed_version_info(KoruControl)
endif()

include(GNUInstallDirs)
install(TARGETS KoruControl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
