# The packages of the viewer and varnok-cli, made in the build folder by `cpack`: on Linux a
# Debian package, on Windows an installer (NSIS) and a portable zip.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME varnok)
set(CPACK_PACKAGE_VENDOR "The Varnok developers")
set(CPACK_PACKAGE_CONTACT "The Varnok developers <varnok@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the message backup files of p2k phones")
set(CPACK_PACKAGE_DESCRIPTION
    "Varnok shows the messages (SMS and MMS) that p2k phones keep in backup files (.sms): \
choose a folder, pick a found file and read its message. varnok-cli finds, shows and \
exports the same files from the command line.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR NSIS ZIP)
    # A 64-bit installer, as the programs are, into the 64-bit programs folder.
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Varnok)
    set(CPACK_NSIS_PACKAGE_NAME Varnok)
    set(CPACK_NSIS_DISPLAY_NAME Varnok)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    if(TARGET varnok)
        # A Start menu entry, and "Open with" for backup files. The commands are NSIS's own, kept
        # in a file of their own: CPack's configuration would need every quote and backslash of
        # them escaped twice.
        set(CPACK_PACKAGE_EXECUTABLES varnok Varnok)
        string(APPEND CPACK_NSIS_DEFINES
               "\n!include '${PROJECT_SOURCE_DIR}/packaging/windows/open_with.nsh'")
        set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!insertmacro VarnokInstallOpenWith")
        set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro VarnokUninstallOpenWith")
    endif()
    include(CPack)
    return()
endif()

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# dpkg-shlibdeps names the libraries the programs link; Qt loads its platform plugins and the
# window's font stands in for Times New Roman, which no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-qpa-plugins")
include(CPack)
