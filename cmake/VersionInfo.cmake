# koru_embed_version_info(<target> [DESCRIPTION <text>])
# Gives an executable a version-information block in an ELF section of its own, for the window
# captions and for anyone who asks the file for its version. The numbers come from the project
# version (file version) and KORU_PRODUCT_VERSION, so that a release changes them in one place.
# The block is made at build time by a small generator built in the same tree. A Windows build
# gives the executable (or DLL) a real VERSIONINFO resource instead, from VersionInfo.rc.in.

set(KORU_MAKER_COMPANY "Corvane" CACHE STRING "Company name in the executables' version blocks")

if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(_koru_support ${CMAKE_CURRENT_LIST_DIR}/../src/support)
  add_executable(koru-verinfo-gen
    ${_koru_support}/VerInfoGen.cpp ${_koru_support}/VerInfoWriter.cpp ${_koru_support}/VerInfoBlock.cpp
    ${_koru_support}/../engine/WideText.cpp)
  target_include_directories(koru-verinfo-gen PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
  target_link_libraries(koru-verinfo-gen PRIVATE koru_warnings)
  set_target_properties(koru-verinfo-gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/buildtools)
  unset(_koru_support)
endif()

if(WIN32)
  enable_language(RC)
endif()

# "1.2" -> "1,2,0,0", as a VERSIONINFO statement wants it.
function(_koru_rc_version out text)
  string(REPLACE "." ";" parts "${text}")
  list(LENGTH parts n)
  while(n LESS 4)
    list(APPEND parts 0)
    math(EXPR n "${n} + 1")
  endwhile()
  list(JOIN parts "," joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

function(_koru_embed_version_resource target description)
  set(KORU_RC_TARGET ${target})
  set(KORU_RC_DESCRIPTION "${description}")
  get_target_property(KORU_RC_NAME ${target} OUTPUT_NAME)
  if(NOT KORU_RC_NAME)
    set(KORU_RC_NAME ${target})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(KORU_RC_FILE_TYPE "VFT_APP")
  else()
    set(KORU_RC_FILE_TYPE "VFT_DLL")
  endif()
  _koru_rc_version(KORU_RC_FILE_VERSION "${PROJECT_VERSION}")
  _koru_rc_version(KORU_RC_PRODUCT_VERSION "${KORU_PRODUCT_VERSION}")
  set(template ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in)
  configure_file(${KORU_VERSION_RC_TEMPLATE} ${template} @ONLY)
  # The second pass fills in the file name and the Debug flag, which only the build knows.
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  file(GENERATE OUTPUT ${out} INPUT ${template})
  target_sources(${target} PRIVATE ${out})
endfunction()
set(KORU_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionInfo.rc.in)

function(koru_embed_version_info target)
  cmake_parse_arguments(V "" "DESCRIPTION" "" ${ARGN})
  if(WIN32)
    if(NOT V_DESCRIPTION)
      set(V_DESCRIPTION "${PROJECT_NAME} ${target}")
    endif()
    _koru_embed_version_resource(${target} "${V_DESCRIPTION}")
    return()
  endif()
  if(NOT TARGET koru-verinfo-gen)
    message(STATUS "${target}: no version block (only ELF executables get one from this build)")
    return()
  endif()
  if(NOT V_DESCRIPTION)
    set(V_DESCRIPTION "${PROJECT_NAME} ${target}")
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_verinfo.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND koru-verinfo-gen ${out}
      --file-version ${PROJECT_VERSION} --product-version ${KORU_PRODUCT_VERSION}
      $<$<CONFIG:Debug>:--debug>
      "CompanyName=${KORU_MAKER_COMPANY}"
      "FileDescription=${V_DESCRIPTION}"
      "FileVersion=${PROJECT_VERSION}"
      "InternalName=${name}"
      "LegalCopyright=Copyright (C) ${KORU_MAKER_COMPANY}"
      "OriginalFilename=${name}"
      "ProductName=${PROJECT_NAME}"
      "ProductVersion=${KORU_PRODUCT_VERSION}"
    DEPENDS koru-verinfo-gen
    COMMENT "Version block for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
