# The Debian package, koru-control_<version>_amd64.deb: `./build.sh package`, which configures
# with CMAKE_INSTALL_PREFIX=/usr (so that GNUInstallDirs picks the multiarch library folder) and
# runs CPack's DEB generator. The programs and the engine library have their install() rules
# beside their targets; this file adds the desktop entry, its AppStream metainfo, the icons, the
# manual pages and the package's documents.
#
# The PNG icons, 16 to 256 px, are rendered from the SVG when the SVG changes (librsvg2-bin):
#   for s in 16 22 24 32 48 64 128 256; do
#     rsvg-convert -w $s -h $s packaging/icons/koru-control.svg -o packaging/icons/koru-control-$s.png
#   done
#
# On Windows, the installer KoruControl-<version>-win64.exe: `cpack -G NSIS` in the cross build
# (scripts/windows.sh, which takes it through install, upgrade and uninstall with
# scripts/windows-installer.sh), with the template in packaging/windows, which installs for one user.
if(WIN32)
  set(_koru_win ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/../LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES ${_koru_win}/README.txt DESTINATION .)
  set(CPACK_GENERATOR NSIS)
  set(CPACK_PACKAGE_NAME KoruControl)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR Corvane)
  set(CPACK_PACKAGE_FILE_NAME KoruControl-${PROJECT_VERSION}-win64)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY KoruControl)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY KoruControl)
  set(CPACK_NSIS_PACKAGE_NAME KoruControl)
  set(CPACK_NSIS_DISPLAY_NAME "KoruControl ${PROJECT_VERSION}")
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)
  set(CPACK_KORU_SIM_CLSID "${KORU_SIM_CLSID}")
  # The PATH editor travels inside the installer and its uninstaller (tools/koru-path).
  set(CPACK_KORU_PATH_HELPER ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/koru-path.exe)
  set(CPACK_MODULE_PATH ${_koru_win})
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()
if(NOT KORU_BUILD_GUI)
  return()
endif()
include(GNUInstallDirs)

set(_koru_pkg ${CMAKE_CURRENT_LIST_DIR}/../packaging)
set(_koru_pkg_out ${CMAKE_BINARY_DIR}/packaging)
set(_koru_doc ${CMAKE_INSTALL_DATADIR}/doc/koru-control)

# The package's version rises with every commit, so that apt takes a newer build as an upgrade:
# PROJECT_VERSION, "+git" and the commit's time in UTC, 1.2.2.0+git20261218.102500. The same
# commit gives the same version, so the package stays reproducible. An exported tree (git archive)
# has the time written into packaging/commit-time (see packaging/.gitattributes); a checkout
# asks git.
file(STRINGS ${_koru_pkg}/commit-time _koru_commit_time LIMIT_COUNT 1)
if(NOT _koru_commit_time MATCHES "^[0-9]+$" AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../.git)
  execute_process(COMMAND git -C ${CMAKE_CURRENT_LIST_DIR}/.. log -1 --format=%ct
    OUTPUT_VARIABLE _koru_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(_koru_commit_time MATCHES "^[0-9]+$")
  execute_process(COMMAND date -u -d @${_koru_commit_time} +%Y%m%d.%H%M%S
    OUTPUT_VARIABLE _koru_commit_stamp OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "date could not read the commit time '${_koru_commit_time}'")
  endif()
  set(KORU_PACKAGE_VERSION ${PROJECT_VERSION}+git${_koru_commit_stamp})
else()
  set(KORU_PACKAGE_VERSION ${PROJECT_VERSION})
  message(WARNING "Neither a git checkout nor a tree exported by git archive: the package "
    "version is plain ${PROJECT_VERSION}, which a build of another commit does not raise")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_koru_pkg}/commit-time)

# The changelog's newest entry names the version being packaged; a release changes both.
file(STRINGS ${_koru_pkg}/changelog _koru_changelog_top LIMIT_COUNT 1)
if(NOT _koru_changelog_top MATCHES "^koru-control \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${_koru_changelog_top}'; "
    "give it an entry for version ${PROJECT_VERSION} first")
endif()

# Manual pages and the changelog compressed as Debian wants them: gzip -9, no name or time stamp.
function(_koru_gzip in out)
  execute_process(COMMAND gzip -9 -n -c ${in} OUTPUT_FILE ${out} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${in} failed")
  endif()
endfunction()
set(KORU_SIM_ENGINE_PATH ${CMAKE_INSTALL_PREFIX}/${KORU_ENGINE_INSTALL_DIR}/libkoru_sim_engine.so)
foreach(page koru-sweep KoruControl)
  configure_file(${_koru_pkg}/man/${page}.1.in ${_koru_pkg_out}/${page}.1 @ONLY)
  _koru_gzip(${_koru_pkg_out}/${page}.1 ${_koru_pkg_out}/${page}.1.gz)
  install(FILES ${_koru_pkg_out}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_koru_pkg}/changelog)
_koru_gzip(${_koru_pkg}/changelog ${_koru_pkg_out}/changelog.gz)

install(FILES ${_koru_pkg_out}/changelog.gz ${_koru_pkg}/copyright DESTINATION ${_koru_doc})
install(FILES ${_koru_pkg}/koru-control.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_koru_pkg}/completion/koru-sweep DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${_koru_pkg}/lintian/koru-control DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
install(FILES ${_koru_pkg}/icons/koru-control.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${_koru_pkg}/icons/koru-control-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME koru-control.png)
endforeach()
install(FILES ${_koru_pkg}/koru-control.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME koru-control)
set(CPACK_PACKAGE_VERSION ${KORU_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "${KORU_MAKER_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${KORU_MAKER_COMPANY} <${KORU_MAKER_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "parametric grid sweeps of a cooling-coil rating engine")
# The long description, in lines short enough for the package's control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "KoruControl drives a cooling-coil rating engine through grid sweeps of face"
  "velocity, entering dry bulb, entering wet bulb and suction temperature, and"
  "writes one line of ten results per grid point. It views, edits and plots the"
  "results. The package holds the program, the command-line sweep koru-sweep and"
  "the simulated direct-expansion coil engine as a shared library."
  "It is free software under the GNU GPL, version 3 or later.")
# A Debian control file has no licence field: the licence is stated in the description above and,
# machine-readable, in /usr/share/doc/koru-control/copyright; generators that show a licence take
# the text from LICENSE.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/../LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# Then what dh_strip also takes out: the compilers' .comment and the .note sections no loader uses.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackagingStrip.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Libraries come from dpkg-shlibdeps. Qt's platform plugins are loaded at run time, so no linked
# library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# koru-sweep's completion is read only where bash-completion is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
# The engine library is a plugin in a private folder: no shlibs entry and no ldconfig. CPack's own
# maintainer scripts would call ldconfig for any shared library, so it makes none.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagingCheck.cmake)
include(CPack)
