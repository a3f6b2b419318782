#!/usr/bin/env bash
# A screenshot of the line field gallery (e2e/linux/field_gallery: our line field above a
# QLineEdit, for German, emoji, a combining mark, Hebrew, Arabic and a line of both
# directions) on its own Xvfb, with the fonts a fresh system of the desktop has.
#
#   scripts/field-gallery-linux.sh BUILD_DIR [OUT.png] [debian|gnome|kde|all]
#
# debian, gnome, kde: the fonts of a fresh system with that desktop (scripts/lib/linux-session.sh);
# all: every font of this machine, where emoji and other scripts come from fallback fonts
# taller than the field's own.
# BUILD_DIR is a linux preset build (cmake --build --preset linux --target field_gallery).
# Writes OUT.png (default BUILD_DIR/field-gallery-DESKTOP.png) with the focus in our field of
# the first pair, and OUT-qlineedit.png with it in that pair's QLineEdit; the gallery's own
# output goes to BUILD_DIR/field-gallery.log.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_DIR [OUT.png] [debian|gnome|kde|all]" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
desktop="${3:-debian}"
out="$(realpath -m "${2:-$build/field-gallery-$desktop.png}")"
gallery="$build/e2e/linux/field_gallery"
applog="$build/field-gallery.log"
if [ ! -x "$gallery" ]; then
    echo "field-gallery-linux: missing $gallery (build the linux preset's field_gallery first)" >&2
    exit 2
fi

. "$here/lib/xvfb.sh"
. "$here/lib/linux-session.sh"

runtime="$(mktemp -d)"
gallery_pid=""
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    if [ -n "$gallery_pid" ]; then
        kill "$gallery_pid" 2>/dev/null || true
        wait "$gallery_pid" 2>/dev/null || true
    fi
    wortsuche_xvfb_stop
    rm -rf "$runtime"
}
trap cleanup EXIT

if [ "$desktop" != all ]; then
    wortsuche_desktop "$desktop" "$runtime"
fi
wortsuche_xvfb_start 1024x600
: >"$applog"

# shoot OUT [GALLERY OPTION...]: starts the gallery, waits (bounded) for its window to be
# mapped and a moment for its first paint, takes the screen, ends the gallery.
shoot() {
    local file="$1"
    shift
    QT_QPA_PLATFORM=xcb "$gallery" "$@" >>"$applog" 2>&1 &
    gallery_pid=$!
    local shown=no _
    for _ in $(seq 1 100); do
        if ! kill -0 "$gallery_pid" 2>/dev/null; then
            echo "field-gallery-linux: the gallery ended early; see $applog" >&2
            return 1
        fi
        if timeout 5 xwininfo -root -tree 2>/dev/null | grep -q '"Line field gallery"'; then
            shown=yes
            break
        fi
        sleep 0.1
    done
    if [ "$shown" != yes ]; then
        echo "field-gallery-linux: no gallery window came up; see $applog" >&2
        return 1
    fi
    sleep 1
    timeout 30 import -window root "$file"
    kill "$gallery_pid" 2>/dev/null || true
    wait "$gallery_pid" 2>/dev/null || true
    gallery_pid=""
    echo "field-gallery-linux: $file ($desktop fonts)"
}

shoot "$out"
shoot "${out%.png}-qlineedit.png" --focus-qlineedit
