#!/usr/bin/env bash
# Builds the Windows installer and portable zip in build/windows and checks the installer as a
# user meets it, under wine: a silent install, the programs run from the installed folder, their
# icon and version, varnok-cli's Russian texts, the Start menu entry, "Open with" for backup files, the uninstall entry's icon
# and varnok-cli's folder on the user's PATH; a silent upgrade and a silent uninstall while one of
# the installed programs runs, which must fail and change nothing; an upgrade; then a silent
# uninstall that leaves nothing, the PATH as it was. Last, the PATH's other cases: too long for
# the installer to change, changed since the installation, holding the folder already. Runs in
# the test command's Windows stage, with its wine prefix and server.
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
# Listed once: grep -q would leave unzip writing a long list into a closed pipe.
listing=$(unzip -l "$build/$package.zip")
for file in varnok.exe varnok-cli.exe zoneinfo/Europe/Moscow zoneinfo/America/Sao_Paulo \
    locale/ru/LC_MESSAGES/varnok-cli.mo; do
    grep -q "$package/bin/$file" <<< "$listing" || fail "the portable zip lacks $file"
done

target='C:\varnok-installer-check'
folder=$(winepath -u "$target")
uninstallEntry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnok'
vendorKey='HKLM\Software\The Varnok developers'
startMenu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Varnok')
environment='HKCU\Environment'

# The user's PATH as "TYPE VALUE", or nothing without one.
user_path() {
    { wine reg query "$environment" /v Path 2> /dev/null || true; } | tr -d '\r' |
        sed -n 's/^ *Path *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p'
}
set_user_path() {
    wine reg add "$environment" /v Path /t "$1" /d "$2" /f > /dev/null
}
# The test prefix's own PATH, given back at the end.
pathBefore=$(user_path)
restore_user_path() {
    if [[ -n $pathBefore ]]; then
        set_user_path "${pathBefore%% *}" "${pathBefore#* }"
    else
        wine reg delete "$environment" /v Path /f > /dev/null 2>&1 || true
    fi
}

# A whole installation: both programs and the zone database beside them, the uninstaller, its
# entry and the installer's own key.
check_installed() {
    for file in varnok.exe varnok-cli.exe zoneinfo/Europe/Moscow zoneinfo/Asia/Calcutta; do
        [[ -f $folder/bin/$file ]] || fail "$1: $file is not in $folder/bin"
    done
    [[ -f $folder/Uninstall.exe ]] || fail "$1: no uninstaller in $folder"
    for key in "$uninstallEntry" "$vendorKey\Varnok"; do
        wine reg query "$key" > /dev/null 2>&1 || fail "$1: no $key"
    done
}
# Starts an installed program in the background, its process in $running, and waits until its file
# is mapped into that process, as Windows maps a program it runs: from then on, as on Windows,
# wine refuses to write to the file or delete it.
running=
start_installed() {
    local program=$1
    shift
    wine "$folder/bin/$program" "$@" < /dev/null 2> /dev/null &
    running=$!
    local file
    file=$(realpath "$folder/bin/$program")
    for ((waited = 0; waited < 600; ++waited)); do
        grep -qF "$file" "/proc/$running/maps" 2> /dev/null && return
        sleep 0.1
    done
    fail "$program did not start"
}
stop_installed() {
    kill "$running"
    wait "$running" || true
    running=
}
many=
cleanup() {
    [[ -z $running ]] || stop_installed
    [[ -z $many ]] || rm -rf "$many"
    restore_user_path
}
trap cleanup EXIT
# What a check stopped half-way left in the test prefix.
rm -rf "$folder"
for key in "$uninstallEntry" "$vendorKey"; do
    wine reg delete "$key" /f > /dev/null 2>&1 || true
done
# A PATH of the user's own, which the installer appends varnok-cli's folder to, once, in the
# value's type, and the uninstaller gives back as it was.
userPath='REG_EXPAND_SZ %USERPROFILE%\tools;C:\varnok-check-other'
set_user_path "${userPath%% *}" "${userPath#* }"
# varnok-cli's folder on the PATH once, after the user's own.
check_on_path() {
    [[ $(user_path) == "$userPath;$target\bin" ]] ||
        fail "$1: the user's PATH is \"$(user_path)\", not \"$userPath;$target\bin\""
}
# /D must come last and unquoted.
wine "$build/$package.exe" /S "/D=$target"
check_installed "the installation"
check_on_path "the installation"
icon=$(wine reg query "$uninstallEntry" /v DisplayIcon | tr -d '\r')
[[ $icon == *"REG_SZ    $target\bin\varnok.exe" ]] || fail "the uninstall entry's icon is: $icon"
shown=$(wine "$folder/bin/varnok-cli.exe" --version | tr -d '\r')
[[ $shown == "varnok-cli $version" ]] || fail "the installed varnok-cli.exe says \"$shown\""
# The installed varnok-cli.exe finds the zone database beside it: a message of 2008-01-01 00:00
# in Moscow, three hours ahead of UTC that winter.
shown=$(wine "$folder/bin/varnok-cli.exe" show --format xml --timezone Europe/Moscow \
    "$(winepath -w "$root/samples/sms-russian.sms")" | tr -d '\r')
[[ $shown == *' date="1199134800000" '* ]] ||
    fail "the installed varnok-cli.exe did not convert a time in Europe/Moscow: $shown"
# It finds its Russian texts beside it.
shown=$(LC_ALL=ru_RU.UTF-8 wine "$folder/bin/varnok-cli.exe" bogus 2>&1 | tr -d '\r' || true)
[[ $shown == *"неизвестная команда 'bogus'"* ]] ||
    fail "the installed varnok-cli.exe says in Russian \"$shown\""
# The installed programs' icon and version, their command lines, and the window from the
# installed folder as the Start menu starts it.
VARNOK_PROGRAM="$target\bin\varnok.exe" VARNOK_CLI_PROGRAM="$target\bin\varnok-cli.exe" \
    wine "$build/tests/window_win32/test_win32_window.exe" --gtest_filter='Program*' \
    --gtest_brief=1 > "$build/installed_programs.log" 2>&1 ||
    fail "the installed programs failed their tests: $(tr -d '\r' < "$build/installed_programs.log")"
# and its window as it is shown, under wine's X11 driver (skipped, status 77, without Xvfb).
smoke=0
"$root/tests/window_win32/smoke_x11.sh" "$folder/bin/varnok.exe" "$root/samples" \
    "$build/wineprefix-x11" > /dev/null || smoke=$?
((smoke == 0 || smoke == 77)) || fail "the installed varnok.exe did not show its window in Xvfb"
[[ -f $startMenu/Varnok.lnk ]] || fail "no Start menu entry in $startMenu"
# The uninstaller's entry in the installer's language, English here.
[[ -f "$startMenu/Uninstall Varnok.lnk" ]] ||
    fail "the Start menu's entries are: $(ls "$startMenu"), without \"Uninstall Varnok\""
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

# The viewer running while the installer is run again: Windows keeps its file, so the installer
# must stop (exit code 2, NSIS's for an installation its script aborted) and leave the installed
# Varnok whole, rather than report success over the old varnok.exe.
start_installed varnok.exe "$(winepath -w "$root/samples")"
status=0
wine "$build/$package.exe" /S "/D=$target" || status=$?
((status == 2)) || fail "an upgrade while varnok.exe runs ended with exit code $status"
check_installed "after an upgrade while varnok.exe ran"
stop_installed
# varnok-cli running, held by its output: the names of 600 files, twice what a pipe holds, into
# a pipe nobody reads. The uninstaller run in place (_?=) is waited for and tells its exit code.
many=$(mktemp -d)
long=$(printf 'm%.0s' {1..200})
for ((file = 0; file < 600; ++file)); do
    cp "$root/samples/sms-russian.sms" "$many/$long-$file.sms"
done
mkfifo "$many/unread"
exec 3<> "$many/unread"
start_installed varnok-cli.exe find "$(winepath -w "$many")" > "$many/unread"
status=0
wine "$folder/Uninstall.exe" /S "_?=$target" || status=$?
((status == 2)) || fail "an uninstall while varnok-cli.exe runs ended with exit code $status"
check_installed "after an uninstall while varnok-cli.exe ran"
stop_installed
exec 3<&-
# Once nothing runs, the installer replaces the installed Varnok.
wine "$build/$package.exe" /S "/D=$target" || fail "an upgrade ended with exit code $?"
check_installed "after an upgrade"
check_on_path "after an upgrade"

# The uninstaller copies itself away and returns at once: wait for the folder and, last of what
# it removes, the Start menu entry to go.
uninstall() {
    wine "$folder/Uninstall.exe" /S
    for ((waited = 0; waited < 120; ++waited)); do
        [[ -e $folder || -e $startMenu ]] || break
        sleep 0.5
    done
}
uninstall
[[ $(user_path) == "$userPath" ]] ||
    fail "the uninstaller left the user's PATH \"$(user_path)\", not \"$userPath\""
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
if wine reg query "$vendorKey" > /dev/null 2>&1; then
    fail "the uninstaller left $vendorKey"
fi

# A PATH longer than NSIS's strings hold (1,023 characters with Debian's nsis), or one that would
# grow beyond that with the folder, is neither cut nor changed: the installation goes on without
# the option, with a note.
for length in 1100 1008; do
    long="REG_SZ C:\\$(printf 'x%.0s' $(seq "$((length - 3))"))"
    set_user_path "${long%% *}" "${long#* }"
    wine "$build/$package.exe" /S "/D=$target" ||
        fail "an installation over a PATH of $length characters ended with $?"
    check_installed "the installation over a PATH of $length characters"
    [[ $(user_path) == "$long" ]] ||
        fail "the installer changed a PATH of $length characters into one of $(($(user_path | wc -c) - 8))"
    uninstall
    [[ ! -e $folder ]] || fail "the uninstaller left $folder after an installation over a long PATH"
    [[ $(user_path) == "$long" ]] || fail "the uninstaller changed a PATH of $length characters"
done
# The folder moved within the PATH since the installation: the uninstaller takes it from where it
# is, with one separator.
set_user_path "${userPath%% *}" "${userPath#* }"
wine "$build/$package.exe" /S "/D=$target" || fail "an installation ended with exit code $?"
check_on_path "the installation before the PATH changed"
set_user_path "${userPath%% *}" "${userPath#* };$target\bin;C:\varnok-check-later"
uninstall
[[ $(user_path) == "$userPath;C:\varnok-check-later" ]] ||
    fail "the uninstaller left the changed PATH \"$(user_path)\""
# The folder on the PATH already (here with a closing backslash): not appended again, and left.
own="REG_EXPAND_SZ C:\varnok-check-other;$target\bin\;C:\varnok-check-later"
set_user_path "${own%% *}" "${own#* }"
wine "$build/$package.exe" /S "/D=$target" || fail "an installation ended with exit code $?"
[[ $(user_path) == "$own" ]] || fail "the installer changed a PATH that held its folder: $(user_path)"
uninstall
[[ $(user_path) == "$own" ]] || fail "the uninstaller took the user's own folder from the PATH"
echo "Windows installer: installed, ran and uninstalled $package"
