# Installing the application (`cmake --install`, GNUInstallDirs) and its
# Debian package (`cpack -G DEB` in the build folder, scripts/package.sh).
# Installed: the binary, the desktop entry, the AppStream record and the icon
# (SVG and the PNG sizes launchers use) in the hicolor theme. The
# translations, pictures, sounds, licences and debug flags are compiled into
# the binary, so it finds them wherever it is installed. Nothing of the tests,
# the demo or the build's own tools is installed.
include(GNUInstallDirs)

# The desktop id: the desktop entry's file name, the AppStream id, the icon's
# name and the notifications' desktop-entry hint (src/app/notifications).
set(SOFTDESK_APP_ID "com.vexmoor.softdesk")
set(SOFTDESK_ICON_SIZES 16 22 24 32 48 64 128 256 512)

add_subdirectory("${PROJECT_SOURCE_DIR}/tools/icon_png" "${PROJECT_BINARY_DIR}/tools/icon_png")
set(icon_svg "${PROJECT_SOURCE_DIR}/assets/images/logo/app_icon.svg")
set(icon_dir "${PROJECT_BINARY_DIR}/packaging/icons")
set(icon_pngs "")
foreach(size IN LISTS SOFTDESK_ICON_SIZES)
  list(APPEND icon_pngs "${icon_dir}/${size}x${size}/apps/${SOFTDESK_APP_ID}.png")
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
  COMMAND softdesk_icon_png "${icon_svg}" "${SOFTDESK_APP_ID}" "${icon_dir}" ${SOFTDESK_ICON_SIZES}
  DEPENDS softdesk_icon_png "${icon_svg}"
  COMMENT "Drawing the application icon's PNG sizes")
add_custom_target(softdesk_icons ALL DEPENDS ${icon_pngs})

configure_file("${PROJECT_SOURCE_DIR}/packaging/${SOFTDESK_APP_ID}.metainfo.xml.in"
  "${PROJECT_BINARY_DIR}/packaging/${SOFTDESK_APP_ID}.metainfo.xml" @ONLY)

install(TARGETS vexmoor-softdesk RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/${SOFTDESK_APP_ID}.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_BINARY_DIR}/packaging/${SOFTDESK_APP_ID}.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${icon_svg}" RENAME "${SOFTDESK_APP_ID}.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(size IN LISTS SOFTDESK_ICON_SIZES)
  install(FILES "${icon_dir}/${size}x${size}/apps/${SOFTDESK_APP_ID}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/vexmoor-softdesk")

# The Debian package. Its library dependencies come from what the binary
# really links (dpkg-shlibdeps); the GStreamer plugins the media engine
# loads at run time and the fonts the UI kit names are not linked, so they
# are listed here (tests/packaging checks both against the built package).
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vexmoor-softdesk")
set(CPACK_PACKAGE_VENDOR "Vexmoor")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Vexmoor <softdesk@vexmoor.com>" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop softphone of the Vexmoor telephony service")
set(CPACK_PACKAGE_DESCRIPTION
    "Sign in with a Vexmoor project login, pick a SIP account and make and take\ncalls over a secure WebSocket with WebRTC audio; with the call history, the\nproject's contact book, caller information and messenger dialogs.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "comm")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(SOFTDESK_DEB_RUNTIME_DEPENDS
  # webrtcbin, dtls, srtp, webrtcdsp
  gstreamer1.0-plugins-bad
  # opus, playbin, audioconvert, audioresample
  gstreamer1.0-plugins-base
  # rtp, rtpmanager, dtmf, pulsesrc and pulsesink, wav and mp3 ring-tones
  gstreamer1.0-plugins-good
  # the ICE transport of webrtcbin
  gstreamer1.0-nice
  # the UI kit's faces
  fonts-open-sans
  fonts-roboto-unhinted)
list(JOIN SOFTDESK_DEB_RUNTIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, qt6-wayland, ca-certificates")
# The desktop database and the icon cache are refreshed by the file triggers
# of desktop-file-utils and gtk-update-icon-cache: no maintainer scripts.
include(CPack)
