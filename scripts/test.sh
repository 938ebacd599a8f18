#!/usr/bin/env bash
# Installs what is missing and runs every check: the sources' format first (fast), then the full
# build's tests with warnings as errors, then the core's tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer together with a bounded fuzz run of the decoder, then varnok-cli's
# tests and the viewer's session and search built with ThreadSanitizer, and last the core's,
# varnok-cli's, the viewer session's and the native window's tests cross-built for Windows and
# run under wine, with the Windows installer installed, run and uninstalled there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

(cd "$root" && find format platform search viewer interop cli window tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror)

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNOK_WERROR=ON
cmake --build "$root/build/release"
# A test that hangs fails after five minutes rather than CTest's 25, unless it sets its own limit.
# Extra arguments go to CTest: the Linux stages' tests run in parallel (each makes its own
# folders, and every Xvfb picks a free display); the Windows stage's share one wine desktop and
# run one at a time.
run_tests() { ctest --test-dir "$1" --output-on-failure --timeout 300 "${@:2}"; }
run_tests "$root/build/release" --parallel 8
# The Debian package, checked as a user meets it.
"$root/packaging/check_package.sh" "$root/build/release"

cmake -S "$root" -B "$root/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVARNOK_BUILD=core -DVARNOK_SANITIZE=ON -DVARNOK_FUZZ=ON \
    -DVARNOK_WERROR=ON
cmake --build "$root/build/sanitize"
run_tests "$root/build/sanitize" --parallel 8

# The threads of varnok-cli and of the viewer's session and search; none of it needs Qt.
cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVARNOK_BUILD=cli -DVARNOK_TSAN=ON -DVARNOK_BENCH=OFF \
    -DVARNOK_WERROR=ON
cmake --build "$root/build/tsan" --target test_cli varnok-cli test_folder_search test_viewer
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$root/build/tsan/tests/cli/test_cli"
"$root/build/tsan/tests/viewer/test_folder_search"
"$root/build/tsan/tests/viewer/test_viewer"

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
    # The native window's tests make windows, which need a graphics driver: the null one needs no
    # display. A new prefix's desktop has started with the default driver already, so the server
    # starts afresh after the choice; otherwise every test's window would wait for that desktop.
    new_prefix=false
    [[ -f $WINEPREFIX/system.reg ]] || { wineboot -i && new_prefix=true; }
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f > /dev/null
    if $new_prefix; then
        wineserver -k
        wineserver -w
        wineserver -p
    fi
    # A window kept open for the whole stage keeps wine's desktop running: started by a test's
    # first window instead, the desktop would hold that test's output open until it closed by
    # itself, seconds after the test.
    wine notepad > /dev/null 2>&1 < /dev/null &
    # Starts wine's services here: started by a test's first program instead, they would hold
    # that program's output open, and CTest would wait for it until the time-out.
    wineboot
    run_tests "$root/build/windows"
    "$root/scripts/check-windows-installer.sh"
)
