#!/usr/bin/env bash
# Makes the Debian package from a finished build and checks it as a user meets it: unpacked into
# a temporary root, varnok-cli runs from there and shows a sample; the package holds the viewer,
# its desktop entry, the MIME type, the copyright and changelog, the manual pages in English and
# Russian (which render without a warning, and which man -L ru finds), varnok-cli's Russian texts
# (which it finds from where it is unpacked), the shell completion and the AppStream metadata,
# and depends on Qt and the fonts. Debian's checker (lintian) and
# AppStream's must find nothing to report.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/*.deb)
if [[ ${#debs[@]} -ne 1 ]]; then
    echo "expected one package, found: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

fail() {
    echo "package check: $*" >&2
    exit 1
}

dpkg-deb -x "$deb" "$work/root"
cli=$work/root/usr/bin/varnok-cli
version=$("$cli" --version)
[[ $version == "varnok-cli "* ]] || fail "varnok-cli --version said '$version'"
shown=$("$cli" show "$root/samples/sms-russian.sms")
expected=$("$build/cli/varnok-cli" show "$root/samples/sms-russian.sms")
[[ -n $shown && $shown == "$expected" ]] || fail "the packaged varnok-cli shows the sample otherwise"

# varnok-cli finds its Russian texts beside it, wherever the package is unpacked, and speaks
# English in the C locale.
said=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 "$cli" bogus 2>&1 || true)
[[ $said == *"неизвестная команда 'bogus'"* ]] || fail "varnok-cli in Russian said '$said'"
said=$(LC_ALL=C "$cli" bogus 2>&1 || true)
[[ $said == *"unknown command 'bogus'"* ]] || fail "varnok-cli in English said '$said'"

metainfo=org.example.varnok.metainfo.xml
contents=$(dpkg-deb -c "$deb" | awk '$1 ~ /^l/ {print $(NF-2); next} {print $NF}')
for file in ./usr/bin/varnok ./usr/bin/varnok-cli ./usr/share/applications/varnok.desktop \
    ./usr/share/mime/packages/varnok.xml \
    ./usr/share/icons/hicolor/48x48/apps/varnok.xpm \
    ./usr/share/icons/hicolor/48x48/mimetypes/application-x-p2k-message-backup.xpm \
    ./usr/share/doc/varnok/copyright ./usr/share/doc/varnok/changelog.gz \
    ./usr/share/man/man1/varnok.1.gz ./usr/share/man/man1/varnok-cli.1.gz \
    ./usr/share/man/ru/man1/varnok.1.gz ./usr/share/man/ru/man1/varnok-cli.1.gz \
    ./usr/share/bash-completion/completions/varnok-cli ./usr/share/bash-completion/completions/varnok \
    ./usr/share/zsh/vendor-completions/_varnok-cli \
    ./usr/share/fish/vendor_completions.d/varnok-cli.fish \
    ./usr/share/fish/vendor_completions.d/varnok.fish \
    ./usr/share/locale/ru/LC_MESSAGES/varnok-cli.mo \
    ./usr/share/metainfo/$metainfo; do
    grep -qxF "$file" <<<"$contents" || fail "$file is missing"
done
grep -q '^Exec=varnok %f$' "$work/root/usr/share/applications/varnok.desktop" ||
    fail "the desktop entry does not take a file"
# A Russian desktop names and describes it in Russian, as an English one in English.
for key in 'GenericName\[ru\]' 'Comment\[ru\]'; do
    grep -q "^$key=" "$work/root/usr/share/applications/varnok.desktop" ||
        fail "the desktop entry has no ${key//\\/}"
done
for element in summary p li; do
    grep -q "<$element xml:lang=\"ru\">" "$work/root/usr/share/metainfo/$metainfo" ||
        fail "the metainfo has no Russian <$element>"
done

# The MIME database a file manager reads, built from the package's file alone, knows *.sms.
update-mime-database "$work/root/usr/share/mime" >/dev/null 2>&1 || fail "update-mime-database failed"
grep -q ':application/x-p2k-message-backup:\*\.sms:cs' "$work/root/usr/share/mime/globs2" ||
    fail "the MIME type does not claim *.sms"

# Beside the system's own types, as on a standard desktop: a backup file is Varnok's type (the
# system's database also gives "*.sms" to game ROMs), and Varnok is its default application.
mkdir -p "$work/desktop/mime/packages" "$work/desktop/applications"
cp /usr/share/mime/packages/*.xml "$work/root/usr/share/mime/packages/varnok.xml" \
    "$work/desktop/mime/packages/"
update-mime-database "$work/desktop/mime" >/dev/null 2>&1 ||
    fail "update-mime-database failed on the system's database with Varnok's type"
cp "$work/root/usr/share/applications/varnok.desktop" "$work/desktop/applications/"
cp "$root/samples/sms-russian.sms" "$work/message.sms"
filetype=$(XDG_DATA_DIRS="$work/desktop" XDG_DATA_HOME="$work/home" \
    xdg-mime query filetype "$work/message.sms")
[[ $filetype == application/x-p2k-message-backup ]] ||
    fail "beside the system's types a backup file is typed '$filetype'"
default=$(XDG_DATA_DIRS="$work/desktop" XDG_DATA_HOME="$work/home" \
    xdg-mime query default application/x-p2k-message-backup)
[[ $default == varnok.desktop ]] || fail "the default application for backup files is '$default'"

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6dbus6 qt6-qpa-plugins fonts-liberation tzdata; do
    [[ $depends == *"$package"* ]] || fail "Depends lacks $package: $depends"
done
echo "depends: $depends"

# bash-completion finds the viewer's completion under its name, as the link to varnok-cli's.
[[ $(readlink "$work/root/usr/share/bash-completion/completions/varnok") == varnok-cli ]] ||
    fail "the viewer's bash completion is not a link to varnok-cli's"

# The manual pages as man shows them: every warning of groff is a fault.
for page in "$work"/root/usr/share/man/man1/*.1.gz "$work"/root/usr/share/man/ru/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings=all -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man warns on $page: $warnings"
done
# man -L ru finds the Russian pages where the package puts them, and the English ones without;
# the Russian page names every option the English one does.
for program in varnok varnok-cli; do
    # MANPATH, not --manpath, which man searches without its language folders.
    russian=$(MANPATH="$work/root/usr/share/man" MANWIDTH=80 man -L ru -E UTF-8 "$program" 2>&1)
    [[ $russian == *"ОПИСАНИЕ"* ]] || fail "man -L ru $program shows no Russian page: $russian"
    english=$(MANPATH="$work/root/usr/share/man" MANWIDTH=80 man -L en -E UTF-8 "$program" 2>&1)
    [[ $english == *"DESCRIPTION"* ]] || fail "man -L en $program shows no English page"
    options() { zcat "$1" | grep -o '\\fB-[-a-z]*' | sort -u; }
    missing=$(comm -23 <(options "$work/root/usr/share/man/man1/$program.1.gz") \
        <(options "$work/root/usr/share/man/ru/man1/$program.1.gz"))
    [[ -z $missing ]] || fail "the Russian page of $program lacks the options: $missing"
done

# The changelog's newest entry and the newest release that software centres list are this
# package's version.
version=$(dpkg-deb -f "$deb" Version)
zcat "$work/root/usr/share/doc/varnok/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[[ $changelog_version == "$version" ]] ||
    fail "the changelog's newest entry is $changelog_version, the package $version"
release=$(grep -m1 -o '<release version="[^"]*"' "$work/root/usr/share/metainfo/$metainfo")
[[ $release == "<release version=\"$version\"" ]] ||
    fail "the metainfo's newest release is '$release', the package $version"

# AppStream's checks of the metainfo alone and beside the desktop entry: nothing to report, not
# even a pedantic note.
appstream_check() {
    local findings
    if ! findings=$(appstreamcli "$@" 2>&1) || grep -q '^ *[EWIP]: ' <<<"$findings"; then
        fail "appstreamcli $*: $findings"
    fi
}
appstream_check validate --no-net --pedantic "$work/root/usr/share/metainfo/$metainfo"
appstream_check validate-tree --no-net --pedantic "$work/root"

# Debian's checker: no error and no warning.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports the findings above"; }
echo "lintian and appstreamcli: nothing to report"
