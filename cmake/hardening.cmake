# The hardening Debian builds its packages with (dpkg-buildflags): checked string and memory
# functions, stack protection, and relocations made read-only at start-up. Linux only, and not in
# the sanitizer and fuzzer builds, whose checks these would stand in the way of. The fortified
# functions need the optimiser, so the Debug build goes without them.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT VARNOK_SANITIZE AND NOT VARNOK_TSAN
   AND NOT VARNOK_FUZZ)
    add_compile_options(-fstack-protector-strong
                        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
                        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
