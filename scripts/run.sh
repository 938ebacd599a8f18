#!/usr/bin/env bash
# The first run: installs what the two programs need (none of the tests' tools), builds varnok
# and varnok-cli alone, tells where they are and how to make their Debian package, and starts the
# viewer with the arguments given to it (`bash scripts/run.sh ~/backups` opens that folder).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh" --programs
# A folder of its own: the test command's build/release has the tests and benchmarks on, and
# sharing it, each would reconfigure and rebuild the other's.
build=$root/build/programs
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DVARNOK_BENCH=OFF
# Every processor, unless CMAKE_BUILD_PARALLEL_LEVEL says how many.
cmake --build "$build" --target varnok varnok-cli --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
deb=$(sed -n 's/^CMAKE_PROJECT_NAME:STATIC=//p' "$build/CMakeCache.txt")_$(sed -n \
    's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")_$(dpkg --print-architecture).deb
cat <<MESSAGE

The viewer:            $build/window/varnok
The command-line tool: $build/cli/varnok-cli
Their Debian package (with the manual pages and shell completion), made and installed:
    cmake --build "$build" --target package && sudo apt install "$build/$deb"

MESSAGE
# Without a display Qt would abort with a message of its own; the command-line tool still works.
if [[ -z ${DISPLAY-} && -z ${WAYLAND_DISPLAY-} && -z ${QT_QPA_PLATFORM-} ]]; then
    echo "no display: the command-line tool is at $build/cli/varnok-cli" >&2
    exit 1
fi
exec "$build/window/varnok" "$@"
