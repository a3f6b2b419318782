# shellcheck shell=bash
# Sourced by the release checks: `check DESCRIPTION COMMAND...` runs one check and prints
# "ok:" or "FAIL:"; `checks_done NAME` ends the script, with status 1 if any check failed;
# `release_deb PATH NAME` prints the full path of the package PATH names, or of the one in
# the folder PATH.
failures=0

release_deb() {
    local deb=$1
    if [ -d "$deb" ]; then
        deb=$(find "$deb" -maxdepth 1 -name 'wortsuche_*_amd64.deb' | head -1)
    fi
    if [ ! -f "$deb" ]; then
        echo "$2: no package wortsuche_<version>_amd64.deb at $1" >&2
        return 1
    fi
    realpath "$deb"
}

check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok:   $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

checks_done() {
    if [ "$failures" -ne 0 ]; then
        echo "$1: $failures check(s) failed"
        exit 1
    fi
    echo "$1: all checks passed"
}
