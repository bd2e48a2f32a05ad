list(APPEND KORU_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ComCreate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KoruCoil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WideText.cpp)
if(WIN32)
  list(APPEND KORU_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/win/ComPlatformWin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win/EngineAutomation.cpp)
  set(KORU_CORE_WIN_LIBS ole32 oleaut32 uuid advapi32)
else()
  list(APPEND KORU_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ComPlatformPosix.cpp)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/sim/core.cmake OPTIONAL)
