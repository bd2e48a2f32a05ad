list(APPEND KORU_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LoopVariables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MergeParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParallelSweep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultsFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResumeCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerCount.cpp)
