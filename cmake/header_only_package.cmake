# A header-only library from Debian's packages, as the target TARGET: found by find_package(PACKAGE
# ARGS...) for the host; when cross-building, the host's headers of /usr/include/FOLDER serve,
# reached through a link in the build tree so that the rest of the host's include folder stays out
# of the target's way.
function(varnok_header_only_package TARGET FOLDER PACKAGE)
    if(CMAKE_CROSSCOMPILING)
        set(host_headers ${CMAKE_CURRENT_BINARY_DIR}/host_headers)
        file(MAKE_DIRECTORY ${host_headers})
        file(CREATE_LINK /usr/include/${FOLDER} ${host_headers}/${FOLDER} SYMBOLIC)
        add_library(${TARGET} INTERFACE IMPORTED)
        target_include_directories(${TARGET} INTERFACE ${host_headers})
    else()
        find_package(${PACKAGE} ${ARGN} REQUIRED)
    endif()
endfunction()
