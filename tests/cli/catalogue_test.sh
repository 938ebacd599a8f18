#!/usr/bin/env bash
# The Russian catalogue matches the sources: every text they mark has its Russian translation
# (none left untranslated or fuzzy) that fills in the same %1, %2 as the English, and every text
# it translates is one the sources still mark.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/po/make_template.sh" "$work/varnok-cli.pot"
catalogue=$root/po/ru.po
status=0
msgcmp "$catalogue" "$work/varnok-cli.pot" || {
    echo "catalogue: po/ru.po lacks the translations above" >&2
    status=1
}
msgmerge --quiet --no-fuzzy-matching -o "$work/merged.po" "$catalogue" "$work/varnok-cli.pot"
unused=$(msgattrib --only-obsolete "$work/merged.po")
if [[ -n $unused ]]; then
    echo "catalogue: po/ru.po translates texts the sources no longer mark:" >&2
    echo "$unused" >&2
    status=1
fi
fuzzy=$(msgattrib --only-fuzzy "$catalogue")
if [[ -n $fuzzy ]]; then
    echo "catalogue: po/ru.po has fuzzy translations:" >&2
    echo "$fuzzy" >&2
    status=1
fi
# Each translation fills in the same %1, %2 as its English: one that lost or gained one would
# drop a path from its note or show "%3".
placeholders='grep -o "%[1-9]" | sort -u | tr -d "\n"'
mismatched=$(msgexec -i "$catalogue" sh -c '
    [ -z "$MSGEXEC_MSGID" ] && exit 0
    translated=$('"$placeholders"')
    english=$(printf "%s" "$MSGEXEC_MSGID" | '"$placeholders"')
    [ "$translated" = "$english" ] || printf "%s\n" "$MSGEXEC_MSGID"')
if [[ -n $mismatched ]]; then
    echo "catalogue: these translations do not fill in the English's %1, %2:" >&2
    echo "$mismatched" >&2
    status=1
fi
exit $status
