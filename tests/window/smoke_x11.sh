#!/usr/bin/env bash
# Starts the viewer in a real X server and checks its window: caption, size and that it paints;
# then starts it with a folder to open, given after "--" as its name starts with "-", checks that
# the folder is the chosen one, and narrows its list through the search field, typed into as a
# user types; shows the table of messages, and exports the listed message with Ctrl+E through
# the real save dialog and zone question, answered by keys.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_focus.sh"
varnok=$1
samples=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the given descriptor.
Xvfb -displayfd 3 -screen 0 1024x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
# Never the user's remembered folder, and nothing kept for the user either.
export VARNOK_STATE_FILE=$work/state
# On a first start the window opens the home folder.
export HOME=$work/home
mkdir -p "$HOME"

caption='Varnok...     by Tolm & Orvo'
# The window of a viewer started in the background as process $1, once it maps: Qt's own helper
# windows carry the program's name too, so match the caption's end, and only that process's.
window_of() {
    timeout 20 xdotool search --sync --all --pid "$1" --name 'Varnok\.\.\.     by Tolm & Orvo$' |
        head -n1
}
expect_caption() {
    local name
    for _ in $(seq 50); do
        name=$(xdotool getwindowname "$1")
        [[ $name == "$2" ]] && return
        sleep 0.1
    done
    if [[ $name != "$2" ]]; then
        echo "caption is '$name', expected '$2'" >&2
        exit 1
    fi
}

# A picture of the window, or of the part of it that $2 gives as WxH+X+Y.
shoot() {
    import -window "$1" "$work/whole.png" 2>/dev/null || return 1
    if [[ -n ${2:-} ]]; then
        convert "$work/whole.png" -crop "$2" +repage "$3"
    else
        mv "$work/whole.png" "$3"
    fi
}
deviation() {
    convert "$1" -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0
}
differing_pixels() {
    # compare prints the count to standard error and ends with 1 when the pictures differ.
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

"$varnok" >"$work/varnok.log" 2>&1 &
pids+=($!)
window=$(window_of $!)
expect_caption "$window" "$HOME — $caption"
read -r width height < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
# The layout's client area of 754x584 below the menu bar, which adds its own height.
menu_bar=$((height - 584))
if [[ $width != 754 || $menu_bar -lt 15 || $menu_bar -gt 40 ]]; then
    echo "window is ${width}x${height}, expected 754x584 below a menu bar" >&2
    exit 1
fi

# The window maps before it paints; wait until its picture shows more than one colour.
for _ in $(seq 50); do
    shoot "$window" "" "$work/shot.png" || true
    value=$(deviation "$work/shot.png")
    if awk -v d="$value" 'BEGIN {exit !(d > 0.01)}'; then
        echo "window ${width}x${height}, picture deviation $value"
        painted=1
        break
    fi
    sleep 0.2
done
if [[ -z ${painted:-} ]]; then
    echo "the window's picture stayed blank" >&2
    cat "$work/varnok.log" >&2
    exit 1
fi

# varnok -- FOLDER: choosing a folder makes it the process's current folder.
folder="$work/-папка с файлами"
mkdir -p "$folder"
cp "$samples"/*.sms "$folder"/
"$varnok" -- "$folder" >"$work/varnok-folder.log" 2>&1 &
pid=$!
pids+=("$pid")
for _ in $(seq 100); do
    [[ $(readlink "/proc/$pid/cwd") == "$folder" ]] && break
    sleep 0.2
done
if [[ $(readlink "/proc/$pid/cwd") != "$folder" ]]; then
    echo "varnok -- FOLDER is in '$(readlink "/proc/$pid/cwd")', expected '$folder'" >&2
    cat "$work/varnok-folder.log" >&2
    exit 1
fi
echo "started in '$folder'"
window=$(window_of "$pid")
expect_caption "$window" "$folder — $caption"

# The list (lst2 of the tall-tree layout) once it shows every sample and has stopped changing.
list=385x121+8+$((456 + menu_bar))
shoot "$window" "$list" "$work/list-before.png"
for _ in $(seq 50); do
    sleep 0.2
    shoot "$window" "$list" "$work/list-now.png"
    if [[ $(differing_pixels "$work/list-before.png" "$work/list-now.png") == 0 ]] &&
        awk -v d="$(deviation "$work/list-now.png")" 'BEGIN {exit !(d > 0.05)}'; then
        listed=1
        break
    fi
    mv "$work/list-now.png" "$work/list-before.png"
done
if [[ -z ${listed:-} ]]; then
    echo "the list of '$folder' did not settle" >&2
    exit 1
fi

# Ctrl+F, then a word only one sample's text holds: the list narrows to that file.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+f
xdotool type --delay 50 Latin
for _ in $(seq 50); do
    sleep 0.2
    shoot "$window" "$list" "$work/list-now.png"
    if [[ $(differing_pixels "$work/list-before.png" "$work/list-now.png") != 0 ]]; then
        narrowed=1
        break
    fi
done
if [[ -z ${narrowed:-} ]] || ! kill -0 "$pid" 2>/dev/null; then
    echo "typing in the search field did not narrow the list" >&2
    cat "$work/varnok-folder.log" >&2
    exit 1
fi
# Fewer rows: more of the list is its empty background.
before=$(deviation "$work/list-before.png")
after=$(deviation "$work/list-now.png")
if ! awk -v b="$before" -v a="$after" 'BEGIN {exit !(a < b)}'; then
    echo "the list did not narrow: picture deviation $before before, $after after" >&2
    exit 1
fi
echo "search narrowed the list: picture deviation $before before, $after after"

# Ctrl+2: the table of the listed messages takes the list's place, its headers and a row drawn.
xdotool key --clearmodifiers ctrl+2
for _ in $(seq 50); do
    sleep 0.2
    shoot "$window" "$list" "$work/table.png"
    if [[ $(differing_pixels "$work/list-now.png" "$work/table.png") != 0 ]]; then
        tabled=1
        break
    fi
done
if [[ -z ${tabled:-} ]] || ! kill -0 "$pid" 2>/dev/null; then
    echo "Ctrl+2 did not show the table of messages" >&2
    cat "$work/varnok-folder.log" >&2
    exit 1
fi
echo "Ctrl+2 showed the table of messages: picture deviation $(deviation "$work/table.png")"

# Ctrl+E: the save dialog takes the file's path typed and Enter, its first format (the Android
# restore file) chosen; Enter then takes the system's zone; the summary follows the file.
target=$work/exported.xml
viewer=$(focused_window)
xdotool key --clearmodifiers ctrl+e
if ! await_focus_elsewhere "$viewer"; then
    echo "Ctrl+E opened no save dialog" >&2
    exit 1
fi
saveDialog=$(focused_window)
xdotool type --delay 30 "$target"
xdotool key --clearmodifiers Return
if ! await_focus_elsewhere "$viewer" "$saveDialog"; then
    echo "the save dialog was not followed by the zone question" >&2
    exit 1
fi
xdotool key --clearmodifiers Return
for _ in $(seq 50); do
    [[ -s $target ]] && break
    sleep 0.2
done
if [[ ! -s $target ]] || ! grep -q '<smses count="1"' "$target"; then
    echo "Ctrl+E did not export the listed message to $target" >&2
    cat "$work/varnok-folder.log" >&2
    exit 1
fi
echo "Ctrl+E exported the listed message to $(basename "$target")"
