# Copies the zone files of SOURCE (a folder of compiled zone files) into DESTINATION, a file for
# each name of a zone, the other names' links followed: every file that begins as a zone file
# (TZif), but those of "right/" (clocks that count leap seconds), "posix/" (the same zones again),
# "posixrules" and "localtime" (the system's own zone). Run with cmake -P.
cmake_policy(SET CMP0009 NEW)  # links to folders are not followed; links to files are
file(REMOVE_RECURSE ${DESTINATION})
file(GLOB_RECURSE names RELATIVE ${SOURCE} LIST_DIRECTORIES false ${SOURCE}/*)
set(copied 0)
foreach(name IN LISTS names)
    if(name MATCHES "^(right|posix)/" OR name STREQUAL "posixrules" OR name STREQUAL "localtime")
        continue()
    endif()
    file(READ ${SOURCE}/${name} magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "545a6966")  # TZif
        continue()
    endif()
    get_filename_component(folder ${DESTINATION}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    configure_file(${SOURCE}/${name} ${DESTINATION}/${name} COPYONLY)
    math(EXPR copied "${copied} + 1")
endforeach()
if(copied LESS 400)
    message(FATAL_ERROR "${SOURCE} holds only ${copied} zone files")
endif()
