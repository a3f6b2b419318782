#!/usr/bin/env bash
# Installs what is missing, checks the code's format and the shell scripts, builds every
# preset and runs every test: unit and process tests
# on Linux, the same under AddressSanitizer and UndefinedBehaviorSanitizer with the fuzzers,
# the Windows program's resource checks and end-to-end suite under Xvfb and Wine, the
# native Linux program's end-to-end suite on its real window under Xvfb, the release
# files' checks (lintian, installing the package, a second build that must be the same),
# and the web build's tests (the core's under Node.js, the backend's and the page's in the
# three browser engines: Chromium, Firefox ESR and WebKitGTK).
#
# After the lint stage and the release files, three lanes run side by side, each with its
# own build tree: the native tests, the sanitizers, and the web. The native lane prints as
# it goes; the other two write to a log each, printed when they end. The exit code is 0
# when every lane passed. WORTSUCHE_JOBS sets the build jobs (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/deps.sh
wortsuche_install "${WORTSUCHE_TEST_PACKAGES[@]}"
jobs="${WORTSUCHE_JOBS:-$(nproc)}"
export WORTSUCHE_JOBS="$jobs"

echo "== Format and shell script checks"
bash scripts/lint.sh

echo "== Release files: the programs and the page in fresh build trees, dist/"
bash scripts/release.sh

echo "== Native build (with the programs' end-to-end suites, on the release builds)"
cmake --preset native -DWORTSUCHE_WIN64_DIR="$PWD/build/release/win64" \
    -DWORTSUCHE_LINUX_DIR="$PWD/build/release/linux" -DWORTSUCHE_WEB_DIR="$PWD/build/release/web" \
    -DWORTSUCHE_DIST_DIR="$PWD/dist" >/dev/null
cmake --build --preset native --parallel "$jobs"
if [ ! -d e2e/web/node_modules/playwright-core ] ||
    [ e2e/web/package-lock.json -nt e2e/web/node_modules/.package-lock.json ]; then
    (cd e2e/web && npm ci --no-audit --no-fund)
fi

lanes="$(mktemp -d)"
lane_pids=()
trap 'kill "${lane_pids[@]}" 2>/dev/null || true; rm -rf "$lanes"' EXIT

half=$(((jobs + 1) / 2))
(
    echo "== Sanitizers and fuzzers"
    cmake --preset sanitize >/dev/null
    cmake --build --preset sanitize --parallel "$half"
    ctest --preset sanitize
) >"$lanes/sanitize.log" 2>&1 &
lane_pids+=($!)
lane_names=(sanitize)
(
    echo "== Web: the core's tests under Node.js, the backend's contract tests in Chromium, Firefox and WebKit"
    cmake --preset web-tests >/dev/null
    cmake --build --preset web-tests --parallel "$half"
    ctest --preset web-tests -j 2
    echo "== Web: the page's end-to-end suite in each engine (Chromium, Firefox, WebKit)"
    # The three engines' suites side by side: each has its browser (WebKit its own Xvfb).
    ctest --preset native -R '^web_end_to_end' -j 3
) >"$lanes/web.log" 2>&1 &
lane_pids+=($!)
lane_names+=(web)

echo "== Native tests"
status=0
ctest --preset native -E '^web_end_to_end' || status=$?

for i in "${!lane_pids[@]}"; do
    name="${lane_names[$i]}"
    lane_status=0
    wait "${lane_pids[$i]}" || lane_status=$?
    cat "$lanes/$name.log"
    if [ "$lane_status" -ne 0 ]; then
        echo "test: the $name lane failed (exit code $lane_status)" >&2
        status=1
    fi
done
lane_pids=()
if [ "$status" -ne 0 ]; then
    echo "test: the native tests or a lane failed" >&2
fi
exit "$status"
