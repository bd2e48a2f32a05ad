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
if(TARGET test_plot_window)
  # The first open on a 1024 x 768 desktop whose window manager frames the window.
  add_test(NAME PlotFormTest.FirstOpenFitsTheScreenFrameIncluded.WithWindowManager
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/WithWindowManager.sh $<TARGET_FILE:test_plot_window>
                   --gtest_filter=PlotFormTest.FirstOpenFitsTheScreenFrameIncluded)
  set_tests_properties(PlotFormTest.FirstOpenFitsTheScreenFrameIncluded.WithWindowManager PROPERTIES SKIP_RETURN_CODE 77)
endif()
