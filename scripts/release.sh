#!/usr/bin/env bash
# Builds the release files from fresh build trees and writes them to dist/:
#   wortsuche-<version>-win64.zip    the Windows program, its licence, notices and README
#   wortsuche_<version>_amd64.deb    the native Linux program as a Debian package
#   wortsuche-<version>-web.zip      the page, its licence, notices and README
#   SHA256SUMS                       the sums of the three
# The same commit gives the same bytes in any folder and at any time: every date in the
# files is the last commit's time (SOURCE_DATE_EPOCH), and no path, host or user name
# of the build goes into them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/deps.sh
wortsuche_install "${WORTSUCHE_RELEASE_PACKAGES[@]}"

# What the build sees of the machine: nothing that differs from one to the next.
export LC_ALL=C.UTF-8 TZ=UTC
umask 022
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
    echo "release: the working tree has uncommitted changes; the version says .dirty" >&2
fi

jobs="${WORTSUCHE_JOBS:-$(nproc)}"
rm -rf build/release dist
echo "== Windows program and its zip"
cmake --preset win64 -B build/release/win64 >/dev/null
cmake --build build/release/win64 --parallel "$jobs"
cmake --build build/release/win64 --target wortsuche_zip

echo "== Linux program and its Debian package"
cmake --preset linux -B build/release/linux >/dev/null
cmake --build build/release/linux --parallel "$jobs"
(cd build/release/linux && cpack --config CPackConfig.cmake >/dev/null)

echo "== The page and its zip"
export NODE_PATH=/usr/share/nodejs
web_version=$(cmake --preset web -B build/release/web | sed -n 's/^-- wortsuche version //p')
cmake --build build/release/web --parallel "$jobs"
bash scripts/lib/web-zip.sh build/release/web "$web_version" "$SOURCE_DATE_EPOCH" >/dev/null

mkdir dist
cp build/release/win64/package/*.zip build/release/linux/package/*.deb \
    build/release/web/package/*.zip dist/
(cd dist && sha256sum -- *.deb *.zip > SHA256SUMS)
echo "== dist/"
(cd dist && ls -l --time-style=+ -- * && cat SHA256SUMS)
