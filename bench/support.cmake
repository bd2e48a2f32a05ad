# A batch of settings values saved into a large shared settings file, against one plain
# read-modify-write of the same file in the same run.
if(TARGET koru_settings)
  add_executable(bench_settings_save ${CMAKE_CURRENT_LIST_DIR}/support/SettingsSave.cpp)
  target_link_libraries(bench_settings_save PRIVATE koru_settings koru_warnings)
endif()
