# Debian package of the installed layout (bin/orvelin, share/orvelin, the menu entry
# and its icon, the manual page, the copyright file and the changelog), built with
# `cpack -G DEB` in a build folder; tools/deb.sh builds it so that it is the same bytes
# every time. Linux only: the Windows downloads are made by tools/windows.sh.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

# Who answers for the package: the project's release team.
set(ORVELIN_MAINTAINER "Équipe de publication d'Orvelin <publication@orvelin.fr>")

# The manual page, from the built tool's own --help, and the Debian changelog, from
# CHANGELOG.md, both compressed as Debian wants them.
set(_docs ${CMAKE_BINARY_DIR}/package-docs)
add_custom_command(
  OUTPUT ${_docs}/orvelin.1.gz ${_docs}/changelog.gz
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/package/docs.sh $<TARGET_FILE:orvelin>
          ${PROJECT_SOURCE_DIR} ${ORVELIN_MAINTAINER} ${_docs}
  DEPENDS orvelin ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${PROJECT_SOURCE_DIR}/resources/fr.orvelin.orvelin.metainfo.xml
          ${PROJECT_SOURCE_DIR}/tools/package/docs.sh
          ${PROJECT_SOURCE_DIR}/tools/package/manpage.sh
          ${PROJECT_SOURCE_DIR}/tools/package/changelog.sh
  COMMENT "Manual page and changelog"
  VERBATIM)
add_custom_target(orvelin_docs ALL DEPENDS ${_docs}/orvelin.1.gz ${_docs}/changelog.gz)
install(FILES ${_docs}/orvelin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/tools/package/copyright ${_docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvelin)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "orvelin")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Équipe Orvelin")
set(CPACK_PACKAGE_CONTACT "${ORVELIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps every Arduino program self-contained")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
# Folders made by the install are 0755 whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # orvelin_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVELIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# As dpkg-deb compresses. The archive's times are SOURCE_DATE_EPOCH when it is set, its
# owners root.
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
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
