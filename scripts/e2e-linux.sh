#!/usr/bin/env bash
# Runs the end-to-end suite of the Linux build on its real window, as an X11 client and then
# as a Wayland client. Builds nothing.
#
#   scripts/e2e-linux.sh BUILD_DIR [driver options...]   suites + screenshot, exit code of the suites
#
# The program under test is BUILD/app/wortsuche (WORTSUCHE_E2E_APP overrides it), its build
# without the form description BUILD/app/wortsuche_noform (WORTSUCHE_E2E_NOFORM); driver
# options are passed on to both suites, e.g. --filter search/ or --list.
#
# Each run has its own Xvfb (no window manager), its own D-Bus session and on it the
# accessibility bus, so that the driver reads the widgets through AT-SPI. The Wayland suite
# runs the program under a weston of its own inside its Xvfb (scripts/lib/weston-env.sh), where
# the driver's XTest input reaches it. Every run has Debian's default font, DejaVu Sans. The
# screenshot of the window with a finished search is BUILD/screenshot-linux.png; the
# programs' own output goes to BUILD/e2e-linux-app.log. The closing line sums all runs.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_DIR [driver options...]" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
shift

driver="$here/../e2e/linux/driver.py"
app="$(realpath -m "${WORTSUCHE_E2E_APP:-$build/app/wortsuche}")"
noform="$(realpath -m "${WORTSUCHE_E2E_NOFORM:-$build/app/wortsuche_noform}")"
applog="$build/e2e-linux-app.log"
# Debian's Python: the AT-SPI and X11 bindings are its packages.
python=/usr/bin/python3

case " $* " in
*" --list "*)
    "$python" "$driver" "$@"
    "$python" "$driver" --session wayland "$@" | sed 's/^/[wayland] /'
    exit 0
    ;;
esac

if [ ! -x "$app" ]; then
    echo "e2e-linux: missing $app (build the linux preset first)" >&2
    exit 2
fi

# What the run needs, with the Debian package that brings it.
missing=()
for need in Xvfb:xvfb xclip:xclip import:imagemagick dbus-run-session:dbus-daemon \
    dbus-send:dbus-bin /usr/libexec/at-spi-bus-launcher:at-spi2-core "$python":python3 \
    weston:weston weston-debug:weston xkbcomp:x11-xkb-utils; do
    command -v "${need%%:*}" >/dev/null 2>&1 || missing+=("${need##*:}")
done
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
    2>/dev/null || missing+=(python3-pyatspi)
"$python" -c 'import Xlib.ext.xtest' 2>/dev/null || missing+=(python3-xlib)
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] ||
    missing+=(qt6-wayland)
if [ "${#missing[@]}" -gt 0 ]; then
    echo "e2e-linux: missing Debian packages: ${missing[*]}" >&2
    exit 2
fi

. "$here/lib/xvfb.sh"
. "$here/lib/weston-env.sh"
. "$here/lib/linux-session.sh"

in_session() {
    local limit="$1"
    shift
    wortsuche_in_session "$limit" "$applog" "$@"
}

runtime="$(mktemp -d)"
log="$(mktemp)"
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    wortsuche_weston_stop
    wortsuche_xvfb_stop
    rm -rf "$runtime" "$log"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$runtime"
: >"$applog"
wortsuche_desktop debian "$runtime/desktop"
font="$WORTSUCHE_DESKTOP_FONT"

# 1. Placement on a screen smaller than the window's place: the window lies partly off
#    screen and must still be where it belongs.
wortsuche_xvfb_start 800x600 || exit 2
echo "e2e-linux: placement on an 800x600 screen (display $DISPLAY)" >&2
set +e
in_session 120 "$python" "$driver" --app "$app" --noform "$noform" --log "$applog" \
    --filter placement/ | sed 's/^/[800x600] /' | tee -a "$log"
small_rc=${PIPESTATUS[0]}
set -e
wortsuche_xvfb_stop

wortsuche_xvfb_start 1920x1080 || exit 2

# 2. Placement under a window manager: the frame's corner is where the window belongs.
if command -v openbox >/dev/null 2>&1; then
    echo "e2e-linux: placement under a window manager (display $DISPLAY)" >&2
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    set +e
    in_session 120 "$python" "$driver" --app "$app" --log "$applog" --window-manager \
        --filter placement/window | sed 's/^/[openbox] /' | tee -a "$log"
    wm_rc=${PIPESTATUS[0]}
    set -e
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
    if [ "$small_rc" -eq 0 ]; then
        small_rc=$wm_rc
    fi
else
    echo "e2e-linux: openbox is missing: no placement run under a window manager" >&2
    small_rc=2
fi
echo "e2e-linux: display $DISPLAY" >&2

# 3. The screenshot: the window with a finished search.
rm -f "$build/screenshot-linux.png"
if in_session 120 "$python" "$driver" --app "$app" --log "$applog" \
    --screenshot "$build/screenshot-linux.png" >&2; then
    echo "e2e-linux: screenshot $build/screenshot-linux.png" >&2
else
    echo "e2e-linux: the screenshot run failed" >&2
fi

# 4. The suite.
set +e
in_session 900 "$python" "$driver" --app "$app" --noform "$noform" --log "$applog" \
    --expect-font "$font" "$@" | tee -a "$log"
rc=${PIPESTATUS[0]}
set -e
wortsuche_xvfb_stop

# 5. The suite on Wayland: the program as a client of a weston of its own, in an Xvfb that
#    keeps the keymap the driver prepares until weston has taken it.
wortsuche_xvfb_start 1920x1080 -noreset || exit 2
wortsuche_wayland_start 1 "$runtime" || exit 2
echo "e2e-linux: Wayland suite (weston $WAYLAND_DISPLAY on display $DISPLAY)" >&2
set +e
in_session 1200 "$python" "$driver" --session wayland --app "$app" --noform "$noform" \
    --log "$applog" --expect-font "$font" "$@" | sed 's/^/[wayland] /' | tee -a "$log"
wayland_rc=${PIPESTATUS[0]}
set -e
wortsuche_weston_stop
wortsuche_xvfb_stop
export XDG_RUNTIME_DIR="$runtime"

if [ "$rc" -eq 0 ]; then
    rc=$wayland_rc
fi
if [ "$small_rc" -ne 0 ] && [ "$rc" -eq 0 ]; then
    rc=$small_rc
fi
# All runs together, as the closing line.
wortsuche_results_line total "$log"
exit "$rc"
