#!/usr/bin/env bash
# How the Linux program meets the displays it may find: none, one that does not answer, a
# Wayland session (with and without a working compositor, beside an X server), and a
# display server that goes away while the window is open.
#
#   tests/linux/display_test.sh PROGRAM
#
# A start without a display that answers is a failed start: exit code 217 and the reason
# on the standard error stream, never Qt's abort. A display that goes away ends the program
# with a message and a code other than 0, in a few seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
app=$(realpath "$1")
. "$root/scripts/lib/xvfb.sh"
. "$root/scripts/lib/weston-env.sh"

work=$(mktemp -d)
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    wortsuche_weston_stop
    wortsuche_xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT

. "$root/tests/release/checks.sh"

# failed_start WHAT EXPECTED_LINE ENV...: the program, run with exactly that display
# environment, must exit 217 with EXPECTED_LINE on stderr.
failed_start() {
    local what="$1" expected="$2"
    shift 2
    local code=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM "$@" \
        timeout 30 "$app" >/dev/null 2>"$work/err" || code=$?
    local line
    line=$(grep -a '^wortsuche: ' "$work/err" || true)
    echo "    $what: exit code $code, stderr: ${line:-$(head -c 300 "$work/err")}"
    check "$what: a failed start, exit code 217 and \"wortsuche: $expected\"" \
        test "$code" -eq 217 -a "$line" = "wortsuche: $expected"
}

runtime="$work/runtime"
mkdir -m 700 "$runtime"
none="Keine grafische Anzeige:"

echo "== No display that answers"
failed_start "nothing set" "$none weder WAYLAND_DISPLAY noch DISPLAY ist gesetzt."
failed_start "WAYLAND_DISPLAY=nosuch" \
    "$none kein Wayland-Compositor antwortet auf $runtime/nosuch; DISPLAY ist nicht gesetzt." \
    WAYLAND_DISPLAY=nosuch XDG_RUNTIME_DIR="$runtime"
# A socket whose compositor has gone: the file is still there, nobody listens.
/usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
    "$runtime/wayland-dead"
failed_start "a compositor that has gone" \
    "$none kein Wayland-Compositor antwortet auf $runtime/wayland-dead; DISPLAY ist nicht gesetzt." \
    WAYLAND_DISPLAY=wayland-dead XDG_RUNTIME_DIR="$runtime"
failed_start "WAYLAND_DISPLAY without XDG_RUNTIME_DIR" \
    "$none WAYLAND_DISPLAY=wayland-0, aber XDG_RUNTIME_DIR ist nicht gesetzt; DISPLAY ist nicht gesetzt." \
    -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-0
failed_start "an X display that does not answer" "$none kein X-Server antwortet auf DISPLAY=:1999." \
    DISPLAY=:1999
failed_start "QT_QPA_PLATFORM=xcb without an X server" "$none DISPLAY ist nicht gesetzt." \
    QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=nosuch XDG_RUNTIME_DIR="$runtime"

wortsuche_xvfb_start 1280x800
wortsuche_weston_start 1
x_display=$DISPLAY
wl_display=$WAYLAND_DISPLAY
wl_runtime=$XDG_RUNTIME_DIR

echo "== A Wayland session with an X server beside it"
env -u QT_QPA_PLATFORM WAYLAND_DEBUG=client "$app" >/dev/null 2>"$work/wayland" &
pid=$!
for _ in $(seq 1 100); do
    grep -q 'set_title("Wortsuche im String")' "$work/wayland" 2>/dev/null && break
    sleep 0.1
done
sleep 0.5
check "runs as a Wayland client when both answer" \
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Wortsuche im String")' "$work/wayland"
check "shows nothing on the X server then" \
    test -z "$(xdotool search --name "^Wortsuche im String\$" 2>/dev/null)"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

code=0
env -u QT_QPA_PLATFORM WAYLAND_DISPLAY=nosuch timeout 30 /usr/bin/python3 \
    "$root/tests/release/close_by_title.py" "Wortsuche im String" 10 "$app" \
    >/dev/null 2>&1 || code=$?
check "a Wayland display that does not answer falls back to the X server, closes with 0 (got $code)" \
    test "$code" -eq 0

# gone WHAT KILL_PID ENV...: starts the program, waits for its window, ends the server and
# expects the program to end within 10 s with a code other than 0 and a message.
gone() {
    local what="$1" server="$2"
    shift 2
    env -u QT_QPA_PLATFORM "$@" "$app" >/dev/null 2>"$work/gone" &
    local pid=$!
    local _
    for _ in $(seq 1 100); do
        if [ "$what" = X11 ] && xdotool search --name "^Wortsuche im String\$" >/dev/null 2>&1; then
            break
        fi
        if [ "$what" = Wayland ] && grep -q 'set_title' "$work/gone" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    sleep 0.5
    kill "$server"
    local code=""
    for _ in $(seq 1 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            code=0
            wait "$pid" || code=$?
            break
        fi
        sleep 0.1
    done
    if [ -z "$code" ]; then
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        check "$what gone: the program ends within 10 s after its display server" false
        return
    fi
    local message
    message=$(grep -a -i -m1 'connection broke' "$work/gone" || true)
    [ -n "$message" ] || head -c 400 "$work/gone"
    echo "    $what gone: exit code $code, stderr: ${message:-(none)}"
    check "$what gone: the program ends with a code other than 0" test "$code" -ne 0
    # Qt's X11 plugin now and then aborts without a word when the server goes away (seen in
    # 1 of 4 runs): there the program still ends at once, and not with 0.
    if [ "$what" != X11 ]; then
        check "$what gone: the program says why" test -n "$message"
    fi
}

echo "== The display server goes away while the window is open"
gone Wayland "$WORTSUCHE_WESTON_PID" -u DISPLAY WAYLAND_DEBUG=client \
    WAYLAND_DISPLAY="$wl_display" XDG_RUNTIME_DIR="$wl_runtime"
WORTSUCHE_WESTON_PID=""
gone X11 "$WORTSUCHE_XVFB_PID" -u WAYLAND_DISPLAY DISPLAY="$x_display"
WORTSUCHE_XVFB_PID=""

checks_done display_test
