#!/usr/bin/env bash
# Renders the fixture conversation page in headless Chromium, at a phone's width and a desktop's,
# and checks that each screenshot shows something: not one colour all over. Exits 77, which CTest
# counts as skipped, when Chromium is not installed (scripts/test.sh installs it).
set -euo pipefail
varnok_cli=$1
python=${2:-python3}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if ! command -v chromium >/dev/null; then
    echo "SKIPPED: chromium is not installed; scripts/install-deps.sh installs it"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

page=$("$python" "$here/conversation_page.py" "$varnok_cli" "$work")
for size in 412,915 1280,900; do
    shot="$work/page-${size/,/x}.png"
    # A profile of its own, no network and no background services: the page must stand alone.
    # /dev/shm of a container is often too small for it: shared memory goes to /tmp instead.
    timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --disable-dev-shm-usage \
        --user-data-dir="$(mktemp -d -p "$work")" --window-size="$size" \
        --screenshot="$shot" "file://$page" >"$work/chromium.log" 2>&1 || {
        cat "$work/chromium.log"
        exit 1
    }
    deviation=$(convert "$shot" -format '%[fx:standard_deviation]' info:)
    echo "screenshot $size: standard deviation $deviation"
    if ! awk -v d="$deviation" 'BEGIN { exit !(d > 0.02) }'; then
        echo "FAIL: the screenshot at $size is blank"
        exit 1
    fi
done
