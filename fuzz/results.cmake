koru_add_fuzzer(fuzz_results_reader ${CMAKE_CURRENT_LIST_DIR}/results/ResultsReaderFuzz.cpp)
