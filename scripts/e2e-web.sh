#!/usr/bin/env bash
# Runs the end-to-end suite of the web build on its real page in one of Debian's browser
# engines (Chromium, the default; Firefox ESR; WebKitGTK's MiniBrowser), with node's test
# runner, playwright-core and selenium-webdriver (pinned in e2e/web/package-lock.json;
# installed with `npm ci` when e2e/web/node_modules is missing or older than the lock).
# Builds nothing.
#
#   scripts/e2e-web.sh BUILD_DIR [--engine chromium|firefox|webkit] [--filter X]...
#                      [--screenshot PATH] [--seed N] [--list]
#
# BUILD_DIR is a web build tree (cmake --preset web: build/web), whose app/wortsuche.html
# and app/wortsuche_noform.html are the pages under test. --filter runs the cases whose
# name contains X (several: any of them), --screenshot writes a PNG of the page after a
# search, --seed gives the soak's seed, --list names the cases. The exit code is the
# suite's; its last line is "N passed, N failed, N skipped".
set -euo pipefail

usage() {
    echo "usage: $0 BUILD_DIR [--engine chromium|firefox|webkit] [--filter X]..." \
        "[--screenshot PATH] [--seed N] [--list]" >&2
    exit 2
}
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    usage
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
shift
web="$here/../e2e/web"

filters=()
engine=chromium
screenshot=""
seed=""
list=""
while [ $# -gt 0 ]; do
    case "$1" in
    --engine) [ $# -ge 2 ] || usage; engine="$2"; shift 2 ;;
    --filter) [ $# -ge 2 ] || usage; filters+=("$2"); shift 2 ;;
    --screenshot) [ $# -ge 2 ] || usage; screenshot="$(realpath -m "$2")"; shift 2 ;;
    --seed) [ $# -ge 2 ] || usage; seed="$2"; shift 2 ;;
    --list) list=1; shift ;;
    *) usage ;;
    esac
done

# What each engine needs of WORTSUCHE_WEB_TEST_PACKAGES: the program and its package.
case "$engine" in
chromium) needs=(chromium:chromium) ;;
firefox) needs=(firefox-esr:firefox-esr) ;;
webkit) needs=(WebKitWebDriver:webkit2gtk-driver Xvfb:xvfb xclip:xclip xdotool:xdotool) ;;
*) usage ;;
esac
missing=()
for need in node:nodejs npm:npm "${needs[@]}"; do
    command -v "${need%%:*}" >/dev/null 2>&1 || missing+=("${need##*:}")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "e2e-web: missing: ${missing[*]} (scripts/lib/deps.sh: WORTSUCHE_WEB_TEST_PACKAGES)" >&2
    exit 2
fi
for page in wortsuche.html wortsuche_noform.html; do
    if [ ! -f "$build/app/$page" ]; then
        echo "e2e-web: missing $build/app/$page (cmake --preset web && cmake --build --preset web)" >&2
        exit 2
    fi
done

# npm keeps what it installed in node_modules/.package-lock.json: missing or older than the
# lock (or package.json), the modules are installed again as the lock has them.
installed="$web/node_modules/.package-lock.json"
if [ ! -f "$installed" ] || [ "$web/package-lock.json" -nt "$installed" ] ||
    [ "$web/package.json" -nt "$installed" ]; then
    echo "e2e-web: npm ci in e2e/web" >&2
    (cd "$web" && npm ci --no-audit --no-fund)
fi

summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT
filter_list=""
if [ "${#filters[@]}" -gt 0 ]; then
    filter_list="$(IFS=,; echo "${filters[*]}")"
fi
if [ -n "$list" ]; then
    # The names only: no test runner needed.
    WORTSUCHE_WEB_BUILD="$build" WORTSUCHE_E2E_FILTER="$filter_list" WORTSUCHE_E2E_LIST=1 \
        WORTSUCHE_E2E_ENGINE="$engine" node "$web/e2e.test.js"
    exit 0
fi
status=0
WORTSUCHE_WEB_BUILD="$build" WORTSUCHE_E2E_FILTER="$filter_list" WORTSUCHE_E2E_SEED="$seed" \
    WORTSUCHE_E2E_ENGINE="$engine" \
    WORTSUCHE_E2E_SCREENSHOT="$screenshot" WORTSUCHE_E2E_SUMMARY="$summary" \
    node --test --test-reporter=dot "$web/e2e.test.js" || status=$?
# The runner's own report comes after the cases' lines: the summary again, last.
if [ -s "$summary" ]; then
    cat "$summary"
else
    echo "e2e-web: the suite ended without a summary (exit code $status)" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
