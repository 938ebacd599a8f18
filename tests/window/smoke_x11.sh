#!/usr/bin/env bash
# Starts the viewer in a real X server and checks its window: caption, size and that it paints;
# then starts it with a folder to open and checks that the folder is the chosen one.
set -euo pipefail
varnok=$1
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

"$varnok" >"$work/varnok.log" 2>&1 &
pids+=($!)

caption='Varnok...     by Tolm & Orvo'
# Qt's own helper windows carry the program's name too, so match the caption's start.
window=$(timeout 20 xdotool search --sync --name '^Varnok\.\.\.' | head -n1)
name=$(xdotool getwindowname "$window")
if [[ $name != "$caption" ]]; then
    echo "caption is '$name', expected '$caption'" >&2
    exit 1
fi
read -r width height < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
if [[ $width != 754 || $height != 584 ]]; then
    echo "window is ${width}x${height}, expected 754x584" >&2
    exit 1
fi

# The window maps before it paints; wait until its picture shows more than one colour.
for _ in $(seq 50); do
    import -window "$window" "$work/shot.png" 2>/dev/null || true
    deviation=$(convert "$work/shot.png" -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)
    if awk -v d="$deviation" 'BEGIN {exit !(d > 0.01)}'; then
        echo "window ${width}x${height} '$name', picture deviation $deviation"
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

# varnok FOLDER: choosing a folder makes it the process's current folder.
folder="$work/папка с файлами"
mkdir -p "$folder"
"$varnok" "$folder" >"$work/varnok-folder.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [[ $(readlink "/proc/$!/cwd") == "$folder" ]] && { echo "started in '$folder'"; exit 0; }
    sleep 0.2
done
echo "varnok FOLDER is in '$(readlink "/proc/$!/cwd")', expected '$folder'" >&2
cat "$work/varnok-folder.log" >&2
exit 1
