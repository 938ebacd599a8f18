# The packages of the viewer and varnok-cli, made in the build folder by `cpack`: on Linux a
# Debian package, on Windows an installer (NSIS) and a portable zip.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME varnok)
set(CPACK_PACKAGE_VENDOR "${VARNOK_VENDOR}")
# We have no mailing list. example.org is reserved for examples (RFC 2606) and takes no mail, so
# the address names the developers without leading anyone's mail to a stranger.
set(CPACK_PACKAGE_CONTACT "${VARNOK_VENDOR} <varnok@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the message backup files of p2k phones")
# Debian's control file wants the lines under 80 characters; CPack indents them.
set(CPACK_PACKAGE_DESCRIPTION
    "Varnok shows the messages (SMS and MMS) that p2k phones keep in backup\n\
files (.sms): choose a folder, pick a found file and read its message,\n\
search the files for a text and save a message as text.\n\
\n\
varnok-cli finds, shows and exports the same files from the command line:\n\
as text, JSON or CSV, as a restore file for the Android app SMS Backup &\n\
Restore, or as one page of conversations for a browser.")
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
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Varnok)
    set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
    # The commands are NSIS's own, kept in files of their own: CPack's configuration would need
    # every quote and backslash of them escaped twice. An installed Varnok is uninstalled by the
    # installer's first section, once none of its programs runs, rather than by CPack's question
    # at start, which ran the old uninstaller whatever ran and took no note of how it ended.
    set(nsh ${PROJECT_SOURCE_DIR}/packaging/windows)
    string(APPEND CPACK_NSIS_DEFINES
           "\n!define VarnokVendor '${CPACK_PACKAGE_VENDOR}'"
           "\n!define VarnokRegistryKey '${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}'"
           "\n!define VarnokUninstaller '${CPACK_NSIS_UNINSTALL_NAME}.exe'"
           "\n!define VarnokLicenceFile '${CPACK_RESOURCE_FILE_LICENSE}'"
           "\n!include /CHARSET=UTF8 '${nsh}/texts.nsh'"
           "\n!include '${nsh}/replace_installed.nsh'"
           "\n!include '${nsh}/user_path.nsh'"
           "\n!include '${nsh}/pages.nsh'")
    set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro VarnokUninstallWhenClosed")
    # The licence is shown for information: the GPL asks nobody to accept it in order to run the
    # programs. The components page offers the PATH option alone, on by default, which is taken
    # once the programs are in place.
    set(CPACK_NSIS_LICENSE_PAGE "!insertmacro VarnokLicencePage")
    set(CPACK_NSIS_PAGE_COMPONENTS "!insertmacro VarnokComponentsPage")
    set(CPACK_NSIS_FULL_INSTALL "!insertmacro VarnokInstallFiles")
    set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "SetDetailsPrint lastused\n!insertmacro VarnokNameUninstallShortcut\n!insertmacro VarnokInstallUserPath")
    # The uninstall entry's icon, the installer's and the uninstaller's: the programs' own.
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\varnok-cli.exe")
    set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/windows_resources/varnok.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/windows_resources/varnok.ico)
    if(TARGET varnok)
        # A Start menu entry, and "Open with" for backup files.
        set(CPACK_PACKAGE_EXECUTABLES varnok Varnok)
        string(APPEND CPACK_NSIS_DEFINES "\n!include '${nsh}/open_with.nsh'")
        string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS "\n!insertmacro VarnokInstallOpenWith")
        string(APPEND CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "\n!insertmacro VarnokUninstallOpenWith")
        set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\varnok.exe")
        # The finish page offers to start the viewer.
        set(CPACK_NSIS_MUI_FINISHPAGE_RUN varnok.exe)
    endif()
    include(CPack)
    return()
endif()

# The manual pages, written in scdoc, compressed as Debian wants them. Without scdoc a build of
# only the programs still works; the package check then misses the pages.
find_program(VARNOK_SCDOC scdoc)
find_program(VARNOK_GZIP gzip REQUIRED)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
# The pages carry the date of the newest entry of the changelog, not the day of the build.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog newest_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" newest_date "${newest_trailer}")
execute_process(COMMAND date -u -d "${newest_date}" +%s OUTPUT_VARIABLE newest_epoch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(man_pages)
# Each page in English and in Russian (docs/man/ru), for man -L ru.
foreach(program varnok varnok-cli)
    if(NOT TARGET ${program})
        continue()
    endif()
    if(NOT VARNOK_SCDOC)
        message(STATUS "scdoc not found: the manual page of ${program} is not built")
        continue()
    endif()
    foreach(language en ru)
        set(folder man)  # English, the pages man shows when no language of them matches
        if(NOT language STREQUAL en)
            set(folder man/${language})
        endif()
        set(source ${PROJECT_SOURCE_DIR}/docs/${folder}/${program}.1.scd)
        set(page ${packaging_out}/${folder}/${program}.1)
        add_custom_command(
            OUTPUT ${page}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/${folder}
            COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${newest_epoch}
                    sh -c "\"$1\" < \"$2\" > \"$3\" && \"$4\" -9n -c \"$3\" > \"$3.gz\""
                    sh ${VARNOK_SCDOC} ${source} ${page} ${VARNOK_GZIP}
            DEPENDS ${source}
            COMMENT "Writing the manual page ${program}(1) in ${language}"
            VERBATIM)
        list(APPEND man_pages ${page}.gz)
        string(REGEX REPLACE "^man" "${CMAKE_INSTALL_MANDIR}" destination ${folder})
        install(FILES ${page}.gz DESTINATION ${destination}/man1)
    endforeach()
endforeach()

# Debian's changelog of a native package, from the one in packaging/.
add_custom_command(
    OUTPUT ${packaging_out}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\""
            sh ${VARNOK_GZIP} ${PROJECT_SOURCE_DIR}/packaging/changelog ${packaging_out}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the Debian changelog"
    VERBATIM)
add_custom_target(packaging_files ALL DEPENDS ${man_pages} ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Shell completion, where each shell looks for it. Bash's one file serves both programs: the
# viewer's name is a link to it.
if(TARGET varnok-cli)
    set(completions ${PROJECT_SOURCE_DIR}/packaging/completions)
    install(FILES ${completions}/varnok-cli.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME varnok-cli)
    install(FILES ${completions}/_varnok-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
    install(FILES ${completions}/varnok-cli.fish
            DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
    if(TARGET varnok)
        file(MAKE_DIRECTORY ${packaging_out})
        file(CREATE_LINK varnok-cli ${packaging_out}/varnok SYMBOLIC)
        install(FILES ${packaging_out}/varnok
                DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
        install(FILES ${completions}/varnok.fish
                DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
    endif()
endif()

# What software centres list: the viewer, its file type and both programs.
if(TARGET varnok)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.example.varnok.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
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
