# The chart window on the results file: Qt Charts draws it, Qt SVG exports it. A Windows build
# whose Qt lacks them is made without the chart window (PlotUnavailable.cpp says so at Plot).
if(WIN32)
  find_package(Qt6 QUIET COMPONENTS Charts Svg)
else()
  find_package(Qt6 REQUIRED COMPONENTS Charts Svg)
endif()
if(TARGET Qt6::Charts AND TARGET Qt6::Svg)
  set(KORU_WITH_PLOT ON CACHE INTERNAL "The window has its Plot window")
  list(APPEND KORU_WIDGETS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PlotChart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotExport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotFormFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotIcon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotFormPsychro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PsychroChart.cpp)
  list(APPEND KORU_WIDGETS_EXTRA_LIBS Qt6::Charts Qt6::Svg)
else()
  set(KORU_WITH_PLOT OFF CACHE INTERNAL "The window has its Plot window")
  message(STATUS "Qt Charts or Qt SVG not found: the window is built without its Plot window")
  list(APPEND KORU_WIDGETS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PlotIcon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlotUnavailable.cpp)
endif()
