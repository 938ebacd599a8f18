#!/usr/bin/env bash
# Installs the Debian packages that are not installed yet: with --programs those of
# scripts/packages-run.txt alone, what varnok and varnok-cli need to be built and run
# (scripts/run.sh); without it those and the tests' of scripts/packages.txt besides (the test
# command).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
case ${1-} in
    --programs)
        lists=("$here/packages-run.txt")
        # What the programs need of the packages that theirs only recommend is in their list; the
        # rest (a GTK theme for Qt, the headers of Qt's OpenGL module...) would only slow the first
        # run. The tests' tools keep theirs: they are checked with them.
        install_options=(--no-install-recommends)
        ;;
    "")
        lists=("$here/packages-run.txt" "$here/packages.txt")
        install_options=()
        ;;
    *)
        echo "usage: $0 [--programs]" >&2
        exit 2
        ;;
esac
mapfile -t wanted < <(cat "${lists[@]}" | grep -v -e '^#' -e '^[[:space:]]*$' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${install_options[@]}" "${missing[@]}"
