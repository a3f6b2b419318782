#!/usr/bin/env bash
# Checks the release files that scripts/release.sh wrote: the set of files and their sums,
# one version across them, the zips' entries, that the Windows zip's program is byte for
# byte the program of the Windows build tree that the resource checks and the end-to-end
# suite under Wine test, and that the web zip's page is the page of the web build tree
# that the browser tests open, with no path of the build in it. The Debian package gets
# tests/release/check_deb.sh.
#
#   tests/release/check_dist.sh DIST_DIR WIN64_BUILD_DIR PROJECT_VERSION WEB_BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -ne 4 ]; then
    sed -n '9s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
dist=$(realpath "$1")
win64=$(realpath "$2")
project_version=$3
web=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/checks.sh"

zip=$(find "$dist" -maxdepth 1 -name 'wortsuche-*-win64.zip' -printf '%f\n')
if [ "$(wc -w <<<"$zip")" -ne 1 ]; then
    echo "FAIL: one wortsuche-<version>-win64.zip in $dist, found: ${zip:-none}"
    exit 1
fi
version=${zip#wortsuche-}
version=${version%-win64.zip}
echo "version: $version"
check "the version is $project_version, or $project_version+<build metadata>" \
    grep -qE "^${project_version//./\\.}(\+[0-9A-Za-z-]+(\.[0-9A-Za-z-]+)*)?$" <<<"$version"
check "dist/ holds the two zips, the package and SHA256SUMS, nothing else" test \
    "$(cd "$dist" && LC_ALL=C ls)" = \
    "$(printf '%s\n' SHA256SUMS "wortsuche-$version-web.zip" "wortsuche-$version-win64.zip" \
        "wortsuche_${version}_amd64.deb")"
check "SHA256SUMS covers the three files, and they match it" bash -c \
    "cd '$dist' && test \$(wc -l <SHA256SUMS) -eq 3 && sha256sum --quiet -c SHA256SUMS"

# The zip.
check "the zip holds wortsuche.exe, README.txt, LICENSE.txt, THIRD_PARTY_NOTICES.txt" test \
    "$(/usr/bin/python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$dist/$zip")" = \
    "wortsuche.exe README.txt LICENSE.txt THIRD_PARTY_NOTICES.txt"
(cd "$work" && unzip -q "$dist/$zip")
check "the zip's wortsuche.exe is the one the Windows build's tests run" \
    cmp "$work/wortsuche.exe" "$win64/app/wortsuche.exe"
if /usr/bin/python3 "$root/tests/windows/check_resources.py" "$work/wortsuche.exe" \
    --version "$project_version" --product-version "$version" >"$work/resources.log"; then
    echo "ok:   the zip's wortsuche.exe passes the resource checks, ProductVersion $version"
else
    grep FAIL "$work/resources.log"
    echo "FAIL: the zip's wortsuche.exe: resource checks"
    failures=$((failures + 1))
fi
check "LICENSE.txt is the project's LICENSE, with Windows line ends" \
    cmp <(sed 's/$/\r/' "$root/LICENSE") "$work/LICENSE.txt"
check "THIRD_PARTY_NOTICES.txt is the project's, with Windows line ends" \
    cmp <(sed 's/$/\r/' "$root/THIRD_PARTY_NOTICES.txt") "$work/THIRD_PARTY_NOTICES.txt"
check "README.txt names the version $version" grep -qF "wortsuche $version for Windows" \
    "$work/README.txt"
check "README.txt names the Windows versions of the manifest" grep -qF \
    "Windows Vista, 7," "$work/README.txt"

# The web zip.
web_zip=wortsuche-$version-web.zip
check "the web zip holds wortsuche.html, README.txt, LICENSE.txt, THIRD_PARTY_NOTICES.txt" test \
    "$(/usr/bin/python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$dist/$web_zip")" = \
    "wortsuche.html README.txt LICENSE.txt THIRD_PARTY_NOTICES.txt"
mkdir "$work/web"
(cd "$work/web" && unzip -q "$dist/$web_zip")
check "the web zip's wortsuche.html is the page the browser tests open" \
    cmp "$work/web/wortsuche.html" "$web/app/wortsuche.html"
if /usr/bin/python3 "$root/tests/release/check_page.py" "$work/web/wortsuche.html" "$root" "$web" \
    "$(realpath "$win64/..")" /usr/share/emscripten >"$work/page.log"; then
    echo "ok:   the page holds no path of the build (its text and its wasm)"
else
    grep error "$work/page.log"
    echo "FAIL: the page holds paths of the build"
    failures=$((failures + 1))
fi
check "the web zip's LICENSE.txt is the project's LICENSE, with Windows line ends" \
    cmp <(sed 's/$/\r/' "$root/LICENSE") "$work/web/LICENSE.txt"
check "the web zip's THIRD_PARTY_NOTICES.txt is the project's, with Windows line ends" \
    cmp <(sed 's/$/\r/' "$root/THIRD_PARTY_NOTICES.txt") "$work/web/THIRD_PARTY_NOTICES.txt"
check "the notices name the page's components" \
    grep -qE '^In: .*\bweb\b' "$work/web/THIRD_PARTY_NOTICES.txt"
check "the web README.txt names the version $version" \
    grep -qF "wortsuche $version for the browser" "$work/web/README.txt"
engines=$(bash "$root/scripts/lib/web-engines.sh")
check "the web README.txt names the engines the page is tested in: $engines" \
    grep -qF "$engines." "$work/web/README.txt"
check "the web README.txt has no placeholder left" bash -c "! grep -q @WORTSUCHE_ '$work/web/README.txt'"
check "the web README.txt says how to open the page: a double click, offline, nothing installed" \
    bash -c "grep -qF 'double click' '$work/web/README.txt' && grep -qF offline '$work/web/README.txt' && grep -qF 'needs nothing installed' '$work/web/README.txt'"

bash "$root/tests/release/check_deb.sh" "$dist/wortsuche_${version}_amd64.deb" "$version" ||
    failures=$((failures + 1))

checks_done check_dist
