#!/usr/bin/env bash
# The names in the product's code (ui/, text/, form/, app/) checked against the rules of
# CONTRIBUTING.md, as .clang-tidy and text/.clang-tidy write them down, with clang-tidy's
# readability-identifier-naming. Each source is checked as the build that compiles it sees
# it (the Win32 backend with mingw-w64's headers, the web backend with Emscripten's), its
# headers with it. Configures the presets into build/naming/ (no build); a source that no
# build compiles is a failure, so that none goes unchecked. Exit status 1 on a violation.
#
#   bash scripts/lint-naming.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
out="$root/build/naming"
mkdir -p "$out"

export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
for preset in native linux win64 web; do
    if ! cmake --preset "$preset" -B "$out/$preset" -DWORTSUCHE_TESTS=OFF >"$out/$preset.log" 2>&1
    then
        cat "$out/$preset.log" >&2
        echo "lint-naming: cannot configure the $preset preset" >&2
        exit 1
    fi
done

# The clang flags that make clang-tidy see the headers each cross build compiles with.
mingw_flags=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
while read -r dir; do
    mingw_flags+=("--extra-arg=-isystem$dir")
done < <(x86_64-w64-mingw32-g++ -xc++ -E -v - </dev/null 2>&1 |
    sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/p' |
    sed -n 's/^ \(.*\/c++.*\)$/\1/p')
sysroot=/usr/share/emscripten/cache/sysroot
web_flags=(--extra-arg=--target=wasm32-unknown-emscripten "--extra-arg=--sysroot=$sysroot"
    "--extra-arg=-isystem$sysroot/include/c++/v1" "--extra-arg=-isystem$sysroot/include"
    --extra-arg=-D__EMSCRIPTEN__)

# Each tracked source of the product, with the first build that compiles it.
mapfile -t plan < <(git ls-files 'ui/*.cpp' 'text/*.cpp' 'form/*.cpp' 'app/*.cpp' |
    python3 -c '
import json, os, sys
out = sys.argv[1]
builds = {}
for preset in ("native", "linux", "win64", "web"):
    with open(os.path.join(out, preset, "compile_commands.json")) as f:
        builds[preset] = {os.path.realpath(e["file"]) for e in json.load(f)}
for line in sys.stdin:
    source = line.strip()
    where = [p for p in builds if os.path.realpath(source) in builds[p]]
    print(where[0] if where else "none", source)
' "$out")

status=0
native=() linux=() win64=() web=()
for entry in "${plan[@]}"; do
    preset="${entry%% *}" source="${entry#* }"
    case "$preset" in
    native) native+=("$source") ;;
    linux) linux+=("$source") ;;
    win64) win64+=("$source") ;;
    web) web+=("$source") ;;
    *)
        echo "lint-naming: $source is compiled by no build, so its names go unchecked" >&2
        status=1
        ;;
    esac
done

# tidy PRESET FLAGS... -- SOURCES...: the sources checked in parallel, each as PRESET builds it.
tidy() {
    local preset="$1"
    shift
    local flags=()
    while [ "$1" != -- ]; do
        flags+=("$1")
        shift
    done
    shift
    [ $# -gt 0 ] || return 0
    printf '%s\n' "$@" | xargs -P "$(nproc)" -n 1 clang-tidy --quiet -p "$out/$preset" \
        "--header-filter=^$root/(ui|text|form|app)/" "${flags[@]}" 2>&1 |
        grep -v '^[0-9]* warnings\? generated\.$' |
        grep -v '^Suppressed [0-9]* warnings' |
        grep -v '^Use -header-filter=' || true
}

report="$out/report.txt"
{
    tidy native -- "${native[@]}"
    tidy linux -- "${linux[@]}"
    tidy win64 "${mingw_flags[@]}" -- "${win64[@]}"
    tidy web "${web_flags[@]}" -- "${web[@]}"
} >"$report"
if grep -q 'error:' "$report"; then
    cat "$report" >&2
    echo "lint-naming: names that break the rules of CONTRIBUTING.md (see above)" >&2
    status=1
fi
echo "lint-naming: ${#plan[@]} sources of ui/, text/, form/ and app/ checked" \
    "(${#native[@]} native, ${#linux[@]} Qt, ${#win64[@]} Win32, ${#web[@]} web)"
exit "$status"
