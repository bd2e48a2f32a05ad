koru_add_test(test_engine_sim
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoilRatingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CoilRegimesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CoilOracle.cpp
  LIBS koru_core)
# The accuracy table of docs/engine.md, measured over the validated range (not a test: it prints).
add_executable(engine_accuracy ${CMAKE_CURRENT_LIST_DIR}/EngineAccuracy.cpp ${CMAKE_CURRENT_LIST_DIR}/CoilOracle.cpp)
target_link_libraries(engine_accuracy PRIVATE koru_core koru_warnings)
