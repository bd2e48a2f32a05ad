list(APPEND KORU_STUDY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CoilSelection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesignRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FailedPointsText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterruptedRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoopVariables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MergeParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ParallelSweep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlanInputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PointList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResultsFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResumeCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SolvePoint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SolveReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudyPlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepDesign.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerCount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkerThreads.cpp)
# A seed gives the same points whatever the compiler may fuse: no multiply-adds in the designs.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SweepDesign.cpp PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
endif()
