# The IANA zone database that the Windows build carries beside its programs (Windows has none the
# programs can read), from Debian's tzdata: the compiled zone files (TZif) of every zone and every
# other name of one, without the clocks that count leap seconds ("right/"), copied into the folder
# "zoneinfo" beside each program and test that needs it, and installed beside the programs. And
# the map from Windows' names of zones to IANA names, made from Debian's copy of CLDR's
# windowsZones (unicode-cldr-core).
set(VARNOK_TZDATA_FOLDER /usr/share/zoneinfo CACHE PATH "Debian's compiled zone files (tzdata)")
set(VARNOK_CLDR_WINDOWS_ZONES /usr/share/unicode/cldr/common/supplemental/windowsZones.xml
    CACHE FILEPATH "CLDR's map of Windows zone names (unicode-cldr-core)")
set(zone_database ${PROJECT_BINARY_DIR}/zoneinfo)

if(NOT EXISTS ${VARNOK_TZDATA_FOLDER}/Europe/Moscow)
    message(FATAL_ERROR "the zone database is missing: install tzdata (scripts/install-deps.sh)")
endif()
if(NOT EXISTS ${VARNOK_CLDR_WINDOWS_ZONES})
    message(FATAL_ERROR "CLDR's windowsZones.xml is missing: install unicode-cldr-core "
                        "(scripts/install-deps.sh)")
endif()

# The copy, made again when tzdata changes (its version file).
add_custom_command(
    OUTPUT ${zone_database}/tzdata.stamp
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${VARNOK_TZDATA_FOLDER} -DDESTINATION=${zone_database}
            -P ${PROJECT_SOURCE_DIR}/cmake/copy_zone_database.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${zone_database}/tzdata.stamp
    DEPENDS ${VARNOK_TZDATA_FOLDER}/tzdata.zi ${PROJECT_SOURCE_DIR}/cmake/copy_zone_database.cmake
    COMMENT "Copying the zone database from ${VARNOK_TZDATA_FOLDER}"
    VERBATIM)
add_custom_target(varnok_zone_database DEPENDS ${zone_database}/tzdata.stamp)
install(DIRECTORY ${zone_database} DESTINATION bin PATTERN tzdata.stamp EXCLUDE)

# The database beside `target`'s file (in the folder of the CMakeLists.txt that makes it), where
# the program looks for it. One copy a folder, however many of its programs ask: two copies into
# one folder at once, as a parallel build would make them, collide.
function(varnok_zone_database_beside target)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/zoneinfo/tzdata.stamp)
    string(MD5 folder_key ${CMAKE_CURRENT_BINARY_DIR})
    set(copy_target varnok_zone_database_${folder_key})
    if(NOT TARGET ${copy_target})
        add_custom_command(
            OUTPUT ${copy}
            COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_BINARY_DIR}/zoneinfo
                    ${CMAKE_CURRENT_BINARY_DIR}/zoneinfo
            DEPENDS ${PROJECT_BINARY_DIR}/zoneinfo/tzdata.stamp
            VERBATIM)
        add_custom_target(${copy_target} DEPENDS ${copy})
    endif()
    add_dependencies(${target} ${copy_target})
endfunction()

# The map: each Windows zone's entry for the world (territory "001"), in the order of the names.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VARNOK_CLDR_WINDOWS_ZONES})
file(STRINGS ${VARNOK_CLDR_WINDOWS_ZONES} world_zones REGEX "territory=\"001\"")
set(zone_names)
foreach(line IN LISTS world_zones)
    if(NOT line MATCHES "other=\"([^\"]+)\" territory=\"001\" type=\"([^\" ]+)\"")
        message(FATAL_ERROR "cannot read this line of ${VARNOK_CLDR_WINDOWS_ZONES}: ${line}")
    endif()
    # Each zone the map names is one the database has, so that no Windows zone falls back.
    if(NOT EXISTS ${VARNOK_TZDATA_FOLDER}/${CMAKE_MATCH_2})
        message(FATAL_ERROR "${VARNOK_CLDR_WINDOWS_ZONES} maps \"${CMAKE_MATCH_1}\" to "
                            "${CMAKE_MATCH_2}, which ${VARNOK_TZDATA_FOLDER} lacks")
    endif()
    list(APPEND zone_names "    {\"${CMAKE_MATCH_1}\", \"${CMAKE_MATCH_2}\"},")
endforeach()
list(SORT zone_names)
list(LENGTH zone_names zone_name_count)
if(zone_name_count LESS 100)
    message(FATAL_ERROR "${VARNOK_CLDR_WINDOWS_ZONES} names only ${zone_name_count} zones")
endif()
list(JOIN zone_names "\n" VARNOK_WINDOWS_ZONE_NAMES)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/interop/windows_zone_names.inc
     CONTENT "// Made by cmake/zone_database.cmake from ${VARNOK_CLDR_WINDOWS_ZONES}.\n@VARNOK_WINDOWS_ZONE_NAMES@\n"
     @ONLY)
