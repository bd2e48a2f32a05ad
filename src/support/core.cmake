list(APPEND KORU_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FileOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessSignals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TxVerInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VerInfoBlock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VerInfoFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VerInfoWriter.cpp)
if(WIN32)
  list(APPEND KORU_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/win/VerInfoSystemWin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win/WinRegistryIni.cpp)
  list(APPEND KORU_CORE_WIN_LIBS version advapi32)
else()
  list(APPEND KORU_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/VerInfoSystemPosix.cpp)
endif()
