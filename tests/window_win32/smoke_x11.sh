#!/usr/bin/env bash
# Starts the real varnok.exe under wine with its X11 graphics driver in a real X server, with a
# folder of backup files on its command line; checks its window (caption, size, that it paints
# and lists the files, that Ctrl+2 shows the table of messages, and that Ctrl+E exports the
# listed messages through the system's save dialog, answered by keys), then closes it as the user
# does. The window's own prefix, made once at
# the path given, has wine's default graphics driver (X11 here), while the other tests' prefix
# has the null one.
#   smoke_x11.sh VARNOK.EXE SAMPLES_FOLDER PREFIX
# A picture of the screen is kept where VARNOK_SCREENSHOT names, if it does.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_focus.sh"
program=$1
samples=$2
for tool in Xvfb xdotool xwininfo import convert; do
    if ! command -v "$tool" > /dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
# Wine takes its prefix by its whole path.
prefix=$(realpath -m "$3")

work=$(mktemp -d)
xvfb=
cleanup() {
    # The prefix's server and programs go before the display they are shown on.
    WINEPREFIX=$prefix wineserver -k 2> /dev/null || true
    WINEPREFIX=$prefix wineserver -w 2> /dev/null || true
    [[ -n $xvfb ]] && kill "$xvfb" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "$*" >&2
    cat "$work/varnok.log" >&2 2> /dev/null || true
    exit 1
}

# Xvfb picks a free display itself and writes its number to the given descriptor.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's programs keep running after the command that started them; their output goes to files,
# so that they hold no output of this script open.
if [[ ! -f $prefix/system.reg ]]; then
    mkdir -p "$prefix"
    wineboot -i > "$work/wineboot.log" 2>&1 || fail "cannot make the wine prefix $prefix"
fi

folder=$work/backups
mkdir -p "$folder"
cp "$samples"/*.sms "$folder"/
# Wine reaches the whole file system as drive Z:.
windows_path() { echo "Z:${1//\//\\}"; }
VARNOK_STATE_FILE=$(windows_path "$work/state") wine "$program" "$(windows_path "$folder")" \
    > "$work/varnok.log" 2>&1 < /dev/null &
varnok=$!

caption='Varnok...     by Tolm & Orvo'
# Wine makes the X window, named and at the default size, before the program places it and shows
# it: only a mapped window has its place and size.
# The caption names the chosen folder before the program's name, once the folder is chosen.
window=$(timeout 60 xdotool search --sync --onlyvisible --name 'Varnok\.\.\.     by Tolm & Orvo$' |
    head -n 1) ||
    fail "no window of $program was mapped"
expected="$(windows_path "$folder") — $caption"
for _ in $(seq 50); do
    name=$(xdotool getwindowname "$window")
    [[ $name == "$expected" ]] && break
    sleep 0.1
done
[[ $name == "$expected" ]] || fail "caption is '$name', expected '$expected'"
# Without a window manager the X window is the client area, at its default size, below the menu
# bar (a row of 19 pixels in wine's metrics).
menu=19
read -r left top width height < <(xwininfo -id "$window" | awk '
    /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
if [[ $width != 754 || $height != $((584 + menu)) ]]; then
    fail "window is ${width}x${height} at $left,$top, expected 754x$((584 + menu))"
fi

# The window maps before it paints and fills its tree and list: wait until its picture settles
# (two shots alike) with many colours, and the insides of the tree (at 8,8, 385x420 in the
# client area, its scroll bar left out) and of the list (at 8,456, 385x121) show more than their
# background: folders, and a row for each file.
colours() { convert "$1" -format '%k' info: 2> /dev/null || echo 0; }
deviation() { convert "$1" -format '%[fx:standard_deviation]' info: 2> /dev/null || echo 0; }
shows_more_than_background() {
    convert "$work/window.png" -crop "$1" +repage "$work/part.png"
    awk -v d="$(deviation "$work/part.png")" 'BEGIN {exit !(d > 0.05)}'
}
touch "$work/previous.png"
for _ in $(seq 100); do
    sleep 0.2
    import -window root "$work/screen.png" 2> /dev/null || continue
    convert "$work/screen.png" -crop "${width}x${height}+$left+$top" +repage "$work/window.png"
    if [[ $(compare -metric AE "$work/window.png" "$work/previous.png" null: 2>&1) == 0 ]] &&
        (($(colours "$work/window.png") >= 32)) &&
        shows_more_than_background 360x416+10+$((10 + menu)) &&
        shows_more_than_background 381x117+10+$((458 + menu)); then
        shown=1
        break
    fi
    mv "$work/window.png" "$work/previous.png"
done
[[ -n ${shown:-} ]] ||
    fail "the window stayed blank or showed no folders or files: $(colours "$work/window.png") colours"
screen_colours=$(colours "$work/screen.png")
echo "window '$name' ${width}x${height} at $left,$top; $(colours "$work/window.png") colours in it, $screen_colours on the screen"
if [[ -n ${VARNOK_SCREENSHOT:-} ]]; then
    cp "$work/screen.png" "$VARNOK_SCREENSHOT"
fi

# Ctrl+2, typed as the user types it: the table of the listed messages takes the list's place.
list_part="381x117+10+$((458 + menu))"
convert "$work/window.png" -crop "$list_part" +repage "$work/files.png"
xdotool windowfocus --sync "$window" 2> /dev/null || true
xdotool key --clearmodifiers ctrl+2
for _ in $(seq 50); do
    sleep 0.2
    import -window root "$work/screen.png" 2> /dev/null || continue
    convert "$work/screen.png" -crop "${width}x${height}+$left+$top" +repage "$work/window.png"
    convert "$work/window.png" -crop "$list_part" +repage "$work/table.png"
    if [[ $(compare -metric AE "$work/files.png" "$work/table.png" null: 2>&1) != 0 ]]; then
        tabled=1
        break
    fi
done
[[ -n ${tabled:-} ]] || fail "Ctrl+2 did not show the table of messages"
echo "Ctrl+2 showed the table of messages"

# Ctrl+E: the save dialog takes the path typed into its name field and Enter, its first file type
# (the Android restore file) and the system's zone; the file follows, then the summary.
target="$work/exported.xml"
xdotool windowfocus --sync "$window" 2> /dev/null || true
shown=$(shown_windows)
xdotool key --clearmodifiers ctrl+e
await_new_window "$shown" > /dev/null || fail "Ctrl+E opened no save dialog"
xdotool type --delay 30 "$(windows_path "$target")"
shown=$(shown_windows)
xdotool key --clearmodifiers Return
for _ in $(seq 100); do
    [[ -s $target ]] && break
    sleep 0.2
done
grep -q '<smses count=' "$target" 2> /dev/null || fail "Ctrl+E did not export to $target"
echo "Ctrl+E exported $(grep -o '<smses count="[0-9]*"' "$target")"
# The summary's box, shown after the dialog, closed with Esc.
await_new_window "$shown" > /dev/null || fail "the export showed no summary"
xdotool key --clearmodifiers Escape

# Closed as the user closes it (WM_CLOSE to its window): it ends by itself and keeps the folder.
wine taskkill /im "$(basename "$program")" > /dev/null 2>&1 || fail "cannot ask $program to close"
status=0
timeout 60 tail --pid="$varnok" -f /dev/null || fail "$program did not end after it was closed"
wait "$varnok" || status=$?
((status == 0)) || fail "$program ended with $status"
grep -q '^folder=' "$work/state" || fail "$program kept no folder: $(cat "$work/state" 2> /dev/null)"
echo "closed, keeping the folder it had open"
