# KoruControl's command line, and koru-sweep's bash completion as the package installs it.
add_test(NAME app_command_line
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/command-line.sh $<TARGET_FILE:KoruControl> ${PROJECT_VERSION})
set_tests_properties(app_command_line PROPERTIES TIMEOUT 30)

find_program(KORU_BASH bash)
if(KORU_BASH)
  add_test(NAME koru_sweep_bash_completion
    COMMAND ${KORU_BASH} ${CMAKE_CURRENT_LIST_DIR}/completion.sh
      ${CMAKE_CURRENT_LIST_DIR}/../../packaging/completion/koru-sweep $<TARGET_FILE_DIR:koru-sweep>)
  set_tests_properties(koru_sweep_bash_completion PROPERTIES TIMEOUT 60)
endif()
