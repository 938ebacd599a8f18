#!/usr/bin/env bash
# Makes the Debian package from a finished build and checks it as a user meets it: unpacked into
# a temporary root, varnok-cli runs from there and shows a sample; the package holds the viewer,
# its desktop entry, the MIME type and the copyright, and depends on Qt and the fonts.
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

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/varnok ./usr/bin/varnok-cli ./usr/share/applications/varnok.desktop \
    ./usr/share/mime/packages/varnok.xml \
    ./usr/share/icons/hicolor/48x48/apps/varnok.xpm \
    ./usr/share/icons/hicolor/48x48/mimetypes/application-x-p2k-message-backup.xpm \
    ./usr/share/doc/varnok/copyright; do
    grep -qxF "$file" <<<"$contents" || fail "$file is missing"
done
grep -q '^Exec=varnok %f$' "$work/root/usr/share/applications/varnok.desktop" ||
    fail "the desktop entry does not take a file"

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
for package in libqt6widgets6 libqt6dbus6 qt6-qpa-plugins fonts-liberation; do
    [[ $depends == *"$package"* ]] || fail "Depends lacks $package: $depends"
done
echo "depends: $depends"
