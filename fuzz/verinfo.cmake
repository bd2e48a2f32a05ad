koru_add_fuzzer(fuzz_verinfo ${CMAKE_CURRENT_LIST_DIR}/verinfo/VerInfoFuzz.cpp)
