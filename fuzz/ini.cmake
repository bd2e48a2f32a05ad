# The settings file's parser and writer, which are plain C++: built here without Qt.
koru_add_fuzzer(fuzz_ini ${CMAKE_CURRENT_LIST_DIR}/ini/IniFuzz.cpp ${CMAKE_SOURCE_DIR}/src/support/IniDocument.cpp)
