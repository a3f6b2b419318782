#!/usr/bin/env bash
# Prints the figures of the Linux program with big texts against the bare Qt window: the
# keystroke at 10 characters, 1, 4 and 16 MiB of ASCII, mixed and random text, the 16 MiB
# paste, the peak memory and the close after it, the idle CPU with the caret blinking,
# callgrind's instruction counts of a keystroke, and screenshots of our window at 16 MiB
# with the End key pressed (into LINUX_BUILD_DIR/figures/). Builds nothing; passes or fails
# nothing. The callgrind part needs valgrind (`apt-get install valgrind`; no test needs it,
# so scripts/lib/deps.sh does not list it); without it, that part is left out.
#
#   scripts/figures-linux-texts.sh LINUX_BUILD_DIR [--runs N] [--keys K] [--cap-s S] ...
#
# The programs: LINUX_BUILD_DIR/app/wortsuche and LINUX_BUILD_DIR/e2e/linux/bare_qt_window.
# Runs on an Xvfb of its own with no window manager (the first display number tried is
# WORTSUCHE_XVFB_FIRST, 90 by default); the other options go to bench/linux_text_figures.py
# (--help lists them). The exit code is 0 when every run completed, whatever the figures say.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 LINUX_BUILD_DIR [--runs N] [--keys K] [--cap-s S] [--parts ...]" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
linux="$(cd "$1" && pwd)"
shift

app="$linux/app/wortsuche"
bare="$linux/e2e/linux/bare_qt_window"
for f in "$app" "$bare"; do
    if [ ! -f "$f" ]; then
        echo "figures-linux-texts: missing $f (build the linux preset first)" >&2
        exit 2
    fi
done
parts=(--parts "keys,callgrind,screenshot")
if ! command -v valgrind >/dev/null || ! command -v callgrind_control >/dev/null; then
    echo "figures-linux-texts: no valgrind, so no instruction counts" >&2
    parts=(--parts "keys,screenshot")
fi
out="$linux/figures"
mkdir -p "$out"
# Debian's Python: python3-xlib and python3-gi are among its packages.
python=/usr/bin/python3

. "$here/lib/xvfb.sh"

trap wortsuche_xvfb_stop EXIT
wortsuche_xvfb_start 1920x1080 || exit 2
echo "figures-linux-texts: display $DISPLAY" >&2

# Options given later win, so --parts on the command line replaces the default.
timeout 14400 "$python" "$here/../bench/linux_text_figures.py" --app "$app" --bare "$bare" \
    --out "$out" "${parts[@]}" "$@"
