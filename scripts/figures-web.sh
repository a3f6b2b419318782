#!/usr/bin/env bash
# Prints the figures of the web page against a bare page with the same nine elements
# (bench/web/bare_page.html), side by side in one run in each engine of e2e/web/engines.js
# (Chromium, Firefox ESR, WebKit; one after the other): the load to the first focus from
# file:// and over http://127.0.0.1 and where our load's time goes, the keystroke at 10
# characters, 1 MiB of ASCII and 1 MiB of mixed text, the search of 1 MiB, and the transfer
# size (gzip -9). Builds nothing; passes or fails nothing.
#
#   scripts/figures-web.sh BUILD_DIR [--engines chromium,firefox,webkit] [--runs N] [--keys K]
#       [--only load,keys,search] [--verbose]
#
# The page: BUILD_DIR/app/wortsuche.html (after `cmake --preset web && cmake --build --preset
# web`, BUILD_DIR is build/web). Both pages are copied into a folder of their own, served
# from there by python3's http.server on a free port of 127.0.0.1 and opened from there as
# file:// too. Installs what scripts/lib/deps.sh lists for it when missing, and e2e/web's pinned
# playwright-core (npm ci) when that is missing. The exit code is 0 when every run completed
# with the right values in the fields. Ten runs take about half an hour on a busy machine.
set -euo pipefail

usage() {
    echo "usage: $0 BUILD_DIR [--engines chromium,firefox,webkit] [--runs N] [--keys K]" \
        "[--only load,keys,search] [--verbose]" >&2
    exit 2
}
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    usage
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$(cd "$1" && pwd)"
shift

page="$build/app/wortsuche.html"
bare="$root/bench/web/bare_page.html"
if [ ! -f "$page" ]; then
    echo "figures-web: missing $page (build the web preset first)" >&2
    exit 2
fi
. "$here/lib/deps.sh"
wortsuche_install "${WORTSUCHE_WEB_FIGURES_PACKAGES[@]}"
for tool in node npm; do
    if ! command -v "$tool" >/dev/null; then
        echo "figures-web: $tool is missing (Node.js 18 or later)" >&2
        exit 2
    fi
done
if [ ! -f "$root/e2e/web/node_modules/playwright-core/package.json" ]; then
    (cd "$root/e2e/web" && npm ci --no-audit --no-fund >&2)
fi

served="$(mktemp -d)"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$served"
}
trap cleanup EXIT

cp "$page" "$served/wortsuche.html"
cp "$bare" "$served/bare_page.html"
# Port 0: the system picks a free one, and the server says which.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$served" \
    >"$served/server.log" 2>&1 &
server=$!
port=""
for _ in $(seq 100); do
    port="$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$served/server.log" | head -n 1)"
    if [ -n "$port" ]; then
        break
    fi
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "figures-web: http.server did not start:" >&2
    cat "$served/server.log" >&2
    exit 2
fi
echo "figures-web: serving $served on http://127.0.0.1:$port/" >&2

timeout 7200 node "$root/bench/web/figures.mjs" \
    --ours "$served/wortsuche.html" --bare "$served/bare_page.html" \
    --ours-url "http://127.0.0.1:$port/wortsuche.html" \
    --bare-url "http://127.0.0.1:$port/bare_page.html" "$@"
