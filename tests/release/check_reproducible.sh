#!/usr/bin/env bash
# Builds the release of the repository's HEAD again in a clone in another folder, later,
# with another time zone, umask and locale, and checks that every file is byte for byte
# the one in DIST_DIR. When the repository has uncommitted changes, DIST_DIR does not
# come from HEAD alone: then two clones are built and compared with each other.
#
#   tests/release/check_reproducible.sh REPO DIST_DIR
set -euo pipefail
repo=$(realpath "$1")
dist=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# release CLONE_DIR TZ UMASK: clones HEAD into CLONE_DIR and runs the release there.
release() {
    git clone -q --no-hardlinks "$repo" "$1"
    echo "== release in $1 (TZ=$2, umask $3) at $(date -u +%H:%M:%S)"
    (cd "$1" && umask "$3" && TZ="$2" LANG=de_DE.UTF-8 bash scripts/release.sh >"$1.log" 2>&1) || {
        tail -40 "$1.log"
        return 1
    }
}

if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    echo "the repository has uncommitted changes: comparing two clones of HEAD instead"
    release "$work/first/wortsuche" Europe/Berlin 0002
    dist="$work/first/wortsuche/dist"
fi
other="$work/a/much/longer/folder/name/other"
release "$other" America/New_York 0077

differ=0
for name in $( (ls "$dist" && ls "$other/dist") | sort -u); do
    a="$dist/$name"
    b="$other/dist/$name"
    if [ ! -e "$a" ] || [ ! -e "$b" ]; then
        echo "DIFFERS: $name is in one release only"
        differ=1
    elif ! cmp -s "$a" "$b"; then
        echo "DIFFERS: $name"
        differ=1
        if command -v diffoscope >/dev/null 2>&1; then
            diffoscope --text - "$a" "$b" | head -60 || true
        fi
    fi
done
echo "== sums of the two releases"
for folder in "$dist" "$other/dist"; do
    echo "-- ${folder#"$work"/}"
    (cd "$folder" && ls -l --time-style=+ -- * && sha256sum -- *)
done
if [ "$differ" -ne 0 ]; then
    echo "check_reproducible: the two releases differ"
    exit 1
fi
echo "check_reproducible: both releases are byte for byte the same"
