#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the full build's tests, then
# the core's tests built with AddressSanitizer and UndefinedBehaviorSanitizer together with a
# bounded fuzz run of the decoder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build/release"
ctest --test-dir "$root/build/release" --output-on-failure
# The Debian package, checked as a user meets it.
"$root/packaging/check_package.sh" "$root/build/release"

cmake -S "$root" -B "$root/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVARNOK_CORE_ONLY=ON -DVARNOK_SANITIZE=ON -DVARNOK_FUZZ=ON
cmake --build "$root/build/sanitize"
ctest --test-dir "$root/build/sanitize" --output-on-failure
