#!/usr/bin/env bash
# Installs what is missing, checks the code's format and the shell scripts, builds every
# preset and runs every test: unit and process tests
# on Linux, the same under AddressSanitizer and UndefinedBehaviorSanitizer with the fuzzers,
# the Windows program's resource checks and end-to-end suite under Xvfb and Wine, the
# native Linux program's end-to-end suite on its real window under Xvfb, the release
# files' checks (lintian, installing the package, a second build that must be the same),
# and the web build's tests (the core's under Node.js, the backend's in Chromium, Firefox and
# WebKit).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/deps.sh
wortsuche_install "${WORTSUCHE_TEST_PACKAGES[@]}"

echo "== Format and shell script checks"
bash scripts/lint.sh

echo "== Release files: the programs and the page in fresh build trees, dist/"
bash scripts/release.sh

echo "== Tests (with the programs' end-to-end suites, on the release builds)"
cmake --preset native -DWORTSUCHE_WIN64_DIR="$PWD/build/release/win64" \
    -DWORTSUCHE_LINUX_DIR="$PWD/build/release/linux" -DWORTSUCHE_WEB_DIR="$PWD/build/release/web" \
    -DWORTSUCHE_DIST_DIR="$PWD/dist" >/dev/null
cmake --build --preset native
ctest --preset native

echo "== Sanitizers and fuzzers"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize

echo "== Web: the core's tests under Node.js, the backend's contract tests in Chromium, Firefox and WebKit"
if [ ! -d e2e/web/node_modules/playwright-core ] || [ ! -d e2e/web/node_modules/selenium-webdriver ]; then
    (cd e2e/web && npm ci --no-audit --no-fund)
fi
cmake --preset web-tests >/dev/null
cmake --build --preset web-tests
ctest --preset web-tests
