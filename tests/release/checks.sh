# shellcheck shell=bash
# Sourced by the release checks: `check DESCRIPTION COMMAND...` runs one check and prints
# "ok:" or "FAIL:"; `checks_done NAME` ends the script, with status 1 if any check failed.
failures=0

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
