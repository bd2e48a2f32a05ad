koru_add_test(test_koru_path SOURCES ${CMAKE_CURRENT_LIST_DIR}/PathEntriesTest.cpp LIBS koru_path_entries)
