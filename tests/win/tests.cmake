# Windows only: the registry store, the version resource against the system's functions, the
# engine through COM, and koru-sweep.exe as a user runs it.
set(KORU_REFERENCE_RESULTS "" CACHE FILEPATH
  "Results file of the Linux build's koru-sweep for the sweep that the Windows tests run")

koru_add_test(test_win_platform
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RegistryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VerInfoWinTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ComEngineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SweepToolTest.cpp
  LIBS koru_core
  # The engine's class registration and the registry keys are the prefix's, shared by all.
  RESOURCE_LOCK koru_win_registry)
add_dependencies(test_win_platform koru-sweep koru_sim_engine)
target_compile_definitions(test_win_platform PRIVATE $<$<CONFIG:Debug>:KORU_DEBUG_BUILD>
  KORU_REFERENCE_RESULTS="${KORU_REFERENCE_RESULTS}"
  KORU_SIM_CLSID="${KORU_SIM_CLSID}" KORU_SIM_CLSID_W=L"${KORU_SIM_CLSID}")
