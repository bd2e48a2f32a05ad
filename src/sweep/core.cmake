# The sweep variables and the results file are plain data below the studies; the seed's sweep run
# stands on the study core (the grid walk, the parallel run), so it is built in that layer.
list(APPEND KORU_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LoopVariables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultsFile.cpp)
list(APPEND KORU_STUDY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SweepRun.cpp)
