#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: unit and process tests
# on Linux, the same under AddressSanitizer and UndefinedBehaviorSanitizer with the fuzzers,
# the Windows program's resource checks and end-to-end suite under Xvfb and Wine, and the
# native Linux program's end-to-end suite on its real window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
wortsuche_install "${WORTSUCHE_TEST_PACKAGES[@]}"

echo "== Windows build"
cmake --preset win64 >/dev/null
cmake --build --preset win64

echo "== Linux build"
cmake --preset linux >/dev/null
cmake --build --preset linux

echo "== Tests (with both programs' end-to-end suites)"
cmake --preset native -DWORTSUCHE_WIN64_DIR="$PWD/build/win64" \
    -DWORTSUCHE_LINUX_DIR="$PWD/build/linux" >/dev/null
cmake --build --preset native
ctest --preset native

echo "== Sanitizers and fuzzers"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize
