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

fail() {
    echo "Windows installer: $*" >&2
    exit 1
}

(cd "$build" && cpack -G "NSIS;ZIP" > /dev/null)
# Wine starts only what may be executed.
chmod +x "$build/$package.exe"
for program in varnok.exe varnok-cli.exe; do
    unzip -l "$build/$package.zip" | grep -q "$package/bin/$program" ||
        fail "the portable zip lacks $program"
done

target='C:\varnok-installer-check'
folder=$(winepath -u "$target")
uninstallEntry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnok'
# What a check stopped half-way left in the test prefix, which would make the installer ask first.
rm -rf "$folder"
wine reg delete "$uninstallEntry" /f > /dev/null 2>&1 || true
# /D must come last and unquoted.
wine "$build/$package.exe" /S "/D=$target"
for program in varnok.exe varnok-cli.exe; do
    [[ -f $folder/bin/$program ]] || fail "$program is not in $folder/bin"
done
shown=$(wine "$folder/bin/varnok-cli.exe" --version | tr -d '\r')
[[ $shown == "varnok-cli $version" ]] || fail "the installed varnok-cli.exe says \"$shown\""
[[ -f $folder/Uninstall.exe ]] || fail "no uninstaller in $folder"
# The window from the installed folder, as the Start menu starts it.
VARNOK_PROGRAM="$target\bin\varnok.exe" wine "$build/tests/window_win32/test_win32_window.exe" \
    --gtest_filter='Program.*' --gtest_brief=1 | tr -d '\r' | grep -q '^\[  PASSED  \] 1 test' ||
    fail "the installed varnok.exe did not open a folder and close"
# and its window as it is shown, under wine's X11 driver (skipped, status 77, without Xvfb).
smoke=0
"$root/tests/window_win32/smoke_x11.sh" "$folder/bin/varnok.exe" "$root/samples" \
    "$build/wineprefix-x11" > /dev/null || smoke=$?
((smoke == 0 || smoke == 77)) || fail "the installed varnok.exe did not show its window in Xvfb"
startMenu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Varnok')
[[ -f $startMenu/Varnok.lnk ]] || fail "no Start menu entry in $startMenu"
classes='HKLM\Software\Classes'
wine reg query "$classes\.sms\OpenWithProgids" /v Varnok.Backup > /dev/null 2>&1 ||
    fail "backup files do not list Varnok among the programs that open them"
command=$(wine reg query "$classes\Varnok.Backup\shell\open\command" /ve | tr -d '\r')
[[ $command == *"$target\bin\varnok.exe\" \"%1\""* ]] ||
    fail "Varnok opens backup files with: $command"
# Another program's default for backup files stays the default.
if wine reg query "$classes\.sms" /ve 2>/dev/null | tr -d '\r' | grep -q Varnok; then
    fail "the installer took the default for backup files"
fi

# The uninstaller copies itself away and returns at once: wait for the folder to go.
wine "$folder/Uninstall.exe" /S
for ((waited = 0; waited < 120; ++waited)); do
    [[ -e $folder ]] || break
    sleep 0.5
done
[[ ! -e $folder ]] || fail "the uninstaller left $(find "$folder" | head -n 5 | tr '\n' ' ')"
[[ ! -e $startMenu ]] || fail "the uninstaller left the Start menu entry"
for key in "$classes\Varnok.Backup" "$classes\Applications\varnok.exe"; do
    if wine reg query "$key" > /dev/null 2>&1; then
        fail "the uninstaller left $key"
    fi
done
if wine reg query "$classes\.sms\OpenWithProgids" /v Varnok.Backup > /dev/null 2>&1; then
    fail "the uninstaller left Varnok among the programs that open backup files"
fi
if wine reg query "$uninstallEntry" > /dev/null 2>&1; then
    fail "the uninstaller left its entry among the installed programs"
fi
echo "Windows installer: installed, ran and uninstalled $package"
