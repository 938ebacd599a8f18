#!/usr/bin/env bash
# Writes the template of varnok-cli's texts, every text its sources mark (Tr, TrIn, TrLater,
# TrPlural and the forms given to Counted), to the file $1. The build's target varnok_cli_template and the
# catalogue test both make it here, so that they mark texts alike.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=Tr --keyword=TrLater \
    --keyword=TrIn:1c,2 --keyword=TrPlural:1,2 --keyword=Counted:2,3 --package-name=varnok-cli --sort-by-file \
    -o "$1" cli/*.cpp cli/*.h
# xgettext leaves the character set for the translator to name; the texts are UTF-8.
sed -i 's/charset=CHARSET/charset=UTF-8/' "$1"
