#!/usr/bin/env bash
# Prints the browser engines the page is tested in, with the versions of Debian's packages
# installed here (dpkg-query), as the web zip's README.txt names them, on one line:
#   Chromium 156.0.8078.149, Firefox ESR 153.9.0esr and WebKitGTK 2.50.6
# Exit status 1, with the missing packages named, where one of them is not installed.
#
#   scripts/lib/web-engines.sh
set -euo pipefail

# The engine's name and the package whose version it is (WebKitGTK's MiniBrowser is in
# libwebkit2gtk-4.1-0, which webkit2gtk-driver's WebKitWebDriver starts).
engines=("Chromium:chromium" "Firefox ESR:firefox-esr" "WebKitGTK:libwebkit2gtk-4.1-0")
names=()
missing=()
for entry in "${engines[@]}"; do
    package="${entry##*:}"
    version=$(dpkg-query -W -f='${db:Status-Abbrev}${Version}' "$package" 2>/dev/null || true)
    if [[ $version != ii* ]]; then
        missing+=("$package")
        continue
    fi
    version="${version#ii }"
    # The upstream version: without the epoch and Debian's revision.
    version="${version#*:}"
    names+=("${entry%%:*} ${version%-*}")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "web-engines: not installed: ${missing[*]} (scripts/lib/deps.sh: WORTSUCHE_WEB_TEST_PACKAGES)" >&2
    exit 1
fi
echo "${names[0]}, ${names[1]} and ${names[2]}"
