#!/usr/bin/env bash
# The Linux build started and closed politely many times in a row, on X11 and on Wayland.
# Builds nothing.
#
#   scripts/closes-linux.sh BUILD_DIR [COUNT]   (COUNT: 100 by default)
#
# Each start waits for the window and closes it as a user would: on X11 the close request a
# window manager sends (WM_DELETE_WINDOW), on Wayland a click on the close button of the
# title bar that Qt draws (under a weston of its own). The program must end with exit code
# 0 within 2 s each time; one that does not hangs, is killed and counted. It prints the
# closes, hangs and exit codes of each session; the exit code is 1 if any close hung or
# ended with another code. The programs' own output goes to BUILD/closes-linux-app.log.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_DIR [COUNT]" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
count="${2:-100}"
app="$(realpath -m "${WORTSUCHE_E2E_APP:-$build/app/wortsuche}")"
applog="$build/closes-linux-app.log"
if [ ! -x "$app" ]; then
    echo "closes-linux: missing $app (build the linux preset first)" >&2
    exit 2
fi

. "$here/lib/xvfb.sh"
. "$here/lib/weston-env.sh"
. "$here/lib/linux-session.sh"

runtime="$(mktemp -d)"
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    wortsuche_weston_stop
    wortsuche_xvfb_stop
    rm -rf "$runtime"
}
trap cleanup EXIT
: >"$applog"
export XDG_RUNTIME_DIR="$runtime"
wortsuche_desktop debian "$runtime/desktop"

status=0
wortsuche_xvfb_start 1920x1080 || exit 2
wortsuche_in_session 300 "$applog" "$WORTSUCHE_PYTHON" "$WORTSUCHE_DRIVER" --app "$app" \
    --log "$applog" --closes "$count" || status=1
wortsuche_xvfb_stop

wortsuche_xvfb_start 1920x1080 || exit 2
wortsuche_weston_start 1 || exit 2
wortsuche_in_session 600 "$applog" "$WORTSUCHE_PYTHON" "$WORTSUCHE_DRIVER" --session wayland \
    --app "$app" --log "$applog" --closes "$count" || status=1
wortsuche_weston_stop
wortsuche_xvfb_stop
exit "$status"
