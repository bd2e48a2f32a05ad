# Typed-number helpers and the formatting routine: any bytes, no crash, only our own errors.
koru_add_fuzzer(fuzz_numtext ${CMAKE_CURRENT_LIST_DIR}/numtext/FuzzNumText.cpp)
koru_add_fuzzer(fuzz_format ${CMAKE_CURRENT_LIST_DIR}/numtext/FuzzFormat.cpp)
