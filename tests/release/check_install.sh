#!/usr/bin/env bash
# Installs the Debian package the way a user does, starts the installed program under Xvfb
# until its window is found by its title, closes it (exit code 0 wanted), and purges the
# package again, so that the machine's packages are as before.
#
#   tests/release/check_install.sh PATH/TO/wortsuche_<version>_amd64.deb | DIST_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/checks.sh"
deb=$(release_deb "$1" check_install)
title="Wortsuche im String"

if [ "$(id -u)" -ne 0 ]; then
    echo "check_install: installing a package needs root" >&2
    exit 1
fi
if dpkg-query -W -f='${Status}' wortsuche 2>/dev/null | grep -q 'installed'; then
    echo "check_install: wortsuche is already installed here; this test would remove it" >&2
    exit 1
fi

. "$root/scripts/lib/xvfb.sh"
work=$(mktemp -d)
cleanup() {
    wortsuche_xvfb_stop
    if dpkg-query -W -f='${Status}' wortsuche 2>/dev/null | grep -q 'installed'; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq wortsuche >/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
dpkg-query -W -f='${Package}\n' | sort >"$work/before"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log"
    exit 1
}
desktop=/usr/share/applications/de.wortsuche.wortsuche.desktop
check "/usr/bin/wortsuche is installed and executable" test -x /usr/bin/wortsuche
check "the menu entry is named \"$title\"" grep -qxF "Name=$title" "$desktop"
check "the menu entry starts wortsuche from the PATH" grep -qxF "Exec=wortsuche" "$desktop"
for size in 16 32 48 64 128 256; do
    check "the menu entry's icon is there at ${size}x${size}" \
        test -s "/usr/share/icons/hicolor/${size}x${size}/apps/$(sed -n 's/^Icon=//p' "$desktop").png"
done
check "the man page is installed" test -s /usr/share/man/man1/wortsuche.1.gz

# Started as the menu would start it, from an empty working folder and with the PATH.
wortsuche_xvfb_start 1280x800
export XDG_RUNTIME_DIR="$work"
if (cd "$work" && timeout 60 /usr/bin/python3 "$root/tests/release/close_by_title.py" \
    "$title" 20 wortsuche); then
    echo "ok:   the installed program opened its window and ended with exit code 0"
else
    echo "FAIL: the installed program (exit code $?)"
    failures=$((failures + 1))
fi
wortsuche_xvfb_stop

apt-get purge -y -qq wortsuche >/dev/null
dpkg-query -W -f='${Package}\n' | sort >"$work/after"
check "the purge removed /usr/bin/wortsuche" test ! -e /usr/bin/wortsuche
check "the machine's packages are as before" cmp -s "$work/before" "$work/after"
if [ "$failures" -ne 0 ]; then
    diff "$work/before" "$work/after" || true
fi
checks_done check_install
