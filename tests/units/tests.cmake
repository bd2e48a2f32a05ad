koru_add_test(units_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TxConvTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UnitsListingTest.cpp
  LIBS koru_core)
