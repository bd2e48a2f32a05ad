# The golden listing of every unit is compiled into the test, so that it needs no file at run
# time (the Windows build runs its tests under an emulator, where source paths may not resolve).
file(READ ${KORU_TEST_DATA_DIR}/units.tsv KORU_UNITS_TSV)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORU_TEST_DATA_DIR}/units.tsv)
configure_file(${CMAKE_CURRENT_LIST_DIR}/UnitsGolden.h.in ${CMAKE_CURRENT_BINARY_DIR}/golden/UnitsGolden.h @ONLY)

koru_add_test(test_units
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TxConvTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UnitsListingTest.cpp
  LIBS koru_core)
target_include_directories(test_units PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/golden)
