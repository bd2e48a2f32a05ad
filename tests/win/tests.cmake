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

if(TARGET koru_widgets)
  # The window on Windows' own platform plugin: scripts/windows.sh runs it on an X server, where
  # it clicks Connect and Loop and takes the README's screenshot. Not a CTest test: CTest runs
  # without a display, on the offscreen plugin.
  add_executable(koru-window-smoke ${CMAKE_CURRENT_LIST_DIR}/WindowSmoke.cpp)
  target_link_libraries(koru-window-smoke PRIVATE koru_widgets Qt6::Test koru_warnings)
  if(COMMAND koru_embed_version_info)
    koru_embed_version_info(koru-window-smoke) # the main window reads it at start-up
  endif()
endif()
