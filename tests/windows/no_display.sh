#!/usr/bin/env bash
# Starts the Windows program under Wine without any display: it cannot create its window
# nor show its error prompt, so it must say why on the standard error stream and end with
# 217, the exit code of a failed start (never 0, which would report success).
#
#   tests/windows/no_display.sh WIN64_BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "$1/app/wortsuche.exe")
# A prefix of its own: a wineserver started with a display would lend its desktop to the
# program, and stopping the shared one would end other runs' programs.
export WORTSUCHE_WINEPREFIX="${WORTSUCHE_WINEPREFIX:-${HOME:-/root}/.wine-wortsuche}-nodisplay"
. "$root/scripts/lib/wine-env.sh"
wortsuche_wine_prefix
wortsuche_wine_stop
err=$(mktemp)
trap 'rm -f "$err"; wortsuche_wine_stop' EXIT

set +e
env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 wine "$exe" 2>"$err" >/dev/null
code=$?
set -e
# Wine's own start-up messages share the stream; the program's line is the one it wrote.
message=$(grep -a '^wortsuche: ' "$err" || true)
echo "exit code: $code"
echo "standard error: ${message:-(no line of the program)}"
if [ "$code" -ne 217 ] || [ "$message" != "wortsuche: Das Anwendungsfenster konnte nicht erzeugt werden" ]; then
    echo "FAIL: wanted exit code 217 and the reason on the standard error stream"
    exit 1
fi
echo "ok: no display: the reason on the standard error stream, exit code 217"
