# A Debian package: cmake --build build --target package makes
# veldrane_<version>_<arch>.deb, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldrane)
set(CPACK_PACKAGE_VENDOR "Quorlane Works")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Destroy files beyond recovery")
# Lines of at most 80 characters, as dpkg shows them.
set(CPACK_PACKAGE_DESCRIPTION
  "Veldrane overwrites each selected file in place, whole cluster by whole\n\
cluster, with one of three overwrite sequences and a chosen number of passes,\n\
flushes every overwrite to the disk and then deletes the file. It lists the\n\
files first with an estimate of the time a purge takes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The debugging symbols stay in the build; the package carries the program.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorlane Works <veldrane@quorlane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Documents and web pages open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

# The libraries the program links come from dpkg-shlibdeps where it is
# there; Qt's platform plugins are loaded at run time, so no tool finds them.
set(VELDRANE_RUNTIME_PLUGINS "qt6-qpa-plugins (>= 6.4)")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Our own two libraries travel in the package itself.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${VELDRANE_RUNTIME_PLUGINS}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6network6 (>= 6.4), libqt6core6 (>= 6.4), libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, ${VELDRANE_RUNTIME_PLUGINS}")
endif()
include(CPack)
