# The koru module's tests, with pytest, against the module and koru-sweep of this build.
add_test(NAME python.koru
  COMMAND ${Python_EXECUTABLE} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_LIST_DIR})
set_tests_properties(python.koru PROPERTIES TIMEOUT 600
  ENVIRONMENT "PYTHONPATH=${CMAKE_BINARY_DIR}/python;KORU_SWEEP=${CMAKE_BINARY_DIR}/bin/koru-sweep;MPLBACKEND=Agg;KORU_README=${PROJECT_SOURCE_DIR}/README.md")
