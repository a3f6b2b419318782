#!/usr/bin/env bash
# Prints the figures of the Linux program against the bare Qt window and the Windows program
# under Wine: start-up, peak memory, the keystroke with 1 MiB in the string field, and the
# start-up without and with a D-Bus session. Builds nothing; passes or fails nothing.
#
#   scripts/figures-linux.sh LINUX_BUILD_DIR WIN64_BUILD_DIR [--runs N] [--keys K] [--verbose]
#
# The programs: LINUX_BUILD_DIR/app/wortsuche, LINUX_BUILD_DIR/e2e/linux/bare_qt_window and
# WIN64_BUILD_DIR/app/wortsuche.exe. Runs on an Xvfb of its own with no window manager and a
# fresh persistent wineserver of the prefix (WORTSUCHE_WINEPREFIX); one run at a time per
# prefix. What the Wine set-up says goes to LINUX_BUILD_DIR/figures-wine.log. The exit code is 0 when
# every run completed, whatever the figures say.
set -euo pipefail

usage() {
    echo "usage: $0 LINUX_BUILD_DIR WIN64_BUILD_DIR [--runs N] [--keys K] [--verbose]" >&2
    exit 2
}
if [ $# -lt 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
    usage
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
linux="$(cd "$1" && pwd)"
win64="$(cd "$2" && pwd)"
shift 2

app="$linux/app/wortsuche"
bare="$linux/e2e/linux/bare_qt_window"
exe="$win64/app/wortsuche.exe"
for f in "$app" "$bare" "$exe"; do
    if [ ! -f "$f" ]; then
        echo "figures-linux: missing $f (build the linux and win64 presets first)" >&2
        exit 2
    fi
done
winelog="$linux/figures-wine.log"
# Debian's Python: python3-xlib is one of its packages.
python=/usr/bin/python3

. "$here/lib/xvfb.sh"
. "$here/lib/wine-env.sh"

cleanup() {
    wortsuche_wine_stop
    wortsuche_xvfb_stop
}
trap cleanup EXIT

: >"$winelog"
# A fresh wineserver (and with it Wine's desktop process) on a fresh X display.
wortsuche_wine_prefix >>"$winelog" 2>&1 || { echo "figures-linux: Wine prefix failed" >&2; exit 2; }
wortsuche_wine_stop
wortsuche_xvfb_start 1920x1080 || exit 2
wortsuche_wine_prefix >>"$winelog" 2>&1 || { echo "figures-linux: Wine prefix failed" >&2; exit 2; }
echo "figures-linux: display $DISPLAY, prefix $WINEPREFIX" >&2

timeout 3600 "$python" "$here/../bench/linux_figures.py" --app "$app" --bare "$bare" \
    --exe "$exe" "$@"
