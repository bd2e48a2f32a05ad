# Run by cpack on the staged files, after CPACK_STRIP_FILES's plain strip: removes the sections
# that Debian's dh_strip removes too, so that the package carries no unneeded section.
file(GLOB_RECURSE _files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(f IN LISTS _files)
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(READ "${f}" _magic LIMIT 4 HEX)
  if(NOT _magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${f}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${f} failed")
  endif()
endforeach()
