# shellcheck shell=bash
# Sourced helper: a Wayland compositor of our own for tests, weston's X11 backend inside the
# caller's Xvfb, so that XTest input to its window reaches the Wayland clients.
#
#   . scripts/lib/weston-env.sh
#   wortsuche_weston_start [SCALE]  # needs DISPLAY; exports WAYLAND_DISPLAY and XDG_RUNTIME_DIR
#   wortsuche_weston_stop
#
# The compositor has no panel, a plain background of WORTSUCHE_WESTON_BACKGROUND and no
# animations; its output is WORTSUCHE_WESTON_SIZE (default 800x500) logical pixels. It
# serves the debug protocol, so that `weston-debug scene-graph` lists its windows with
# their titles, process ids and places (e2e/linux/weston_window.py reads that). The
# caller owns the shell's one EXIT trap and calls wortsuche_weston_stop from it.
#
# No input method: weston's own, an on-screen keyboard, would slide in over the windows
# whenever a text field is clicked into.
#
# Keys: weston's X11 backend builds its keymap once, at its start, from the rules, model
# and layout that the X server's root window names (_XKB_RULES_NAMES); it does not follow
# later changes of the X keymap, and keys repeat on the client's side, so repeating is off
# here (a held key stays one press). WORTSUCHE_WESTON_XKB_HOME, when set, is weston's
# XDG_CONFIG_HOME, where it finds a layout of our own in xkb/symbols/ (the Linux driver's
# --prepare-keymap writes one and names it on the root window).

WORTSUCHE_WESTON_PID=""
WORTSUCHE_WESTON_DIR=""
# 0xAARRGGBB, as weston.ini takes it.
WORTSUCHE_WESTON_BACKGROUND="${WORTSUCHE_WESTON_BACKGROUND:-0xff336699}"

wortsuche_weston_start() {
    local scale="${1:-1}"
    local size="${WORTSUCHE_WESTON_SIZE:-800x500}"
    if [ -z "${DISPLAY:-}" ]; then
        echo "weston-env: DISPLAY is not set (start an Xvfb first)" >&2
        return 1
    fi
    WORTSUCHE_WESTON_DIR="$(mktemp -d)"
    chmod 700 "$WORTSUCHE_WESTON_DIR"
    cat >"$WORTSUCHE_WESTON_DIR/weston.ini" <<EOF
[core]
idle-time=0

[shell]
panel-position=none
background-color=$WORTSUCHE_WESTON_BACKGROUND
startup-animation=none
close-animation=none
focus-animation=none
locking=false

[keyboard]
repeat-rate=0

[input-method]
path=
EOF
    export XDG_RUNTIME_DIR="$WORTSUCHE_WESTON_DIR"
    local socket="wortsuche-wl-$$"
    # --width and --height are the output's logical size: weston's X window is SCALE times
    # as large.
    XDG_CONFIG_HOME="${WORTSUCHE_WESTON_XKB_HOME:-${XDG_CONFIG_HOME:-${HOME:-/root}/.config}}" \
        weston --backend=x11-backend.so --use-pixman --socket="$socket" \
        --width="${size%x*}" --height="${size#*x}" \
        --scale="$scale" --config="$WORTSUCHE_WESTON_DIR/weston.ini" --idle-time=0 --debug \
        >"$WORTSUCHE_WESTON_DIR/weston.log" 2>&1 &
    WORTSUCHE_WESTON_PID=$!
    local _
    for _ in $(seq 1 200); do
        if ! kill -0 "$WORTSUCHE_WESTON_PID" 2>/dev/null; then
            break
        fi
        if [ -S "$WORTSUCHE_WESTON_DIR/$socket" ]; then
            export WAYLAND_DISPLAY="$socket"
            return 0
        fi
        sleep 0.05
    done
    echo "weston-env: weston did not start:" >&2
    cat "$WORTSUCHE_WESTON_DIR/weston.log" >&2 || true
    wortsuche_weston_stop
    return 1
}

wortsuche_weston_stop() {
    if [ -n "$WORTSUCHE_WESTON_PID" ]; then
        kill "$WORTSUCHE_WESTON_PID" 2>/dev/null || true
        wait "$WORTSUCHE_WESTON_PID" 2>/dev/null || true
        WORTSUCHE_WESTON_PID=""
    fi
    if [ -n "$WORTSUCHE_WESTON_DIR" ]; then
        rm -rf "$WORTSUCHE_WESTON_DIR"
        WORTSUCHE_WESTON_DIR=""
    fi
    unset WAYLAND_DISPLAY
}
