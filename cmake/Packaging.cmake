# The Debian package of the product: `cpack -G DEB` in the build folder, after a build, makes
# corvane-device-plugin_<version>_<arch>.deb holding what `cmake --install` installs, under /usr.
# Its dependencies on the system's libraries (Qt, Boost, log4cxx, SQLite, OpenSSL) are read from
# the binaries by dpkg-shlibdeps; the host's own libraries travel in the package and need none.
set(CORVANE_PACKAGE_MAINTAINER "CorvaneDevicePlugin developers <corvane-device-plugin@example.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane-device-plugin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Intruder-alarm control panels for the Nolvek video-management client")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build's binaries carry their debugging information; the package does without: it packs in
# about half the time and is some 30 times smaller (0.8 MB).
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME ${CPACK_PACKAGE_NAME})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description, after the summary line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The plug-in libCorvaneDevicePlugin.so adds alarm panels reached through their
maker's cloud to the video-management client: it keeps the user's panels,
connects each one, forwards its events to the client's alarm handling, lets
the client arm, disarm, bypass and switch outputs, and gives a management page.
The package also holds nolvek-host, a reference host with its libraries that
loads the plug-in, and corvane-cloudsim, a simulator of the panel cloud with a
demo scenario: `nolvek-host` alone runs the demo.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
