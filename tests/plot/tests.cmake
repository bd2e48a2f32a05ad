koru_add_test(test_plot_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlotDataTest.cpp
  LIBS koru_core)

if(TARGET koru_widgets AND KORU_WITH_PLOT)
  koru_add_test(test_plot_window QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlotFormTest.cpp LIBS koru_widgets)
endif()

koru_add_test(test_psychro_chart SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsychroChartDataTest.cpp LIBS koru_core)
if(TARGET koru_widgets AND KORU_WITH_PLOT)
  koru_add_test(test_psychro_chart_window QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsychroChartTest.cpp LIBS koru_widgets)
endif()
