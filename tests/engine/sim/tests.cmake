koru_add_test(test_engine_sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PsychroTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CoilRatingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CoilRegimesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CoilOracle.cpp
  LIBS koru_core)
