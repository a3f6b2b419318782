#!/usr/bin/env bash
# Runs the end-to-end suite of the Windows build under Xvfb and Wine. Builds nothing.
#
#   scripts/e2e-windows.sh BUILD_WIN64_DIR [driver options...]   suite + screenshot, exit code of the suite
#   scripts/e2e-windows.sh BUILD_WIN64_DIR --measure [--runs N]  figures against the bare baseline window
#
# The program under test is BUILD/app/wortsuche.exe (WORTSUCHE_E2E_APP overrides it);
# driver options are passed on, e.g. --filter search/ or --list. Before the suite, in the same
# session, the Windows backend's contract tests (BUILD/tests/backend/backend_contract_win32.exe)
# run; their GoogleTest output is in the log with the prefix [contract], and their failure
# fails the run.
# The screenshot is written to BUILD/screenshot.png; Wine's own messages go to
# BUILD/e2e-wine.log. One run at a time per Wine prefix (WORTSUCHE_WINEPREFIX).
set -euo pipefail

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_WIN64_DIR [--measure [--runs N] | driver options...]" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
shift

driver="$build/e2e/wortsuche_e2e.exe"
bare="$build/e2e/bare_window.exe"
contract="$build/tests/backend/backend_contract_win32.exe"
app="$(realpath -m "${WORTSUCHE_E2E_APP:-$build/app/wortsuche.exe}")"
winelog="$build/e2e-wine.log"
for f in "$driver" "$bare" "$app" "$contract"; do
    if [ ! -f "$f" ]; then
        echo "e2e-windows: missing $f (build the win64 preset first)" >&2
        exit 2
    fi
done

. "$here/lib/xvfb.sh"
. "$here/lib/wine-env.sh"

# A Windows path for Wine: drive Z: is the Unix root.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

log="$(mktemp)"
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    rm -f "$log"
    wortsuche_wine_stop
    wortsuche_xvfb_stop
}
trap cleanup EXIT

# A fresh wineserver (and with it Wine's desktop process) on a fresh X display.
start_session() {
    wortsuche_wine_stop
    wortsuche_xvfb_stop
    wortsuche_xvfb_start "$1" || exit 2
    wortsuche_wine_prefix >>"$winelog" 2>&1 || { echo "e2e-windows: Wine prefix failed" >&2; exit 2; }
    echo "e2e-windows: display $DISPLAY ($1), prefix $WINEPREFIX" >&2
}

: >"$winelog"
wortsuche_wine_prefix >>"$winelog" 2>&1 || { echo "e2e-windows: Wine prefix failed" >&2; exit 2; }

if [ "${1:-}" = "--measure" ]; then
    shift
    start_session 1920x1080
    set +e
    timeout 1800 wine "$driver" --measure "$(winpath "$app")" "$(winpath "$bare")" "$@" \
        2>>"$winelog"
    rc=$?
    set -e
    exit "$rc"
fi

# 1. Placement on a screen smaller than the window's place: the window lies partly
#    off screen and must still be where it belongs.
case " $* " in
*" --list "*) ;;
*)
    start_session 800x600
    echo "e2e-windows: placement on an 800x600 screen" >&2
    set +e
    timeout 120 wine "$driver" "$(winpath "$app")" --filter placement/ --watchdog 100 \
        2>>"$winelog" | sed 's/^/[800x600] /' | tee -a "$log"
    small_rc=${PIPESTATUS[0]}
    set -e
    ;;
esac

start_session 1920x1080

# 2. The seam's contract on the Windows backend, in-process, on this display.
contract_rc=0
case " $* " in
*" --list "*) ;;
*)
    echo "e2e-windows: the Windows backend's contract tests" >&2
    set +e
    timeout 300 wine "$contract" 2>>"$winelog" | sed 's/^/[contract] /' | tee -a "$log"
    contract_rc=${PIPESTATUS[0]}
    set -e
    ;;
esac

# 3. The screenshot: the driver holds the window with a finished search until released.
case " $* " in
*" --list "*) ;;
*)
    ready="$build/.e2e-screenshot-ready"
    release="$build/.e2e-screenshot-release"
    rm -f "$ready" "$release" "$build/screenshot.png"
    timeout 120 wine "$driver" --screenshot-hold "$(winpath "$app")" "$(winpath "$ready")" \
        "$(winpath "$release")" 2>>"$winelog" &
    hold=$!
    for _ in $(seq 1 600); do
        [ -f "$ready" ] && break
        kill -0 "$hold" 2>/dev/null || break
        sleep 0.05
    done
    if [ -f "$ready" ] && timeout 30 /usr/bin/import -window root "$build/screenshot.png"; then
        echo "e2e-windows: screenshot $build/screenshot.png" >&2
    else
        echo "e2e-windows: no screenshot: the window did not get ready" >&2
    fi
    touch "$release"
    hold_rc=0
    wait "$hold" || hold_rc=$?
    echo "e2e-windows: screenshot run ended with $hold_rc" >&2
    rm -f "$ready" "$release"
    ;;
esac

# 4. The suite.
set +e
timeout 1800 wine "$driver" "$(winpath "$app")" "$@" 2>>"$winelog" | tee -a "$log"
rc=${PIPESTATUS[0]}
set -e

case " $* " in
*" --list "*) exit "$rc" ;;
esac
if [ "${small_rc:-0}" -ne 0 ] && [ "$rc" -eq 0 ]; then
    rc=$small_rc
fi
if [ "$contract_rc" -ne 0 ] && [ "$rc" -eq 0 ]; then
    echo "e2e-windows: the Windows backend's contract tests failed ($contract_rc)" >&2
    rc=$contract_rc
fi
# Both runs together, as the closing line.
wortsuche_results_line total "$log"
exit "$rc"
