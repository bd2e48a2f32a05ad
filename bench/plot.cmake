# Opening a results file of a million lines in the chart window: a whole-window run, since what
# counts is the time until the chart is on screen.
if(TARGET koru_widgets)
  add_executable(bench_plot_open ${CMAKE_CURRENT_LIST_DIR}/plot/OpenLargePlot.cpp)
  target_link_libraries(bench_plot_open PRIVATE koru_widgets koru_warnings)
  target_include_directories(bench_plot_open PRIVATE ${CMAKE_CURRENT_LIST_DIR}/common)
endif()
