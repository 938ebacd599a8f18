#!/usr/bin/env bash
# Makes docs/screenshot-messages.png and docs/screenshot-conversations.png: the Qt window ($1,
# e.g. build/release/window/varnok) under Xvfb, over a conversation written by
# samples/make_samples.py's own backup(), in the Messages and the Conversations view.
set -euo pipefail
varnok=$(realpath "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Away from /tmp, whose many folders would fill the tree.
work=$(mktemp -d -p /var/tmp)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/Phone"
PYTHONPATH="$root/samples" python3 - "$work/Phone" <<'PYTHON'
import pathlib
import sys

from make_samples import backup

day = 1215158400000  # 2008-07-04 08:00 UTC
hour = 3600000
me, anna, oleg = "+79001234567", "+79161234567", "+79035550101"
exchange = [
    (0, anna, False, "Привет! Ты уже в городе?"),
    (1, anna, True, "Да, с утра. Встретимся у метро в семь?"),
    (2, anna, False, "Давай. Я возьму билеты."),
    (9, anna, True, "Уже иду, буду через десять минут."),
    (30, oleg, False, "Hello! Are the photos ready?"),
    (31, oleg, True, "Yes, I will send them tonight."),
    (50, anna, False, "Спасибо за вечер! Фильм был отличный."),
]
for number, (hours, party, sent, text) in enumerate(exchange):
    folder = "Отправленные" if sent else "Входящие"
    sender, recipient = (me, party) if sent else (party, me)
    name = pathlib.Path(sys.argv[1]) / f"{number + 1:04}.sms"
    name.write_bytes(backup(folder, 1, day + hours * hour, sender, recipient, 1, text))
PYTHON

Xvfb -displayfd 3 -screen 0 1024x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")" VARNOK_STATE_FILE=$work/state HOME=$work LANGUAGE=en
unset QT_QPA_PLATFORM
"$varnok" "$work/Phone" >/dev/null 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --all --pid "$!" --name 'by Tolm & Orvo$' | head -n1)
xdotool windowfocus --sync "$window"
sleep 2
xdotool key --clearmodifiers ctrl+2
sleep 1
# A row of the table chosen: its message shows beside.
xdotool mousemove --window "$window" 200 520 click 1
sleep 1
import -window "$window" "$root/docs/screenshot-messages.png"
xdotool key --clearmodifiers ctrl+3
sleep 1
# The first conversation's thread.
xdotool mousemove --window "$window" 100 485 click 1
sleep 1
import -window "$window" "$root/docs/screenshot-conversations.png"
# Small: the window's few colours in a palette.
for shot in messages conversations; do
    convert "$root/docs/screenshot-$shot.png" +dither -colors 64 "PNG8:$root/docs/screenshot-$shot.png"
done
