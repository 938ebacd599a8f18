#!/usr/bin/env bash
# Starts the viewer in a real X server and checks its window: caption, size and that it paints.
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
        exit 0
    fi
    sleep 0.2
done
echo "the window's picture stayed blank" >&2
cat "$work/varnok.log" >&2
exit 1
