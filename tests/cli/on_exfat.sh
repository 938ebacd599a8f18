#!/usr/bin/env bash
# varnok-cli export onto exFAT, as on a memory card: a file system that does not tell letter case
# apart and makes no unnamed temporary files. The file system is an image in a temporary folder,
# mounted through FUSE on a loop device, which needs root; elsewhere the test is skipped (77).
#
# Usage: on_exfat.sh VARNOK_CLI SAMPLES_FOLDER
set -euo pipefail
cli=$1
samples=$2

skip() {
    echo "skipped: $*"
    exit 77
}
[[ $(id -u) -eq 0 ]] || skip "mounting an exFAT image needs root"
for tool in losetup mkfs.exfat mount.exfat-fuse; do
    command -v "$tool" > /dev/null || skip "$tool is not installed"
done

work=$(mktemp -d)
device=
cleanup() {
    mountpoint -q "$work/card" && umount "$work/card"
    [[ -n $device ]] && losetup -d "$device"
    rm -rf "$work"
}
trap cleanup EXIT
truncate -s 64M "$work/card.img"
mkfs.exfat "$work/card.img" > /dev/null
mkdir "$work/card"
device=$(losetup -f --show "$work/card.img" 2> /dev/null) || skip "no loop device"
mount.exfat-fuse "$device" "$work/card" 2> /dev/null || skip "FUSE cannot mount here"
card=$work/card

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
leftovers() { find "$card" -name '.varnok-*' | head -n 3; }

# Four backup files whose exports take two names on the card.
src=$work/src
mkdir -p "$src/phone/Inbox" "$src/phone/INBOX"
cp "$samples/sms-russian.sms" "$src/phone/A.sms"
cp "$samples/sms-latin-sender.sms" "$src/phone/a.sms"
cp "$samples/mms-two-text-parts.sms" "$src/phone/Inbox/1.sms"
cp "$samples/mms-packed-part.sms" "$src/phone/INBOX/1.sms"

for overwrite in "" --overwrite; do
    status=0
    "$cli" export $overwrite --output-dir "$card/out" "$src/phone" 2> "$work/err" || status=$?
    [[ $status -eq 1 ]] || fail "export $overwrite onto names taken twice: exit $status, not 1"
    collisions=$(grep -c 'is the file this run wrote as' "$work/err" || true)
    [[ $collisions -eq 2 ]] || fail "export $overwrite: $collisions notes of a name taken twice, not 2: $(cat "$work/err")"
    written=$(find "$card/out" -type f | wc -l)
    [[ $written -eq 2 ]] || fail "export $overwrite: $written files on the card, not 2"
    [[ -z $(leftovers) ]] || fail "export $overwrite left $(leftovers)"
done

# Interrupted while it replaces many files, one at a time under a hidden name: nothing of its own
# is left, and every file is the old one or the whole new export.
mkdir "$src/many" "$work/one"
cp "$samples/sms-russian.sms" "$work/one/message.sms"
"$cli" export "$work/one/message.sms"
for i in $(seq 1 400); do
    cp "$samples/sms-russian.sms" "$src/many/$i.sms"
done
# Starts an export that replaces the 400 files of $card/many and sends it the signal $1 once it
# has replaced a file, so that it is under way; sets pid and its exit status.
replace_many_until() {
    rm -rf "$card/many"
    mkdir "$card/many"
    for i in $(seq 1 400); do
        echo old > "$card/many/$i.txt"
    done
    "$cli" export --overwrite --output-dir "$card/many" "$src/many" 2> /dev/null &
    pid=$!
    while kill -0 "$pid" 2> /dev/null && ! grep -lq -v '^old$' "$card/many/1.txt"; do
        :
    done
    kill -s "$1" "$pid" 2> /dev/null || true
    status=0
    wait "$pid" || status=$?
}
for signal in INT TERM HUP; do
    replace_many_until "$signal"
    expected=$((128 + $(kill -l "$signal")))
    [[ $status -eq $expected || $status -eq 0 ]] || fail "SIG$signal: exit $status, not $expected"
    [[ -z $(leftovers) ]] || fail "SIG$signal left $(leftovers)"
    for file in "$card/many"/*.txt; do
        if ! grep -qx old "$file" && ! cmp -s "$file" "$work/one/message.txt"; then
            fail "SIG$signal: $file is neither the old file nor the whole export"
            break
        fi
    done
done

# Killed, it can remove nothing: a later export into the folder removes what the killed one left,
# and only that; a hidden file of a process still running (this shell's) stays.
replace_many_until KILL
echo left > "$card/many/.varnok-$pid-killedwrite0.tmp"
echo running > "$card/many/.varnok-$$-runningshell.tmp"
"$cli" export --overwrite --output-dir "$card/many" "$src/many" 2> "$work/err" ||
    fail "export after a killed one: $(cat "$work/err")"
[[ -f $card/many/.varnok-$$-runningshell.tmp ]] || fail "the hidden file of a running process was removed"
rm "$card/many/.varnok-$$-runningshell.tmp"
[[ -z $(leftovers) ]] || fail "what a killed export left stays: $(leftovers)"

# A name exFAT does not allow is reported as such, and the other files are written.
mkdir "$src/names"
for name in 'a:b' 'q?' 'fine'; do
    cp "$samples/sms-russian.sms" "$src/names/$name.sms"
done
status=0
"$cli" export --output-dir "$card/names" "$src/names" 2> "$work/err" || status=$?
[[ $status -eq 1 ]] || fail "export of names exFAT refuses: exit $status, not 1"
for name in 'a:b' 'q?'; do
    grep -qxF "varnok-cli: cannot write \"$card/names/$name.txt\": The file system does not allow this name" "$work/err" ||
        fail "$name.txt is not reported as a name the file system refuses: $(cat "$work/err")"
done
[[ -f $card/names/fine.txt ]] || fail "fine.txt, beside names the file system refuses, is missing"
[[ -z $(leftovers) ]] || fail "names refused left $(leftovers)"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "passed"
