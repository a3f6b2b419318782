#!/usr/bin/env bash
# Builds wortsuche.exe and starts it under Wine on the user's display.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
    echo "wortsuche: no display. Set DISPLAY to an X display (for example one of Xvfb) and start again." >&2
    exit 1
fi

. scripts/deps.sh
wortsuche_install "${WORTSUCHE_RUN_PACKAGES[@]}"

if ! timeout 10 xdpyinfo >/dev/null 2>&1; then
    echo "wortsuche: the display $DISPLAY does not answer." >&2
    exit 1
fi

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target wortsuche

. scripts/wine-env.sh
wortsuche_wine_prefix
exec wine build/win64/app/wortsuche.exe
