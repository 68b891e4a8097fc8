# Debian package of the installed layout (bin/orvelin, share/orvelin, the menu entry
# and its icon), built with `cpack -G DEB` in a build folder. Linux only: on Windows
# the Qt runtime is gathered by windeployqt (see the README).
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "orvelin")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "l'équipe Orvelin")
set(CPACK_PACKAGE_CONTACT "l'équipe Orvelin <orvelin@invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps every Arduino program self-contained")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # orvelin_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The summary above becomes the first line of the package description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvelin gives each Arduino program its own folder, a Docs folder for its
sketch versions, and its own copy of the Arduino IDE's configuration file,
pointing the IDE at one board-version folder and at the program folder, so
that the boards and libraries a program was written with stay the same for
its whole life. The user interface is in French.")
# Run-time dependencies (Qt 6 Widgets, libyaml, the C++ library) are read from the
# executable by dpkg-shlibdeps (package dpkg-dev) and added to the ones named here: Qt's
# French translation, which the tool loads at start.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
