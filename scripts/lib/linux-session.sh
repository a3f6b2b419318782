# shellcheck shell=bash
# shellcheck disable=SC2034 # WORTSUCHE_DESKTOP_FONT is for the scripts that source this file
# Sourced helper for the Linux program's end-to-end runs: the desktop a run gives the
# program, a D-Bus session with the accessibility bus, and the Wayland compositor with the
# keymap the cases need. Source scripts/lib/xvfb.sh (the Xvfb) and scripts/lib/weston-env.sh
# (weston) before this one.
#
#   wortsuche_desktop KIND DIR     # exports the font settings of a desktop
#   wortsuche_in_session SECONDS LOG COMMAND...
#   wortsuche_wayland_start SCALE DIR  # keymap, then weston on $DISPLAY (an Xvfb -noreset)
#
# The caller owns the shell's one EXIT trap (wortsuche_weston_stop, wortsuche_xvfb_stop).

WORTSUCHE_PYTHON=/usr/bin/python3
WORTSUCHE_DESKTOP_FONT=""
WORTSUCHE_DRIVER="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/e2e/linux/driver.py"

# wortsuche_desktop KIND DIR: the fonts a Qt program gets on a desktop of KIND, set up in
# DIR and exported; WORTSUCHE_DESKTOP_FONT is the font it must come out with, as
# FAMILY:POINTS.
#   debian  Debian's default, DejaVu Sans: fontconfig's sans-serif pinned to it (this
#           machine may have more fonts than a fresh system, whose only family it is)
#   gnome   GNOME's Cantarell 11, through the GTK 3 platform theme and gtk-font-name
#   kde     KDE's Noto Sans 10, through Qt's own KDE theme and kdeglobals
# Each sees the fonts a fresh system with that desktop has, and no others: DejaVu Sans, and
# the desktop's own family. This machine may have more (the test packages bring Cantarell
# and all of Noto), and falling back to them would change both what a run shows and how
# fast it lays out text of many scripts.
wortsuche_desktop() {
    local kind="$1" dir="$2"
    mkdir -p "$dir/fontconfig"
    local own=""
    case "$kind" in
    gnome) own='<acceptfont><glob>/usr/share/fonts/opentype/cantarell/*</glob></acceptfont>' ;;
    kde) own='<acceptfont><glob>/usr/share/fonts/truetype/noto/NotoSans-*</glob></acceptfont>' ;;
    esac
    cat >"$dir/fontconfig/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
  <selectfont>
    <rejectfont><glob>*.ttf</glob><glob>*.otf</glob><glob>*.ttc</glob><glob>*.pf[ab]</glob>
      <glob>*.t1</glob><glob>*.pcf.gz</glob><glob>*.otb</glob></rejectfont>
    <acceptfont><glob>/usr/share/fonts/truetype/dejavu/*</glob></acceptfont>
    $own
  </selectfont>
  <match target="pattern">
    <test qual="any" name="family"><string>sans-serif</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
</fontconfig>
EOF
    export FONTCONFIG_FILE="$dir/fontconfig/fonts.conf"
    unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP KDE_SESSION_VERSION
    export XDG_CONFIG_HOME="$dir/config"
    mkdir -p "$XDG_CONFIG_HOME"
    case "$kind" in
    debian)
        WORTSUCHE_DESKTOP_FONT="DejaVu Sans:9"
        ;;
    gnome)
        mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
        printf '[Settings]\ngtk-font-name=Cantarell 11\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
        export QT_QPA_PLATFORMTHEME=gtk3
        WORTSUCHE_DESKTOP_FONT="Cantarell:11"
        ;;
    kde)
        printf '[General]\nfont=Noto Sans,10,-1,5,50,0,0,0,0,0\n' >"$XDG_CONFIG_HOME/kdeglobals"
        export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5
        WORTSUCHE_DESKTOP_FONT="Noto Sans:10"
        ;;
    *)
        echo "linux-session: no desktop $kind (debian, gnome, kde)" >&2
        return 1
        ;;
    esac
}

# wortsuche_in_session SECONDS LOG COMMAND...: inside a fresh D-Bus session, the
# accessibility bus and then the command, all of it stopped after SECONDS; what the
# session's daemons and the programs write on stderr goes to LOG, the command's own
# stderr to the caller's.
wortsuche_in_session() {
    local limit="$1" log="$2"
    shift 2
    # shellcheck disable=SC2016 # the inner script expands its own variables
    timeout "$limit" dbus-run-session -- bash -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
        launcher=$!
        for _ in $(seq 1 200); do
            dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null |
                grep -q "boolean true" && break
            sleep 0.05
        done
        "$@" 2>&3
        rc=$?
        kill "$launcher" 2>/dev/null
        wait "$launcher" 2>/dev/null
        exit $rc
    ' in_session "$@" 3>&2 2>>"$log"
}

# wortsuche_wayland_start SCALE DIR: every character the cases type put on the keymap of
# the X server in DISPLAY (which must not reset: Xvfb -noreset), with a layout of them in
# DIR, then weston at SCALE on that display, which takes that keymap at its start.
wortsuche_wayland_start() {
    local scale="$1" dir="$2"
    "$WORTSUCHE_PYTHON" "$WORTSUCHE_DRIVER" --prepare-keymap "$dir/xkb-home" >&2 || return 1
    WORTSUCHE_WESTON_XKB_HOME="$dir/xkb-home" wortsuche_weston_start "$scale"
}
