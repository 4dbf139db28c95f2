# Install layout and the Debian kiosk package (cpack -G DEB in a Release tree; see
# scripts/package). The display, its packaged files, the settings file in /etc/guest-screen,
# and a systemd unit that runs it in the cage compositor as the user guest-screen.
include(GNUInstallDirs)

if(WIN32)
  # Windows: a folder (and zip) with the program; scripts/build-windows.ps1 adds the Qt
  # runtime with windeployqt. See docs/windows-build.md.
  install(TARGETS guest-screen RUNTIME DESTINATION . COMPONENT display)
  install(FILES ${CMAKE_SOURCE_DIR}/config/guest-screen.example.ini DESTINATION . COMPONENT display)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME guest-screen)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  include(CPack)
  return()
endif()

set(GS_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/debian)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS guest-screen RUNTIME DESTINATION bin COMPONENT display)
install(DIRECTORY ${GS_ASSETS_DIR}/ DESTINATION share/guest-screen/assets COMPONENT display
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Absolute destinations: a Debian package installs under /usr, its settings under /etc.
install(FILES ${CMAKE_SOURCE_DIR}/config/guest-screen.example.ini
        DESTINATION /etc/guest-screen RENAME guest-screen.ini COMPONENT display
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
install(FILES ${GS_PACKAGING_DIR}/guest-screen.pam
        DESTINATION /etc/pam.d RENAME guest-screen COMPONENT display
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${GS_PACKAGING_DIR}/guest-screen.service
        DESTINATION /lib/systemd/system COMPONENT display
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(GS_MANPAGE_GZ ${CMAKE_BINARY_DIR}/packaging/guest-screen.1.gz)
add_custom_command(OUTPUT ${GS_MANPAGE_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -n -9 -c ${GS_PACKAGING_DIR}/guest-screen.1 > ${GS_MANPAGE_GZ}
  DEPENDS ${GS_PACKAGING_DIR}/guest-screen.1 VERBATIM)
add_custom_target(gs_manpage ALL DEPENDS ${GS_MANPAGE_GZ})
install(FILES ${GS_MANPAGE_GZ} DESTINATION share/man/man1 COMPONENT display
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${GS_PACKAGING_DIR}/copyright ${GS_PACKAGING_DIR}/README.Debian
        DESTINATION share/doc/guest-screen COMPONENT display
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Debian wants the changelog compressed with maximum compression and no time stamp; a package
# built from its own sources (no Debian revision) calls it changelog.gz.
set(GS_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${GS_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -n -9 -c ${GS_PACKAGING_DIR}/changelog > ${GS_CHANGELOG_GZ}
  DEPENDS ${GS_PACKAGING_DIR}/changelog VERBATIM)
add_custom_target(gs_changelog ALL DEPENDS ${GS_CHANGELOG_GZ})
install(FILES ${GS_CHANGELOG_GZ} DESTINATION share/doc/guest-screen COMPONENT display
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME guest-screen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Guest screen team <maintainers@users.noreply.c-seed-83cde52e.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "guest-facing display for restaurant tills (kiosk)")
set(CPACK_PACKAGE_DESCRIPTION
    "The screen that faces the guest at a restaurant till: the order being rung\nup, the guest's loyalty card, promotions, the payment overlay and an idle\ncarousel. It runs full screen in the cage Wayland compositor as an\nunprivileged user.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: the QML modules and plugins loaded at run time, the
# compositor, the credential store's library and the tools the maintainer scripts call.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "adduser, cage, qt6-wayland, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qml6-module-qtquick-shapes, libqt6svg6, libsecret-1-0, fonts-dejavu-core, libpam-systemd")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, dbus-user-session")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${GS_PACKAGING_DIR}/conffiles ${GS_PACKAGING_DIR}/postinst ${GS_PACKAGING_DIR}/prerm
    ${GS_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
