koru_add_test(test_sweep SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LoopVariablesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepRunTest.cpp
  LIBS koru_study)
if(TARGET koru_test_engine)
  add_dependencies(test_sweep koru_test_engine)
endif()

if(TARGET koru_widgets)
  koru_add_test(test_control_form QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/ControlFormTest.cpp LIBS koru_widgets)
  if(COMMAND koru_embed_version_info)
    koru_embed_version_info(test_control_form)
  endif()
endif()
if(TARGET test_control_form AND TARGET koru_test_engine)
  # The parallel Loop is watched through the test engine's call logs.
  add_dependencies(test_control_form koru_test_engine)
endif()
if(TARGET koru_widgets)
  # The dialog's CSV is compared with the built koru-sweep's.
  koru_add_test(test_coil_select_dialog QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoilSelectDialogTest.cpp LIBS koru_widgets)
  add_dependencies(test_coil_select_dialog koru-sweep)
  if(COMMAND koru_embed_version_info)
    koru_embed_version_info(test_coil_select_dialog) # the main window reads it at start-up
  endif()
endif()
if(TARGET koru_widgets)
  # The window in inch-pound is compared with the built koru-sweep --units ip.
  koru_add_test(test_window_units QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowUnitsTest.cpp LIBS koru_widgets)
  add_dependencies(test_window_units koru-sweep)
  if(COMMAND koru_embed_version_info)
    koru_embed_version_info(test_window_units)
  endif()
  # Each study's file is compared with the built koru-sweep's for the matching command.
  koru_add_test(test_window_studies QT SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowStudiesTest.cpp LIBS koru_widgets)
  add_dependencies(test_window_studies koru-sweep)
  if(COMMAND koru_embed_version_info)
    koru_embed_version_info(test_window_studies)
  endif()
endif()
