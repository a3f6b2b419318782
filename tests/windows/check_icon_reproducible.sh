#!/usr/bin/env bash
# Rebuilds the program icon from its drawings into a temporary directory,
# twice, and compares both results byte for byte with the committed
# app/icon/wortsuche.ico; also runs the icon checks of check_resources.py on
# the fresh build. Exit status 0 only if all three files are identical and
# the icon checks pass.
#
#   tests/windows/check_icon_reproducible.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
committed="$root/app/icon/wortsuche.ico"
make_icon="$root/app/icon/make_icon.sh"

if [[ ! -f "$committed" ]]; then
  echo "FAIL: $committed does not exist" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_icon" "$work/first.ico" >/dev/null
"$make_icon" "$work/second.ico" >/dev/null

status=0
if ! cmp -s "$work/first.ico" "$work/second.ico"; then
  echo "FAIL: two builds of the icon differ:" >&2
  cmp "$work/first.ico" "$work/second.ico" >&2 || true
  status=1
else
  echo "ok: two builds are identical ($(wc -c <"$work/first.ico") bytes)"
fi

if ! cmp -s "$work/first.ico" "$committed"; then
  echo "FAIL: a fresh build differs from the committed app/icon/wortsuche.ico:" >&2
  cmp "$work/first.ico" "$committed" >&2 || true
  echo "      (rerun app/icon/make_icon.sh after changing a drawing, and commit the" >&2
  echo "      result; a different ImageMagick version also changes the bytes, this" >&2
  echo "      one is: $( (/usr/bin/convert -version 2>/dev/null || true) | head -1))" >&2
  status=1
else
  echo "ok: fresh build matches the committed app/icon/wortsuche.ico"
fi

# The fresh build must also have the structure the program needs.
if ! /usr/bin/python3 "$root/tests/windows/check_resources.py" --ico "$work/first.ico" >"$work/check.log"; then
  grep '^FAIL' "$work/check.log" >&2 || cat "$work/check.log" >&2
  echo "FAIL: the fresh build is not a valid six-size 32-bit icon" >&2
  status=1
else
  echo "ok: fresh build has six 32-bit images of 256, 128, 64, 48, 32 and 16 px"
fi

exit "$status"
