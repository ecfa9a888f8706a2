# Installation and the Debian package: `cpack -G DEB` in a Release build tree.
#
# /usr/bin/vostrel is the launcher, which starts the executable in
# /usr/lib/vostrel with the per-user program folder; the store tool is on the
# path as it is. The launcher finds both relative to itself.
set(desktop ${PROJECT_SOURCE_DIR}/assets/desktop)
install(TARGETS vostrel RUNTIME DESTINATION lib/vostrel)
install(TARGETS vostrel-store RUNTIME DESTINATION bin)
install(PROGRAMS ${desktop}/vostrel-launcher DESTINATION bin RENAME vostrel)
install(FILES ${desktop}/vostrel.desktop DESTINATION share/applications)
foreach(size 16 32 48 128 256)
  install(FILES ${desktop}/icons/vostrel-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME vostrel.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vostrel)
set(CPACK_PACKAGE_VENDOR "Vostrel developers")
set(CPACK_PACKAGE_CONTACT "Vostrel developers <vostrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast desktop mail client with a Chinese interface")
set(CPACK_PACKAGE_DESCRIPTION "Vostrel fetches the mail of one POP3 account, keeps every mail, attachment \
and setting in five record stores in the user's own folder, and sends over SMTP.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
# The libraries come from the executables themselves; the font is the one the
# designed window sizes are made for, the toolkit's translations give the
# standard message-box buttons their Chinese names, and the trusted
# authorities are what server certificates are checked against (a minimal
# system has none, and every TLS server would be refused as not trusted).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n, ca-certificates")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         ", libqt6widgets6, libqt6gui6, libqt6core6, libsqlite3-0, libgmime-3.0-0, libglib2.0-0, libssl3")
endif()
# Typing Chinese: fcitx5 needs its Qt 6 module; ibus's Qt 6 module ships in
# libqt6gui6, which the executable already depends on.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6")
include(CPack)
