#!/usr/bin/env bash
# Builds wortsuche.ico from the MVG drawings next to this script.
#
#   app/icon/make_icon.sh [OUTPUT.ico]      (default: app/icon/wortsuche.ico)
#
# Six images, largest first: 256, 128, 64, 48, 32 and 16 px, all 32-bit
# BGRA with alpha; ImageMagick stores the 256 px one as a PNG (8-bit RGBA).
# wortsuche.mvg is drawn for 256 down to 32 px, wortsuche-16.mvg for 16 px.
#
# Every size is rasterised from the drawing on its own: the drawing is
# scaled to SS times the target size and box-filtered down by exactly SS,
# which gives area-exact edge coverage (ImageMagick's own antialiasing
# bleeds into pixels next to edges that sit exactly on the pixel grid).
#
# The output is byte-for-byte reproducible with the same ImageMagick build
# (the committed file comes from Debian 12's ImageMagick 6.9.11-60 Q16):
# no timestamps, no text chunks, one thread. tests/windows/check_icon_reproducible.sh
# compares a fresh build with the committed file.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/wortsuche.ico}

# /usr/local/bin may hold something else called convert; use the real one.
if [[ -x /usr/bin/magick ]]; then
  im=(/usr/bin/magick)
elif [[ -x /usr/bin/convert ]]; then
  im=(/usr/bin/convert)
else
  echo "make_icon.sh: ImageMagick not found (/usr/bin/magick or /usr/bin/convert)" >&2
  exit 1
fi

readonly SS=8
readonly big="$here/wortsuche.mvg"     # 256 x 256 grid
readonly small="$here/wortsuche-16.mvg" # 16 x 16 grid

# image SIZE DRAWING GRID: arguments for one parenthesised image.
args=()
image() {
  local size=$1 drawing=$2 grid=$3
  local canvas=$((size * SS))
  # Scale factor from the drawing's grid to the supersampled canvas, exact
  # in decimal for the sizes used here.
  local scale
  scale=$(LC_ALL=C awk -v c="$canvas" -v g="$grid" 'BEGIN { printf "%.6f", c / g }')
  # The -0.5 shift puts grid 0,0 on the top left pixel corner
  # (ImageMagick puts pixel centres on whole coordinates).
  args+=( '(' -size "${canvas}x${canvas}" xc:none
          -draw "affine $scale,0,0,$scale,-0.5,-0.5
$(cat "$drawing")"
          -filter box -resize "${size}x${size}"
          -alpha on -type TrueColorAlpha -depth 8
          +set date:create +set date:modify ')' )
}

image 256 "$big" 256
image 128 "$big" 256
image 64 "$big" 256
image 48 "$big" 256
image 32 "$big" 256
image 16 "$small" 16

tmp=$(mktemp "${out}.XXXXXX")
trap 'rm -f "$tmp"' EXIT

LC_ALL=C "${im[@]}" -limit thread 1 "${args[@]}" \
  -strip \
  -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt,bKGD,pHYs,vpAg \
  -define png:color-type=6 -define png:bit-depth=8 \
  "ICO:$tmp"

chmod 644 "$tmp"
mv -f "$tmp" "$out"
trap - EXIT
echo "wrote $out"
