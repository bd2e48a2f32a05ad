# The simulated engine as a shared library with the in-process server's entry point; on Windows
# a COM server DLL that registers itself.
if(WIN32)
  add_library(koru_sim_engine SHARED
    ${CMAKE_CURRENT_LIST_DIR}/win/SimEngineServer.cpp ${CMAKE_CURRENT_LIST_DIR}/win/SimEngineServer.def)
  # koru_sim_engine.dll, as regsvr32 and the registry name it.
  set_target_properties(koru_sim_engine PROPERTIES PREFIX "")
  target_link_libraries(koru_sim_engine PRIVATE advapi32)
  # Loaded into other programs through COM: it brings its own runtimes.
  target_link_options(koru_sim_engine PRIVATE -static)
  if(COMMAND koru_embed_version_info)
    koru_embed_version_info(koru_sim_engine DESCRIPTION "KoruControl simulated coil engine")
  endif()
else()
  add_library(koru_sim_engine SHARED ${CMAKE_CURRENT_LIST_DIR}/SimEngineLibrary.cpp)
endif()
target_link_libraries(koru_sim_engine PRIVATE koru_core koru_warnings)
set_target_properties(koru_sim_engine PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# Opened by path, as a plugin, so it lives in the package's private library folder: no soname,
# no development link, nothing for ldconfig. libkoru_sim_engine.so is the name to register or pass
# to --engine.
if(NOT WIN32)
  set_target_properties(koru_sim_engine PROPERTIES NO_SONAME ON)
endif()
include(GNUInstallDirs)
set(KORU_ENGINE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/koru-control CACHE INTERNAL "")
if(WIN32)
  install(TARGETS koru_sim_engine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  install(TARGETS koru_sim_engine LIBRARY DESTINATION ${KORU_ENGINE_INSTALL_DIR} NAMELINK_SKIP)
endif()
