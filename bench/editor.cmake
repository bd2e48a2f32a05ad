# Opening a results file of a million lines in the editor window: a whole-window run, not a
# Google Benchmark kernel, since one open takes seconds and the window has to paint.
if(TARGET koru_widgets)
  add_executable(bench_editor_open ${CMAKE_CURRENT_LIST_DIR}/editor/OpenLargeFile.cpp)
  target_link_libraries(bench_editor_open PRIVATE koru_widgets koru_warnings)
  target_include_directories(bench_editor_open PRIVATE ${CMAKE_CURRENT_LIST_DIR}/common)
  # The window takes its caption from the program's version block.
  koru_embed_version_info(bench_editor_open DESCRIPTION "KoruControl editor benchmark")
endif()
