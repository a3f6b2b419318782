#!/usr/bin/env bash
# Writes the page's release zip from a web build tree, with the Windows zip's writer
# (packaging/windows/make_zip.py: fixed times, entries in the order given, Windows line
# ends in the .txt files):
#   wortsuche.html            the page, the program inside
#   README.txt                what it is and how to open it
#   LICENSE.txt               the project's licence
#   THIRD_PARTY_NOTICES.txt   the notices, the page's components among them
#
#   scripts/web-zip.sh WEB_BUILD_DIR VERSION EPOCH
# writes WEB_BUILD_DIR/package/wortsuche-VERSION-web.zip and prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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

cat >"$work/README.txt" <<README
wortsuche $version for the browser
$(printf '%*s' "$((${#version} + 26))" '' | tr ' ' '=')

"Wortsuche im String" is a small tool with one window, here as a web page. Type a
string into the top field, and the field "String Zeichen:" shows its length at once,
counted in bytes of its UTF-8 form (so "ä" counts 2 and "€" counts 3). Type a word
into "Wortsuche:" and press "Wort an Pos X finden!": the bottom field shows the
1-based byte position of the word's first occurrence in the string, or 0 when it
does not occur. The search is exact: case matters, blanks count, and a word is also
found inside a longer one.

Opening it
----------
wortsuche.html is the whole program: the page, with the program inside it as
WebAssembly, in one file. Open it by a double click, or drag it into a browser
window. It needs nothing installed and no web server, and it works offline: it
loads nothing from the network, reads no files and keeps no settings. Copy it
anywhere (a folder, a USB stick).

It runs in current desktop browsers with JavaScript on: Chrome, Chromium and Edge
91 or later, Firefox 98 or later, Safari 16.4 or later (the program uses
WebAssembly's SIMD instructions, and its error prompt the dialog element, which
these versions have). It is tested with Chromium.

The page is the window: the browser places it, and closing the tab ends it. The
field's context menu is the browser's own.

Licences
--------
wortsuche is free software under the MIT licence, in LICENSE.txt. The page also
contains Emscripten's JavaScript runtime and, compiled into the program, code of
Emscripten's C and C++ libraries (libc++, libc++abi, its musl-based C library,
compiler-rt, dlmalloc) and of a JSON reader; their notices are in
THIRD_PARTY_NOTICES.txt.
README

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
