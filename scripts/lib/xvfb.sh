# shellcheck shell=bash
# Sourced helper for the runs on an X display of their own: an Xvfb on a free display
# number, and the closing line that sums the results of the runs.
#
#   . scripts/lib/xvfb.sh
#   wortsuche_xvfb_start 1920x1080 [OPTION...] # own Xvfb on a free display, DISPLAY exported
#                                  # (the first number tried: WORTSUCHE_XVFB_FIRST, default 90)
#   wortsuche_xvfb_stop            # stops it
#   wortsuche_results_line LABEL LOG  # prints "LABEL: N passed, M failed", summed over
#                                  # the result lines of all runs in LOG
#
# The caller owns the shell's one EXIT trap and calls wortsuche_xvfb_stop from it.

WORTSUCHE_XVFB_PID=""

# Starts an Xvfb of our own on the first free display number from WORTSUCHE_XVFB_FIRST (90
# by default) on and exports DISPLAY; the caller stops it with wortsuche_xvfb_stop.
# Arguments: screen size WxH (default 1920x1080), then options for Xvfb (-noreset, say).
wortsuche_xvfb_start() {
    local size="${1:-1920x1080}"
    shift || true
    local n first="${WORTSUCHE_XVFB_FIRST:-90}"
    for n in $(seq "$first" $((first + 50))); do
        if [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; then
            continue
        fi
        Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp "$@" >/dev/null 2>&1 &
        WORTSUCHE_XVFB_PID=$!
        # Wait until the server answers (bounded).
        local _
        for _ in $(seq 1 100); do
            if ! kill -0 "$WORTSUCHE_XVFB_PID" 2>/dev/null; then
                break
            fi
            if [ -e "/tmp/.X11-unix/X${n}" ]; then
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.05
        done
        # Lost a race for this number, or the server died: try the next one.
        kill "$WORTSUCHE_XVFB_PID" 2>/dev/null || true
        wait "$WORTSUCHE_XVFB_PID" 2>/dev/null || true
        WORTSUCHE_XVFB_PID=""
    done
    echo "xvfb: no free X display found" >&2
    return 1
}

wortsuche_xvfb_stop() {
    if [ -n "$WORTSUCHE_XVFB_PID" ]; then
        kill "$WORTSUCHE_XVFB_PID" 2>/dev/null || true
        wait "$WORTSUCHE_XVFB_PID" 2>/dev/null || true
        WORTSUCHE_XVFB_PID=""
    fi
}

# wortsuche_results_line LABEL LOG: the closing line of several runs whose output went to
# LOG, each ending with the drivers' "N passed, M failed".
wortsuche_results_line() {
    awk -v label="$1" '/[0-9]+ passed, [0-9]+ failed$/ { p += $(NF-3); f += $(NF-1) }
        END { printf "%s: %d passed, %d failed\n", label, p, f }' "$2"
}
