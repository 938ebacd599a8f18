#!/usr/bin/env bash
# Runs a command as an unprivileged user, so that file permissions bind it: as root, through
# setpriv as "nobody"; as anyone else, as it stands.
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then
    exec "$@"
fi
exec setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all \
    env HOME=/tmp XDG_RUNTIME_DIR= "$@"
