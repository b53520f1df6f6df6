# The desktop files and the Debian package (`make package`, CPack's DEB generator).
# Included by the top-level CMakeLists.txt after the program's own install rules.

include(GNUInstallDirs)
set(ORVANTA_APP_ID org.orvanta.Orvanta)
set(ORVANTA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# --- the desktop: entry, AppStream metadata, project file type, icons, manual ---
install(FILES ${ORVANTA_PACKAGING_DIR}/${ORVANTA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ORVANTA_PACKAGING_DIR}/${ORVANTA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ORVANTA_PACKAGING_DIR}/orvanta-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${ORVANTA_APP_ID}.xml)
# The PNGs are rendered from the drawing by scripts/make_icons and committed.
install(DIRECTORY ${ORVANTA_PACKAGING_DIR}/icons/hicolor/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${ORVANTA_PACKAGING_DIR}/icons/orvanta.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ORVANTA_APP_ID}.svg)

# Debian wants the manual and the changelog compressed, without a time stamp.
find_program(ORVANTA_GZIP gzip REQUIRED)
set(ORVANTA_GZIPPED ${CMAKE_BINARY_DIR}/packaging/orvanta.1.gz ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${ORVANTA_GZIPPED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${ORVANTA_GZIP} -9nc ${ORVANTA_PACKAGING_DIR}/orvanta.1 > ${CMAKE_BINARY_DIR}/packaging/orvanta.1.gz
  COMMAND ${ORVANTA_GZIP} -9nc ${ORVANTA_PACKAGING_DIR}/changelog.Debian > ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  DEPENDS ${ORVANTA_PACKAGING_DIR}/orvanta.1 ${ORVANTA_PACKAGING_DIR}/changelog.Debian
  VERBATIM)
add_custom_target(orvanta_package_docs ALL DEPENDS ${ORVANTA_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/packaging/orvanta.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ORVANTA_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta)

# Without the face models the installed eye check would be off for good.
install(CODE "
  if(NOT EXISTS \"${CMAKE_SOURCE_DIR}/resources/face_landmarker.task\")
    message(FATAL_ERROR \"resources/face_landmarker.task is missing: run scripts/setup first\")
  endif()")

# --- the Debian package ---------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_VENDOR "The Orvanta developers")
set(CPACK_PACKAGE_CONTACT "The Orvanta developers <developers@orvanta.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo culling: select, reject, sort into albums, copy out")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvanta shows every photo of a folder, one at a time or as a grid of
thumbnails, and lets you select or reject each one with a key or a click.
Selected photos go into named albums and are copied into a destination
folder, one sub-folder per album. A background analysis can mark blurry
photos and photos with closed eyes for review.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvanta.org")
# The libraries the program links, as dpkg-shlibdeps finds their packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The side panel's symbols and the Kannada labels render as boxes without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
