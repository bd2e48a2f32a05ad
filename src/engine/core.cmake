include(${CMAKE_CURRENT_LIST_DIR}/sim/core.cmake OPTIONAL)
