# Read by cpack: a Debian package installs below /usr, where its library folder is the multiarch
# one that GNUInstallDirs chose at configure time.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian package needs a build configured with "
    "-DCMAKE_INSTALL_PREFIX=/usr (./build.sh package does that), not "
    "'${CPACK_PACKAGING_INSTALL_PREFIX}'")
endif()
