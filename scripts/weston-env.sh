# shellcheck shell=bash
# Sourced helper: a Wayland compositor of our own for tests, weston's X11 backend inside the
# caller's Xvfb, so that XTest input to its window reaches the Wayland clients.
#
#   . scripts/weston-env.sh
#   wortsuche_weston_start [SCALE]  # needs DISPLAY; exports WAYLAND_DISPLAY and XDG_RUNTIME_DIR
#   wortsuche_weston_stop
#
# The compositor has no panel, a plain background of WORTSUCHE_WESTON_BACKGROUND and no
# animations; its output is WORTSUCHE_WESTON_SIZE (default 800x500) logical pixels. The
# caller owns the shell's one EXIT trap and calls wortsuche_weston_stop from it.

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
EOF
    export XDG_RUNTIME_DIR="$WORTSUCHE_WESTON_DIR"
    local socket="wortsuche-wl-$$"
    # The output's size is in logical pixels: weston's window is SCALE times as large.
    weston --backend=x11-backend.so --use-pixman --socket="$socket" \
        --width="$(("${size%x*}" * scale))" --height="$(("${size#*x}" * scale))" \
        --scale="$scale" --config="$WORTSUCHE_WESTON_DIR/weston.ini" --idle-time=0 \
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
