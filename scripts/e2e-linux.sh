#!/usr/bin/env bash
# Runs the end-to-end suite of the Linux build on its real window. Builds nothing.
#
#   scripts/e2e-linux.sh BUILD_DIR [driver options...]   suite + screenshot, exit code of the suite
#
# The program under test is BUILD/app/wortsuche (WORTSUCHE_E2E_APP overrides it), its build
# without the form description BUILD/app/wortsuche_noform (WORTSUCHE_E2E_NOFORM); driver
# options are passed on, e.g. --filter search/ or --list.
#
# Each run has its own Xvfb (no window manager), its own D-Bus session and on it the
# accessibility bus, so that the driver reads the widgets through AT-SPI. The screenshot of
# the window with a finished search is BUILD/screenshot-linux.png; the programs' own output
# goes to BUILD/e2e-linux-app.log.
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
    exec "$python" "$driver" "$@"
    ;;
esac

if [ ! -x "$app" ]; then
    echo "e2e-linux: missing $app (build the linux preset first)" >&2
    exit 2
fi

# What the run needs, with the Debian package that brings it.
missing=()
for need in Xvfb:xvfb xclip:xclip import:imagemagick dbus-run-session:dbus-daemon \
    dbus-send:dbus-bin /usr/libexec/at-spi-bus-launcher:at-spi2-core "$python":python3; do
    command -v "${need%%:*}" >/dev/null 2>&1 || missing+=("${need##*:}")
done
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' \
    2>/dev/null || missing+=(python3-pyatspi)
"$python" -c 'import Xlib.ext.xtest' 2>/dev/null || missing+=(python3-xlib)
if [ "${#missing[@]}" -gt 0 ]; then
    echo "e2e-linux: missing Debian packages: ${missing[*]}" >&2
    exit 2
fi

. "$here/wine-env.sh"

# in_session SECONDS COMMAND...: inside a fresh D-Bus session, the accessibility bus and
# then the command, all of it stopped after SECONDS.
in_session() {
    local limit="$1"
    shift
    # shellcheck disable=SC2016 # the inner script expands its own variables
    timeout "$limit" dbus-run-session -- bash -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
        launcher=$!
        for _ in $(seq 1 200); do
            dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null |
                grep -q "boolean true" && break
            sleep 0.05
        done
        "$@" 2>&3
        rc=$?
        kill "$launcher" 2>/dev/null
        wait "$launcher" 2>/dev/null
        exit $rc
    ' in_session "$@" 3>&2 2>>"$applog"
}

runtime="$(mktemp -d)"
log="$(mktemp)"
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    wortsuche_xvfb_stop
    rm -rf "$runtime" "$log"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$runtime"
: >"$applog"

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
in_session 900 "$python" "$driver" --app "$app" --noform "$noform" --log "$applog" "$@" |
    tee -a "$log"
rc=${PIPESTATUS[0]}
set -e

if [ "$small_rc" -ne 0 ] && [ "$rc" -eq 0 ]; then
    rc=$small_rc
fi
# Both runs together, as the closing line.
awk '/[0-9]+ passed, [0-9]+ failed$/ { p += $(NF-3); f += $(NF-1) }
     END { printf "total: %d passed, %d failed\n", p, f }' "$log"
exit "$rc"
