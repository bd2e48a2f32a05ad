include(${CMAKE_CURRENT_LIST_DIR}/testengine/testengine.cmake)
koru_add_test(test_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineTest.cpp LIBS koru_core)
add_dependencies(test_engine koru_sim_engine koru_test_engine)
include(${CMAKE_CURRENT_LIST_DIR}/sim/tests.cmake OPTIONAL)
