#!/usr/bin/env bash
# Builds the tool and starts it on the user's display: the native Linux program, or with
# --windows the Windows program under Wine. With --web it builds the page instead and
# serves it on 127.0.0.1 until Ctrl+C (no display needed; the page also opens from its file).
set -euo pipefail
cd "$(dirname "$0")/.."

windows=0
case "${1:-}" in
"") ;;
--windows) windows=1 ;;
--web)
    . scripts/lib/deps.sh
    wortsuche_install "${WORTSUCHE_WEB_PACKAGES[@]}"
    export NODE_PATH=/usr/share/nodejs
    cmake --preset web >/dev/null
    cmake --build --preset web --target wortsuche
    python=python3
    if [ -x /usr/bin/python3 ]; then
        python=/usr/bin/python3
    fi
    exec "$python" scripts/lib/serve_page.py build/web/app wortsuche.html
    ;;
*)
    echo "usage: $0 [--windows | --web]" >&2
    exit 2
    ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "wortsuche: no display. Set WAYLAND_DISPLAY to a Wayland compositor or DISPLAY to an X display (for example one of Xvfb) and start again." >&2
    exit 1
fi

. scripts/lib/deps.sh
if [ "$windows" -eq 1 ]; then
    wortsuche_install "${WORTSUCHE_WINDOWS_PACKAGES[@]}"
else
    wortsuche_install "${WORTSUCHE_RUN_PACKAGES[@]}"
fi

# On Wayland the program checks its compositor itself (and says why when it cannot start).
if [ -z "${WAYLAND_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ] && ! timeout 10 xdpyinfo >/dev/null 2>&1; then
    echo "wortsuche: the display $DISPLAY does not answer." >&2
    exit 1
fi

if [ "$windows" -eq 1 ]; then
    if [ -z "${DISPLAY:-}" ]; then
        echo "wortsuche: Wine needs an X display; set DISPLAY." >&2
        exit 1
    fi
    cmake --preset win64 >/dev/null
    cmake --build --preset win64 --target wortsuche
    . scripts/lib/wine-env.sh
    wortsuche_wine_prefix
    exec wine build/win64/app/wortsuche.exe
fi

cmake --preset linux >/dev/null
cmake --build --preset linux --target wortsuche
exec build/linux/app/wortsuche
