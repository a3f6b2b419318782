#!/usr/bin/env bash
# Writes the page's release zip from a web build tree, with the Windows zip's writer
# (packaging/windows/make_zip.py: fixed times, entries in the order given, Windows line
# ends in the .txt files):
#   wortsuche.html            the page, the program inside
#   README.txt                what it is and how to open it (packaging/web/README.txt), and
#                             the engines it is tested in (scripts/lib/web-engines.sh)
#   LICENSE.txt               the project's licence
#   THIRD_PARTY_NOTICES.txt   the notices, the page's components among them
#
#   scripts/lib/web-zip.sh WEB_BUILD_DIR VERSION EPOCH
# writes WEB_BUILD_DIR/package/wortsuche-VERSION-web.zip and prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -ne 3 ] || [ ! -f "$1/app/wortsuche.html" ] || [ -z "$2" ] ||
    ! [[ $3 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 WEB_BUILD_DIR VERSION EPOCH (after building the page in WEB_BUILD_DIR)" >&2
    exit 2
fi
build=$(realpath "$1")
version=$2
epoch=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The engines the page is tested in, with the versions installed here.
engines=$(bash "$root/scripts/lib/web-engines.sh")
sed -e "s/@WORTSUCHE_VERSION@/$version/" -e "s|@WORTSUCHE_TESTED_ENGINES@|$engines|" \
    "$root/packaging/web/README.txt" >"$work/README.txt"

python=python3
if [ -x /usr/bin/python3 ]; then
    python=/usr/bin/python3
fi
zip="$build/package/wortsuche-$version-web.zip"
mkdir -p "$build/package"
rm -f "$zip"
"$python" "$root/packaging/windows/make_zip.py" "$zip" "$epoch" \
    "wortsuche.html=$build/app/wortsuche.html" "README.txt=$work/README.txt" \
    "LICENSE.txt=$root/LICENSE" "THIRD_PARTY_NOTICES.txt=$root/THIRD_PARTY_NOTICES.txt"
echo "$zip"
