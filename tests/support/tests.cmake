koru_add_test(support_verinfo_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VerInfoTest.cpp
  LIBS koru_core)
# The tests read the version block of the program's own executable.
add_dependencies(support_verinfo_tests koru-sweep)
