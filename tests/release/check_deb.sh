#!/usr/bin/env bash
# Checks the Debian package like a distribution does: lintian with no error and no
# warning, the version in its name and control file, dependencies that dpkg-shlibdeps
# computed, and the files a desktop needs, each checked by its own validator.
#
#   tests/release/check_deb.sh PATH/TO/wortsuche_<version>_amd64.deb VERSION
set -euo pipefail
deb=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/checks.sh"

check "the file is named wortsuche_${version}_amd64.deb" \
    test "$(basename "$deb")" = "wortsuche_${version}_amd64.deb"
check "Version: $version" test "$(dpkg-deb -f "$deb" Version)" = "$version"
check "Architecture: amd64" test "$(dpkg-deb -f "$deb" Architecture)" = amd64
# Computed, so they name the libraries the program links: Qt's widgets and the C library.
depends=$(dpkg-deb -f "$deb" Depends)
echo "      Depends: $depends"
check "Depends names libqt6widgets6 with a version" \
    grep -qE '(^|, )libqt6widgets6 \(>= [0-9.]+\)' <<<"$depends"
check "Depends names libc6 with a version" grep -qE '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends"
check "Depends names Qt's Wayland platform plugin" grep -qE '(^|, )qt6-wayland(,|$| )' <<<"$depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "      Recommends: $recommends"
check "Recommends names Qt's translations" grep -qE '(^|, )qt6-translations-l10n(,|$| )' \
    <<<"$recommends"

echo "== lintian"
if lintian --fail-on error,warning --display-level '>=info' "$deb" >"$work/lintian" 2>&1; then
    echo "ok:   lintian: no error, no warning"
else
    echo "FAIL: lintian"
    failures=$((failures + 1))
fi
sed 's/^/      /' "$work/lintian"

dpkg-deb -x "$deb" "$work/root"
share="$work/root/usr/share"
check "appstreamcli validates the metainfo" \
    appstreamcli validate --no-net --pedantic "$share/metainfo/de.wortsuche.wortsuche.metainfo.xml"
check "desktop-file-validate passes the menu entry" \
    desktop-file-validate "$share/applications/de.wortsuche.wortsuche.desktop"
check "the metainfo's release is $version" \
    grep -qF "<release version=\"$version\"" "$share/metainfo/de.wortsuche.wortsuche.metainfo.xml"
for size in 16 32 48 64 128 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/wortsuche.png"
    # The PNG header's own width and height (IHDR), not the folder's name.
    check "icon ${size}x${size} is a PNG of ${size}x${size} px" test "$(
        od -An -tu1 -j16 -N8 "$png" 2>/dev/null |
            awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'
    )" = "${size}x${size}"
done
check "the man page renders" bash -c "man -l '$share/man/man1/wortsuche.1.gz' 2>&1 | grep -q 'wortsuche - count the UTF-8 bytes'"
check "the copyright file is machine-readable (DEP-5)" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$share/doc/wortsuche/copyright"
check "the third-party notices are in the package" test -s "$share/doc/wortsuche/THIRD_PARTY_NOTICES.gz"

checks_done check_deb
