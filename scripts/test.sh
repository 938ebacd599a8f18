#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the full build's tests, then
# the core's tests built with AddressSanitizer and UndefinedBehaviorSanitizer together with a
# bounded fuzz run of the decoder, then the core's and varnok-cli's tests cross-built for Windows
# and run under wine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build/release"
ctest --test-dir "$root/build/release" --output-on-failure

cmake -S "$root" -B "$root/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVARNOK_CORE_ONLY=ON -DVARNOK_SANITIZE=ON -DVARNOK_FUZZ=ON
cmake --build "$root/build/sanitize"
ctest --test-dir "$root/build/sanitize" --output-on-failure

# Windows: a private wine prefix in the build folder, made once; one wine server and its services
# kept running for the whole stage so that no test pays wine's start-up, and stopped after. No
# display is needed, and wine is told not to offer to install Mono or Gecko.
"$root/scripts/build-windows.sh"
(
    export WINEPREFIX="$root/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
    mkdir -p "$WINEPREFIX"
    wineserver -p
    trap 'wineserver -k' EXIT
    [[ -f $WINEPREFIX/system.reg ]] || wineboot -i
    # Starts wine's services here: started by a test's first program instead, they would hold
    # that program's output open, and CTest would wait for it until the time-out.
    wineboot
    ctest --test-dir "$root/build/windows" --output-on-failure
)
