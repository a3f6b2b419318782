#!/usr/bin/env bash
# The layout case of the Linux build at the scale factors and with the fonts of the desktops
# it meets, each run on its real window and writing a picture of it. Builds nothing.
#
#   scripts/layout-linux.sh BUILD_DIR
#
# With Debian's default font (DejaVu Sans 9): X11 at QT_SCALE_FACTOR 1, 1.25, 1.5 and 2,
# Wayland at weston's scale 1 and 2. At scale 1, on both: GNOME's font (Cantarell 11, given
# through the GTK 3 platform theme) and KDE's (Noto Sans 10, through Qt's KDE theme). Each
# run checks that the program has the font asked for, prints each label's text width
# against its space, and writes BUILD/layout-<session>-<desktop>-<scale>.png. The
# programs' own output goes to BUILD/layout-linux-app.log. The closing line sums all runs.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
app="$(realpath -m "${WORTSUCHE_E2E_APP:-$build/app/wortsuche}")"
metrics="$build/e2e/linux/caption_metrics"
applog="$build/layout-linux-app.log"
for need in "$app" "$metrics"; do
    if [ ! -x "$need" ]; then
        echo "layout-linux: missing $need (build the linux preset first)" >&2
        exit 2
    fi
done

. "$here/lib/xvfb.sh"
. "$here/lib/weston-env.sh"
. "$here/lib/linux-session.sh"

runtime="$(mktemp -d)"
log="$(mktemp)"
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    wortsuche_weston_stop
    wortsuche_xvfb_stop
    rm -rf "$runtime" "$log"
}
trap cleanup EXIT
: >"$applog"
status=0

# layout SESSION DESKTOP SCALE: one run of the layout case.
layout() {
    local session="$1" desktop="$2" scale="$3"
    local name="$session-$desktop-$scale"
    export XDG_RUNTIME_DIR="$runtime"
    wortsuche_desktop "$desktop" "$runtime/$name"
    unset QT_SCALE_FACTOR
    if [ "$session" = x11 ]; then
        # The window stands at (645, 546) logical pixels, so at scale 2 its far corner is at
        # (1930, 1504) of the screen.
        export QT_SCALE_FACTOR="$scale"
        wortsuche_xvfb_start 2600x1700 || return 1
    else
        # The layout case types nothing, so weston keeps its own keymap, as in the polite
        # closes: with the suite's keymap of typed characters, weston at scale 2 now and then
        # handed no client the click on the close button.
        wortsuche_xvfb_start 1920x1080 || return 1
        wortsuche_weston_start "$scale" || return 1
    fi
    local rc
    set +e
    wortsuche_in_session 120 "$applog" "$WORTSUCHE_PYTHON" "$WORTSUCHE_DRIVER" \
        --session "$session" --app "$app" --caption-metrics "$metrics" --log "$applog" \
        --filter layout/controls --expect-font "$WORTSUCHE_DESKTOP_FONT" \
        --layout-screenshot "$build/layout-$name.png" | sed "s/^/[$name] /" | tee -a "$log"
    rc=${PIPESTATUS[0]}
    set -e
    unset QT_SCALE_FACTOR
    wortsuche_weston_stop
    wortsuche_xvfb_stop
    return "$rc"
}

for run in "x11 debian 1" "x11 debian 1.25" "x11 debian 1.5" "x11 debian 2" \
    "x11 gnome 1" "x11 kde 1" "wayland debian 1" "wayland debian 2" "wayland gnome 1" \
    "wayland kde 1"; do
    # shellcheck disable=SC2086 # three words: session, desktop, scale
    layout $run || status=1
done

wortsuche_results_line "layout runs" "$log"
exit "$status"
