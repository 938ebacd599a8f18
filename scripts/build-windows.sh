#!/usr/bin/env bash
# Cross-builds the core, varnok-cli, the viewer's native Windows window and their tests for 64-bit
# Windows with mingw-w64, into build/windows (varnok-cli.exe in build/windows/cli, varnok.exe in
# build/windows/window/win32), each with the zone database it reads beside it (the folder zoneinfo,
# from Debian's tzdata; set on, as a folder configured before it came keeps the option off).
# Extra arguments go to the configure step.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/windows"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DVARNOK_BUILD=all -DVARNOK_BENCH=OFF -DVARNOK_ZONE_DATABASE=ON "${launcher[@]}" "$@"
cmake --build "$build"
