include(${CMAKE_CURRENT_LIST_DIR}/sim/tests.cmake OPTIONAL)
