koru_add_test(test_support_verinfo
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/VerInfoTest.cpp
  LIBS koru_core)
# The tests read the version block of the program's own executable.
add_dependencies(test_support_verinfo koru-sweep)

if(KORU_BUILD_GUI AND NOT WIN32) # on Windows the store is the registry: tests/win
  koru_add_test(test_support_settings QT
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegistryIniTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MakerInfoTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/EngineRegistryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FormPlacementTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/SafeSaveTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsSaveTest.cpp
    LIBS koru_widgets)
  # Saves settings values as another user would, for the tests that run it without root's rights.
  add_executable(settings-probe ${CMAKE_CURRENT_LIST_DIR}/SettingsProbe.cpp)
  target_link_libraries(settings-probe PRIVATE koru_settings koru_warnings)
  add_dependencies(test_support_settings settings-probe)
  # Engine creation is tested against the simulated engine served from its shared library.
  add_dependencies(test_support_settings koru_sim_engine)
endif()

if(NOT WIN32)
  # Failed and killed through fork and POSIX permissions; the Windows branch is the same logic.
  koru_add_test(test_support_writer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SafeWriterTest.cpp
    LIBS koru_core)
endif()
