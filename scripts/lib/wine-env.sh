# shellcheck shell=bash
# Sourced helper for running the Windows build under Wine.
#
#   . scripts/lib/wine-env.sh
#   wortsuche_wine_prefix          # creates the prefix once, starts a persistent wineserver
#   wortsuche_wine_stop            # ends the wineserver of the prefix (and Wine's desktop process)
#
# The caller owns the shell's one EXIT trap and calls wortsuche_wine_stop from it. Wine's
# display is an Xvfb of the caller's (scripts/lib/xvfb.sh): start the wineserver after the Xvfb,
# since Wine's desktop process stays on the display it was started with.
#
# Every Wine command here runs under `timeout`, so a hung Wine never blocks a caller.

export WINEPREFIX="${WORTSUCHE_WINEPREFIX:-${HOME:-/root}/.wine-wortsuche}"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Creates the prefix (once) with the registry values the tests depend on, and keeps a
# wineserver running so that each later `wine` start is quick.
wortsuche_wine_prefix() {
    if [ ! -f "$WINEPREFIX/.wortsuche-ready" ]; then
        echo "wine-env: creating prefix $WINEPREFIX" >&2
        mkdir -p "$WINEPREFIX"
        # No display is needed (nor wanted) for the first boot.
        DISPLAY='' timeout 300 wineboot -i >/dev/null 2>&1 || {
            echo "wine-env: wineboot failed" >&2
            return 1
        }
        timeout 120 wineserver -w
        # Without a window manager Wine would wait for every closing top-level window
        # to be withdrawn; a crash must not start the debugger and hang.
        DISPLAY='' timeout 120 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ \
            /d N /f >/dev/null 2>&1 || return 1
        DISPLAY='' timeout 120 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
            /t REG_DWORD /d 0 /f >/dev/null 2>&1 || return 1
        timeout 120 wineserver -w
        touch "$WINEPREFIX/.wortsuche-ready"
    fi
    # Wine draws the caption buttons with the Marlett font, but Debian's Wine does not put
    # the fonts of fonts-wine into a new prefix, and it looks for Marlett in the prefix's
    # Fonts folder only: without it the buttons show the letters "0 1 r". Only Marlett is
    # added, so that the text of the controls keeps the fonts the tests measure.
    local marlett=/usr/share/wine/fonts/marlett.ttf
    if [ -f "$marlett" ] && [ ! -e "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
        mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
        cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"
    fi
    # A persistent server; harmless if one already runs for this prefix.
    timeout 10 wineserver -p >/dev/null 2>&1 || true
}

# Stops the wineserver of this prefix (waits for it).
wortsuche_wine_stop() {
    timeout 20 wineserver -k >/dev/null 2>&1 || true
}
