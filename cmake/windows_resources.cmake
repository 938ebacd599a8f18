# The programs' icon and version information on Windows: varnok_add_windows_resources(TARGET RC)
# compiles RC, which includes packaging/windows/program_resources.rc, into TARGET. The icon is made
# at build time from the viewer's picture by ImageMagick's convert; the version and the copyright
# come from the project and from packaging/copyright.
enable_language(RC)
find_program(VARNOK_CONVERT convert REQUIRED)
set(windows_resources ${PROJECT_BINARY_DIR}/windows_resources)
set(varnok_icon_source ${PROJECT_SOURCE_DIR}/window/pictures/varnok.xpm)
# The sizes Explorer and the taskbar ask for at 100 %, 200 % and 300 %.
add_custom_command(
    OUTPUT ${windows_resources}/varnok.ico
    COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_resources}
    COMMAND ${VARNOK_CONVERT} ${varnok_icon_source} -define icon:auto-resize=48,32,16
            ${windows_resources}/varnok.ico
    DEPENDS ${varnok_icon_source}
    COMMENT "Making the programs' icon"
    VERBATIM)
add_custom_target(varnok_windows_icon DEPENDS ${windows_resources}/varnok.ico)

file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright varnok_copyright REGEX "^Copyright: "
     LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: " "" varnok_copyright "${varnok_copyright}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program_version.h.in
               ${windows_resources}/program_version.h @ONLY)

function(varnok_add_windows_resources target rc)
    target_sources(${target} PRIVATE ${rc})
    target_include_directories(${target} PRIVATE ${windows_resources}
                                                 ${PROJECT_SOURCE_DIR}/packaging/windows)
    set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS
                 ${windows_resources}/varnok.ico ${windows_resources}/program_version.h
                 ${PROJECT_SOURCE_DIR}/packaging/windows/program_resources.rc)
    add_dependencies(${target} varnok_windows_icon)
endfunction()
