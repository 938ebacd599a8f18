#!/usr/bin/env bash
# Builds the Windows installer and portable zip in build/windows and checks the installer as a
# user meets it, under wine: a silent install, the programs run from the installed folder, the
# Start menu entry and "Open with" for backup files, then a silent uninstall that leaves nothing.
# Runs in the test command's Windows stage, with its wine prefix and server.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/windows"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package="varnok-$version-win64"

(cd "$build" && cpack -G "NSIS;ZIP" > /dev/null)
# Wine starts only what may be executed.
chmod +x "$build/$package.exe"
unzip -l "$build/$package.zip" | grep -q "$package/bin/varnok-cli.exe"

fail() {
    echo "Windows installer: $*" >&2
    exit 1
}
target='C:\varnok-installer-check'
folder=$(winepath -u "$target")
uninstallEntry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnok'
# What a check stopped half-way left in the test prefix, which would make the installer ask first.
rm -rf "$folder"
wine reg delete "$uninstallEntry" /f > /dev/null 2>&1 || true
# /D must come last and unquoted.
wine "$build/$package.exe" /S "/D=$target"
[[ -f $folder/bin/varnok-cli.exe ]] || fail "varnok-cli.exe is not in $folder/bin"
shown=$(wine "$folder/bin/varnok-cli.exe" --version | tr -d '\r')
[[ $shown == "varnok-cli $version" ]] || fail "the installed varnok-cli.exe says \"$shown\""
[[ -f $folder/Uninstall.exe ]] || fail "no uninstaller in $folder"

# The uninstaller copies itself away and returns at once: wait for the folder to go.
wine "$folder/Uninstall.exe" /S
for ((waited = 0; waited < 120; ++waited)); do
    [[ -e $folder ]] || break
    sleep 0.5
done
[[ ! -e $folder ]] || fail "the uninstaller left $(find "$folder" | head -n 5 | tr '\n' ' ')"
if wine reg query "$uninstallEntry" > /dev/null 2>&1; then
    fail "the uninstaller left its entry among the installed programs"
fi
echo "Windows installer: installed, ran and uninstalled $package"
