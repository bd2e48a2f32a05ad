# The chart window on the results file: Qt Charts draws it, Qt SVG exports it.
find_package(Qt6 REQUIRED COMPONENTS Charts Svg)
list(APPEND KORU_WIDGETS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PlotChart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlotExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlotForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlotFormFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlotIcon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlotFormPsychro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PsychroChart.cpp)
list(APPEND KORU_WIDGETS_EXTRA_LIBS Qt6::Charts Qt6::Svg)
