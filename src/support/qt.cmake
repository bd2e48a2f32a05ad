# Defaults of the maker information, overridable per user in the settings.
set(KORU_MAKER_COMPANY "Corvane" CACHE STRING "Maker information default: company")
set(KORU_MAKER_DESCRIPTION "Coil rating software for HVAC engineers" CACHE STRING "Maker information default: description")
set(KORU_MAKER_ADDR1 "Level 2, 18 Harbour Quay" CACHE STRING "Maker information default: address, first line")
set(KORU_MAKER_ADDR2 "Wellington" CACHE STRING "Maker information default: address, second line")
set(KORU_MAKER_CODE "6011" CACHE STRING "Maker information default: postal code")
set(KORU_MAKER_COUNTRY "New Zealand" CACHE STRING "Maker information default: country")
set(KORU_MAKER_EMAIL "support@corvane.example" CACHE STRING "Maker information default: e-mail address")
set(KORU_MAKER_WEB "https://www.corvane.example/" CACHE STRING "Maker information default: web address")
set(KORU_MAKER_TEL "+64 4 555 0100" CACHE STRING "Maker information default: telephone (also the fax default)")
configure_file(${CMAKE_CURRENT_LIST_DIR}/MakerDefaults.h.in ${CMAKE_CURRENT_BINARY_DIR}/support/MakerDefaults.h @ONLY)

list(APPEND KORU_SETTINGS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IniDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeSave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MakerInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineRegistry.cpp)
# The settings store: the registry itself on Windows, an INI file that stands in for it elsewhere.
if(WIN32)
  list(APPEND KORU_SETTINGS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/win/RegistryIniWin.cpp)
else()
  list(APPEND KORU_SETTINGS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegistryIni.cpp)
endif()
list(APPEND KORU_WIDGETS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FormPlacement.cpp)
