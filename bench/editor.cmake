# The editor window on a large results file: whole-window runs, not Google Benchmark kernels,
# since one step takes up to seconds and the window has to paint.
if(TARGET koru_widgets)
  foreach(bench open replace)
    if(bench STREQUAL open)
      add_executable(bench_editor_open ${CMAKE_CURRENT_LIST_DIR}/editor/OpenLargeFile.cpp)
    else()
      add_executable(bench_editor_replace ${CMAKE_CURRENT_LIST_DIR}/editor/ReplaceAll.cpp)
    endif()
    target_link_libraries(bench_editor_${bench} PRIVATE koru_widgets koru_warnings)
    target_include_directories(bench_editor_${bench} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/common)
    # The window takes its caption from the program's version block.
    koru_embed_version_info(bench_editor_${bench} DESCRIPTION "KoruControl editor benchmark")
  endforeach()
endif()
