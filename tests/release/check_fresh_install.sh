#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian 12 system, the way a user does, and starts
# the installed program there on X11, on Wayland and with no display at all.
#
#   tests/release/check_fresh_install.sh DIST_DIR|PATH/TO/wortsuche_<version>_amd64.deb CACHE_DIR
#
# 1. A Debian 12 root from debootstrap. What it downloads is kept in CACHE_DIR (a tarball of
#    the base system's packages, and apt's lists and package archives), so that a second
#    run downloads nothing it already has.
# 2. `apt-get install --no-install-recommends ./wortsuche_<version>_amd64.deb` in it.
# 3. The installed /usr/bin/wortsuche, run as a normal user of that system, on an Xvfb of
#    this machine (its socket bind-mounted into the root): its window is found by its
#    title, closed with WM_DELETE_WINDOW, exit code 0 wanted.
# 4. The same on a weston of this machine (its socket bind-mounted as the user's
#    wayland-0, no DISPLAY): the window is found by its title and closed with its own close
#    button by e2e/linux/weston_window.py (WORTSUCHE_WESTON_WINDOW names another copy),
#    exit code 0 wanted within a bounded time.
# 5. WAYLAND_DISPLAY=nosuch and no DISPLAY: exit code 217 and a message on stderr wanted.
# 6. Every mount undone and no process left, on every way out.
#
# The script runs in a mount namespace of its own: the root's mounts are never seen by the
# rest of the machine, and they go away with the script even when it is killed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

if [ "$#" -ne 2 ]; then
    echo "usage: $0 DIST_DIR|PACKAGE.deb CACHE_DIR" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "check_fresh_install: debootstrap and chroot need root" >&2
    exit 1
fi
if [ "${WORTSUCHE_FRESH_INSTALL_NS:-}" != "$$" ]; then
    # unshare execs the script in place (same process id), in a private mount namespace.
    export WORTSUCHE_FRESH_INSTALL_NS=$$
    exec unshare --mount --propagation private -- bash "$0" "$@"
fi

. "$(dirname "$0")/checks.sh"
deb=$(release_deb "$1" check_fresh_install)
mkdir -p "$2"
cache=$(realpath "$2")
title="Wortsuche im String"
suite=bookworm
arch=amd64
weston_window=${WORTSUCHE_WESTON_WINDOW:-$repo/e2e/linux/weston_window.py}
# The user who starts the program inside the root, and their session's runtime folder.
user_name=anna
user_id=1000
user_runtime=/run/user/$user_id

# --- time and output --------------------------------------------------------------------
start_time=$(date +%s.%N)
phase_time=$start_time
phases=()
seconds_since() {
    awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'
}
step() {
    echo "== [$(seconds_since "$start_time") s] $*"
}
# Ends a phase: its duration goes into the summary at the end.
phase_done() {
    phases+=("$(printf '%-34s %7s s' "$1" "$(seconds_since "$phase_time")")")
    phase_time=$(date +%s.%N)
}
# Shows a log file indented, at most its last N lines (all by default).
show() {
    local lines=${2:-100000}
    if [ -s "$1" ]; then
        tail -n "$lines" "$1" | sed 's/^/      | /'
    fi
}

. "$repo/scripts/lib/xvfb.sh"
. "$repo/scripts/lib/weston-env.sh"

# One run at a time uses the cache.
exec 9>"$cache/lock"
if ! flock -w 1200 9; then
    echo "check_fresh_install: another run holds $cache/lock" >&2
    exit 1
fi
# A run that was killed leaves its folder behind (its mounts went with its namespace).
for stale in "$cache"/run.*; do
    [ -d "$stale" ] || continue
    if awk -v w="$stale" '$5 == w || index($5, w "/") == 1 { found = 1 } END { exit !found }' \
        /proc/self/mountinfo; then
        echo "check_fresh_install: $stale is still mounted on; left alone" >&2
    else
        echo "    removing the folder of an earlier run that did not end: $(basename "$stale")"
        rm -rf --one-file-system "$stale"
    fi
done
work=$(mktemp -d "$cache/run.XXXXXX")
root=$work/root
case $work in
*[[:space:]]*)
    # /proc/self/mountinfo escapes blanks; the mount bookkeeping below does not.
    echo "check_fresh_install: the cache folder's path must not hold blanks: $work" >&2
    exit 1
    ;;
esac

# --- mounts and processes of the root ------------------------------------------------------
# Mount points at or below the work folder, the deepest first.
mounts_below_work() {
    awk -v w="$work" '$5 == w || index($5, w "/") == 1 { print $5 }' /proc/self/mountinfo |
        awk '{ print length($0), $0 }' | sort -rn | cut -d' ' -f2-
}
# Process ids whose root folder is the root (started by chroot, or by them).
processes_in_root() {
    local p
    for p in /proc/[0-9]*; do
        if [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ]; then
            echo "${p#/proc/}"
        fi
    done
}
describe_processes() {
    local pid
    for pid in "$@"; do
        echo "      pid $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
}
kill_processes_in_root() {
    local pids _
    for _ in 1 2 3; do
        mapfile -t pids < <(processes_in_root)
        if [ "${#pids[@]}" -eq 0 ]; then
            return 0
        fi
        kill -KILL "${pids[@]}" 2>/dev/null || true
        sleep 0.2
    done
}
unmount_below_work() {
    local targets target _
    for _ in 1 2 3 4 5; do
        mapfile -t targets < <(mounts_below_work)
        if [ "${#targets[@]}" -eq 0 ]; then
            return 0
        fi
        for target in "${targets[@]}"; do
            umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null || true
        done
    done
}
app_pid=""
# Ends what this run started and undoes its mounts; the root is deleted only when nothing
# is mounted below it any more (a bind mount of /tmp/.X11-unix would take the deletion
# into this machine's folders).
teardown() {
    if [ -n "$app_pid" ]; then
        kill -KILL "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        app_pid=""
    fi
    kill_processes_in_root
    wortsuche_weston_stop
    wortsuche_xvfb_stop
    unmount_below_work
    if [ -n "$(mounts_below_work)" ]; then
        echo "check_fresh_install: still mounted, $work is kept:" >&2
        mounts_below_work >&2
        return 1
    fi
    rm -rf --one-file-system "$work"
}
cleanup() {
    local status=$?
    teardown || status=1
    exit "$status"
}
trap cleanup EXIT

# What commands inside the root run with: as root for apt, and as the user from their home
# folder with the environment of their session (callers add NAME=VALUE words and the
# command).
root_vars=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
    DEBIAN_FRONTEND=noninteractive)
in_root() {
    chroot "$root" /usr/bin/env -i "${root_vars[@]}" "$@"
}
as_user=(chroot --userspec="$user_id:$user_id" "$root" /usr/bin/env -i -C "/home/$user_name"
    HOME="/home/$user_name" USER="$user_name" LOGNAME="$user_name" SHELL=/bin/bash
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$user_runtime")
bind_into_root() {
    mount --bind "$1" "$root$2"
}

# --- the mirror ------------------------------------------------------------------------------
# "URI SUITE" for each deb entry of this machine's apt sources, one-line and deb822 style.
host_sources() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ } print $i, $(i + 1) }' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'function flush(  n, m, i, j, u, s) {
                 if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                     n = split(uris, u, " "); m = split(suites, s, " ")
                     for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j]
                 }
                 types = uris = suites = enabled = ""
             }
             /^#/ { next }
             /^[[:space:]]*$/ { flush(); next }
             { field = tolower($1); sub(/^[^:]*:[[:space:]]*/, "") }
             field == "types:" { types = $0 }
             field == "uris:" { uris = $0 }
             field == "suites:" { suites = $0 }
             field == "enabled:" { enabled = tolower($0) }
             END { flush() }' "$f"
    done
}
mapfile -t sources < <(host_sources | awk -v s="$suite" '$2 == s || $2 == s "-updates" || $2 == s "-security"')
mirror=${WORTSUCHE_DEBIAN_MIRROR:-$(printf '%s\n' "${sources[@]}" | awk -v s="$suite" '$2 == s { print $1; exit }')}
if [ -z "$mirror" ]; then
    echo "check_fresh_install: no $suite mirror in this machine's apt sources (set WORTSUCHE_DEBIAN_MIRROR)" >&2
    exit 1
fi

# --- 1. the base system ----------------------------------------------------------------------
echo "check_fresh_install: $(basename "$deb") on a fresh Debian $suite ($arch) from $mirror"
echo "    cache: $cache"
tarball=$cache/$suite-$arch-base.tgz
if [ -s "$tarball" ] && [ "$(cat "$tarball.mirror" 2>/dev/null)" = "$mirror" ]; then
    step "base system: the packages are in the cache ($(du -h "$tarball" | cut -f1), $(basename "$tarball"))"
else
    step "base system: downloading its packages (debootstrap --make-tarball), once"
    rm -f "$tarball" "$tarball.mirror"
    if ! debootstrap --arch="$arch" --make-tarball="$work/base.tgz" "$suite" "$work/download" \
        "$mirror" >"$work/debootstrap-download.log" 2>&1; then
        show "$work/debootstrap-download.log" 30
        echo "check_fresh_install: debootstrap --make-tarball failed" >&2
        exit 1
    fi
    rm -rf --one-file-system "$work/download"
    mv "$work/base.tgz" "$tarball"
    echo "$mirror" >"$tarball.mirror"
    echo "    $(du -h "$tarball" | cut -f1) of packages in $(basename "$tarball")"
fi
step "base system: debootstrap --unpack-tarball into $root"
if ! debootstrap --arch="$arch" --unpack-tarball="$tarball" "$suite" "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1; then
    show "$work/debootstrap.log" 30
    echo "check_fresh_install: debootstrap failed" >&2
    exit 1
fi
base_packages=$(in_root dpkg-query -W -f="\${Package}\n" | wc -l)
echo "    $base_packages packages installed by debootstrap"
phase_done "base system (debootstrap)"

step "preparing the root: no services started, DNS, apt sources, a user, proc/sys/dev"
printf '#!/bin/sh\n# Packages installed here start no services.\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
rm -f "$root/etc/resolv.conf"
cat /etc/resolv.conf >"$root/etc/resolv.conf"
if [ "${#sources[@]}" -gt 0 ] && [ -z "${WORTSUCHE_DEBIAN_MIRROR:-}" ]; then
    printf '%s\n' "${sources[@]}" | awk '{ print "deb", $1, $2, "main" }' >"$root/etc/apt/sources.list"
fi
show "$root/etc/apt/sources.list"
in_root useradd --create-home --uid "$user_id" --user-group --shell /bin/bash "$user_name"
install -d -m 0700 -o "$user_id" -g "$user_id" "$root$user_runtime"
echo "    user $user_name ($user_id), runtime folder $user_runtime"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
# apt's lists and downloaded packages live in the cache.
mkdir -p "$cache/apt-lists/partial" "$cache/apt-archives/partial"
bind_into_root "$cache/apt-lists" /var/lib/apt/lists
bind_into_root "$cache/apt-archives" /var/cache/apt/archives
cached_debs=$(find "$cache/apt-archives" -maxdepth 1 -name '*.deb' | wc -l)
echo "    mounted: $(mounts_below_work | sed "s|^$root||" | sort | tr '\n' ' ')"
phase_done "preparing the root"

# --- 2. the package -----------------------------------------------------------------------------
step "apt-get update"
if ! in_root apt-get update >"$work/apt-update.log" 2>&1; then
    show "$work/apt-update.log" 30
    echo "check_fresh_install: apt-get update failed" >&2
    exit 1
fi
show "$work/apt-update.log"
phase_done "apt-get update"

step "apt-get install --no-install-recommends ./$(basename "$deb") ($cached_debs packages in the cache)"
install -d -m 0755 "$root/tmp/download"
cp "$deb" "$root/tmp/download/"
in_root dpkg-query -W -f="\${Package}\n" | sort >"$work/packages-before"
install_status=0
chroot "$root" /usr/bin/env -i -C /tmp/download "${root_vars[@]}" apt-get install -y --no-install-recommends -o APT::Keep-Downloaded-Packages=true \
    "./$(basename "$deb")" >"$work/apt-install.log" 2>&1 || install_status=$?
in_root dpkg-query -W -f="\${Package}\n" | sort >"$work/packages-after"
grep -E '^(Need to get|After this operation|Fetched|[0-9]+ upgraded)' "$work/apt-install.log" |
    sed 's/^/      | /' || true
# Packages of the base system that a dependency needs in a newer version (from the updates).
upgraded=$(awk '/^The following packages will be upgraded:/ { on = 1; next }
    on && /^  / { printf "%s", $0; next } { on = 0 }' "$work/apt-install.log")
if [ -n "$upgraded" ]; then
    echo "    upgraded from the base system:$upgraded"
fi
new_packages=$(comm -13 "$work/packages-before" "$work/packages-after" | wc -l)
echo "    $new_packages packages installed with it; $(find "$cache/apt-archives" -maxdepth 1 -name '*.deb' | wc -l) in the cache now"
if [ "$install_status" -ne 0 ]; then
    show "$work/apt-install.log" 40
fi
check "apt-get install of the package succeeded (exit code $install_status)" test "$install_status" -eq 0
check "/usr/bin/wortsuche is installed and executable" test -x "$root/usr/bin/wortsuche"
package_installed() {
    [ "$(in_root dpkg-query -W -f="\${Status}" "$1" 2>/dev/null)" = "install ok installed" ]
}
check "the package pulls in Qt's Wayland platform plugin (qt6-wayland)" package_installed qt6-wayland
phase_done "apt-get install of the package"

if [ "$install_status" -ne 0 ] || [ ! -x "$root/usr/bin/wortsuche" ]; then
    echo "check_fresh_install: nothing to start"
    teardown
    checks_done check_fresh_install
fi

no_process_left() {
    local pids
    mapfile -t pids < <(processes_in_root)
    if [ "${#pids[@]}" -ne 0 ]; then
        echo "    still running in the root:"
        describe_processes "${pids[@]}"
        kill_processes_in_root
        return 1
    fi
}

# --- 3. X11 ---------------------------------------------------------------------------------------
step "X11: /usr/bin/wortsuche as $user_name on an Xvfb of this machine, closed with WM_DELETE_WINDOW"
wortsuche_xvfb_start 1280x800
mkdir -p "$root/tmp/.X11-unix"
bind_into_root /tmp/.X11-unix /tmp/.X11-unix
echo "    DISPLAY=$DISPLAY, /tmp/.X11-unix bind-mounted into the root"
x11_status=0
timeout -k 5 90 /usr/bin/python3 "$here/close_by_title.py" "$title" 30 \
    "${as_user[@]}" DISPLAY="$DISPLAY" /usr/bin/wortsuche >"$work/x11.log" 2>&1 || x11_status=$?
show "$work/x11.log"
check "X11: the window \"$title\" was found and closed, exit code 0 (got $x11_status)" \
    test "$x11_status" -eq 0
check "X11: no process is left in the root" no_process_left
umount "$root/tmp/.X11-unix"
phase_done "X11 start and close"

# --- 4. Wayland -----------------------------------------------------------------------------------
step "Wayland: /usr/bin/wortsuche as $user_name on a weston of this machine, no DISPLAY"
if [ ! -f "$weston_window" ]; then
    check "Wayland: the window tool is there ($weston_window)" false
else
    # weston runs as root here; the user in the root connects to its socket, bound as
    # their own $user_runtime/wayland-0.
    wortsuche_weston_start 1
    host_socket=$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY
    chmod 0666 "$host_socket"
    touch "$root$user_runtime/wayland-0"
    bind_into_root "$host_socket" "$user_runtime/wayland-0"
    echo "    weston on $DISPLAY, its socket $host_socket bound as $user_runtime/wayland-0"
    # WAYLAND_DEBUG=client: the client's requests, to show that it speaks Wayland.
    "${as_user[@]}" WAYLAND_DISPLAY=wayland-0 WAYLAND_DEBUG=client /usr/bin/wortsuche \
        >"$work/wayland-app.log" 2>&1 &
    app_pid=$!
    # find waits a short while for the window each time (exit code 1: not there yet), so
    # that a program that ended without one is seen at once.
    find_status=1
    deadline=$((SECONDS + 30))
    while [ "$find_status" -eq 1 ] && [ "$SECONDS" -lt "$deadline" ] &&
        kill -0 "$app_pid" 2>/dev/null; do
        find_status=0
        timeout -k 5 30 /usr/bin/python3 "$weston_window" find --title "$title" \
            --pid "$app_pid" --timeout 2 >"$work/wayland-find.log" 2>&1 || find_status=$?
    done
    found=no
    if [ "$find_status" -eq 0 ]; then
        found=yes
        echo "    found: client area x y w h = $(cat "$work/wayland-find.log") in weston's output"
    else
        show "$work/wayland-find.log" 10
    fi
    check "Wayland: the window \"$title\" was found in weston" test "$found" = yes
    if [ "$found" = yes ]; then
        close_status=0
        timeout -k 5 30 /usr/bin/python3 "$weston_window" close --title "$title" \
            --pid "$app_pid" >"$work/wayland-close.log" 2>&1 || close_status=$?
        show "$work/wayland-close.log" 10
        check "Wayland: the close button was clicked (exit code $close_status)" \
            test "$close_status" -eq 0
        # Closing must end the program, and soon.
        deadline=$((SECONDS + 20))
        while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$app_pid" 2>/dev/null; do
            sleep 0.1
        done
    fi
    if kill -0 "$app_pid" 2>/dev/null; then
        wayland_status="still running"
        kill -KILL "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    else
        wayland_status=0
        wait "$app_pid" || wayland_status=$?
    fi
    app_pid=""
    echo "    the program's title and app id requests:"
    grep -o 'xdg_toplevel@[0-9]*\.set_\(title\|app_id\)(.*)' "$work/wayland-app.log" |
        sort -u | sed 's/^/      | /' || true
    check "Wayland: the program set its toplevel's title over Wayland" \
        grep -qF "set_title(\"$title\")" "$work/wayland-app.log"
    echo "    the program's output other than its Wayland requests:"
    grep -v -E '^\[ *[0-9]+\.[0-9]+\] ' "$work/wayland-app.log" | tail -n 20 | sed 's/^/      | /' || true
    check "Wayland: the program ended with exit code 0 after the close (got $wayland_status)" \
        test "$wayland_status" = 0
    check "Wayland: no process is left in the root" no_process_left
    umount "$root$user_runtime/wayland-0"
    wortsuche_weston_stop
fi
wortsuche_xvfb_stop
phase_done "Wayland start and close"

# --- 5. no display ---------------------------------------------------------------------------------
step "no display: WAYLAND_DISPLAY=nosuch, no DISPLAY"
nodisplay_status=0
timeout -k 5 30 "${as_user[@]}" WAYLAND_DISPLAY=nosuch /usr/bin/wortsuche >"$work/nodisplay.out" 2>"$work/nodisplay.err" ||
    nodisplay_status=$?
echo "    exit code $nodisplay_status; stderr:"
show "$work/nodisplay.err"
check "no display: exit code 217 (got $nodisplay_status)" test "$nodisplay_status" -eq 217
check "no display: a message on stderr" grep -q '[[:alpha:]]' "$work/nodisplay.err"
check "no display: not Qt's \"could not load the Qt platform plugin\"" \
    test -z "$(grep -i -e 'could not load the qt platform plugin' -e 'no qt platform plugin could be initialized' "$work/nodisplay.err")"
check "no display: no abort (not 134, the code of SIGABRT)" test "$nodisplay_status" -ne 134
check "no display: no process is left in the root" no_process_left
phase_done "no display"

# --- 5b. Qt's Wayland plugin missing -------------------------------------------------------------
# Someone removed it by force: a Wayland-only start must say so and fail, not abort.
step "no Wayland plugin: qt6-wayland removed by force, WAYLAND_DISPLAY set, no DISPLAY"
in_root dpkg --remove --force-depends qt6-wayland >"$work/noplugin-dpkg.log" 2>&1 ||
    show "$work/noplugin-dpkg.log"
noplugin_status=0
timeout -k 5 30 "${as_user[@]}" WAYLAND_DISPLAY=wayland-0 /usr/bin/wortsuche \
    >"$work/noplugin.out" 2>"$work/noplugin.err" || noplugin_status=$?
echo "    exit code $noplugin_status; stderr:"
show "$work/noplugin.err"
check "no Wayland plugin: exit code 217 (got $noplugin_status)" test "$noplugin_status" -eq 217
check "no Wayland plugin: the message names the missing plugin and its package" \
    grep -qF 'Qt-Plattform-Plugin „wayland“ fehlt (Debian-Paket qt6-wayland)' "$work/noplugin.err"
check "no Wayland plugin: no process is left in the root" no_process_left
phase_done "no Wayland plugin"

# --- 6. clean-up ---------------------------------------------------------------------------------------
step "clean-up: ending what runs in the root, undoing its mounts, deleting it"
echo "    mounted before: $(mounts_below_work | sed "s|^$root||" | sort | tr '\n' ' ')"
teardown_status=0
teardown || teardown_status=$?
check "clean-up: no mount is left below the root" test "$teardown_status" -eq 0
check "clean-up: the root is deleted" test ! -e "$work"
phase_done "clean-up"

echo "durations:"
printf '    %s\n' "${phases[@]}"
echo "    $(printf '%-34s %7s s' total "$(seconds_since "$start_time")")"
checks_done check_fresh_install
