#!/usr/bin/env bash
# Tries out the resources end to end:
#  1. builds the scratch program with app/resources.cmake (with and without
#     the form) and checks both with tests/windows/check_resources.py;
#  2. builds variants that are broken in one way each (icon, manifest,
#     version information, form, imports, subsystem, machine, size) and
#     makes sure the checker rejects every one of them for the right reason.
#
#   tests/windows/resource_checker/run_checks.sh [WORK_DIR]     (default: a new temp dir)
set -euo pipefail

root=$(cd "$(dirname "$0")/../../.." && pwd)
here="$root/tests/windows/resource_checker"
checker=(/usr/bin/python3 "$root/tests/windows/check_resources.py")
work=${1:-$(mktemp -d)}
mkdir -p "$work"
echo "work directory: $work"

cxx=x86_64-w64-mingw32-g++
windres=x86_64-w64-mingw32-windres
# Stripped (-s): the static C++ runtime brings debug sections that alone
# would push a tiny program past the checker's 512 KiB limit.
static=(-s -static -static-libgcc -static-libstdc++)

failures=0
log="$work/checker.log"

expect_pass() { # EXE [checker options]
  if "${checker[@]}" "$@" >"$log" 2>&1; then
    echo "pass as expected:  $*"
  else
    echo "UNEXPECTED FAIL:   $*"
    grep FAIL "$log" || cat "$log"
    failures=$((failures + 1))
  fi
}

expect_fail() { # REASON EXE [checker options]
  local reason=$1
  shift
  if "${checker[@]}" "$@" >"$log" 2>&1; then
    echo "UNEXPECTED PASS:   $* (wanted: $reason)"
    failures=$((failures + 1))
  elif ! grep '^FAIL' "$log" | grep -qF -- "$reason"; then
    echo "WRONG REASON:      $* (wanted: $reason)"
    grep '^FAIL' "$log" || cat "$log"
    failures=$((failures + 1))
  else
    echo "rejected as wanted: $(basename "$1"): $(grep '^FAIL' "$log" | grep -F -- "$reason" | head -1)"
  fi
}

# --- 1. the CMake snippet --------------------------------------------------
cmake -S "$here" -B "$work/cmake" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log"
cmake --build "$work/cmake" >>"$work/cmake.log"
expect_pass "$work/cmake/wortsuche.exe"
expect_pass "$work/cmake/wortsuche_noform.exe" --no-form
expect_pass "$root/app/icon/wortsuche.ico" --ico
expect_fail "RCDATA TFORM1 is missing" "$work/cmake/wortsuche_noform.exe"
expect_fail "RCDATA TFORM1 absent (--no-form): the resource is present" \
  "$work/cmake/wortsuche.exe" --no-form

# --- 2. broken variants ------------------------------------------------------
"$cxx" -std=c++20 -O2 -c "$here/main.cpp" -o "$work/main.o"

# variant NAME: a private copy of the resource sources to damage.
variant() {
  local dir="$work/$1"
  rm -rf "$dir"
  mkdir -p "$dir/icon"
  cp "$root/app/wortsuche.rc" "$work/cmake/wortsuche_resources/version.h" \
    "$root/app/wortsuche.manifest" "$dir/"
  cp "$root/app/icon/wortsuche.ico" "$dir/icon/"
  cp "$here/sample_form.json" "$dir/form.json"
  echo "$dir"
}

# build NAME [LINK OPTIONS...]: compiles NAME's resources and links NAME.exe.
build() {
  local name=$1
  shift
  local dir="$work/$name"
  # The doubled escaping survives the shell windres runs its preprocessor in.
  "$windres" -I "$dir" -DWORTSUCHE_FORM_FILE=\\\""$dir/form.json"\\\" \
    "$dir/wortsuche.rc" -O coff -o "$dir/res.o"
  "$cxx" "$work/main.o" "$dir/res.o" "$@" -o "$work/$name.exe"
}

# The untouched copy passes, so each failure below comes from its damage.
variant control >/dev/null
build control -mwindows "${static[@]}"
expect_pass "$work/control.exe"

for kind in drop16 bits24 group24 noalpha opaque pngrgb pngcrc dup32; do
  dir=$(variant "icon_$kind")
  /usr/bin/python3 "$here/mutate_ico.py" "$kind" "$root/app/icon/wortsuche.ico" \
    "$dir/icon/wortsuche.ico"
  build "icon_$kind" -mwindows "${static[@]}"
done
expect_fail "MAINICON has 6 images: it has 5" "$work/icon_drop16.exe"
expect_fail "biBitCount is 24, expected 32" "$work/icon_bits24.exe"
expect_fail "MAINICON 64x64 directory entry says 32 bpp: wBitCount 8" "$work/icon_group24.exe"
expect_fail "alpha channel is zero everywhere" "$work/icon_noalpha.exe"
expect_fail "MAINICON 128x128 (BITMAPINFOHEADER, 32 bpp): no transparent pixel" \
  "$work/icon_opaque.exe"
expect_fail "colour type 2; expected 8-bit RGBA" "$work/icon_pngrgb.exe"
expect_fail "PNG chunk b'IHDR' has a wrong CRC" "$work/icon_pngcrc.exe"
expect_fail "they are 256, 128, 64, 48, 32, 32 px" "$work/icon_dup32.exe"
expect_fail "icon has 6 images: it has 5" "$work/icon_drop16/icon/wortsuche.ico" --ico

dir=$(variant icon_second_group)
sed -i 's|^MAINICON ICON .*|&\nAAAICON ICON "icon/wortsuche.ico"|' "$dir/wortsuche.rc"
build icon_second_group -mwindows "${static[@]}"
expect_fail "the first group is AAAICON" "$work/icon_second_group.exe"

# manifest_variant NAME SED-SCRIPT REASON
manifest_variant() {
  local dir
  dir=$(variant "manifest_$1")
  sed -i "$2" "$dir/wortsuche.manifest"
  if cmp -s "$dir/wortsuche.manifest" "$root/app/wortsuche.manifest"; then
    echo "SED DID NOTHING:   manifest_$1"
    failures=$((failures + 1))
  fi
  build "manifest_$1" -mwindows "${static[@]}"
  expect_fail "$3" "$work/manifest_$1.exe"
}
manifest_variant dpiaware 's|>false</dpiAware>|>true</dpiAware>|' "dpiAware is false: it is 'true'"
manifest_variant no81 '/1f676c76-80e1-4239-95bb-83d0f6d0da78/d' "missing Windows 8.1"
manifest_variant admin 's|asInvoker|requireAdministrator|' 'requestedExecutionLevel is level="asInvoker"'
manifest_variant comctl5 's|version="6.0.0.0"|version="5.82.0.0"|' 'dependency is language="*"'
manifest_variant identity 's|name="CompanyName.ProductName.AppName"|name="wortsuche"|' \
  'assemblyIdentity is name="CompanyName.ProductName.AppName"'
manifest_variant description 's|Your application description.|wortsuche|' \
  'description is "Your application description."'
manifest_variant awareness \
  's|</windowsSettings>|<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness></windowsSettings>|' \
  "no dpiAwareness setting"
manifest_variant broken 's|</assembly>||' "manifest is not well-formed XML"

dir=$(variant manifest_twice)
sed -i 's|^CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST .*|&\n2 RT_MANIFEST "wortsuche.manifest"|' \
  "$dir/wortsuche.rc"
build manifest_twice -mwindows "${static[@]}"
expect_fail "no other RT_MANIFEST resources: also found 2" "$work/manifest_twice.exe"

dir=$(variant version_name)
sed -i 's|WORTSUCHE_PRODUCT_NAME "wortsuche"|WORTSUCHE_PRODUCT_NAME "Wortsuche"|' "$dir/version.h"
build version_name -mwindows "${static[@]}"
expect_fail "ProductName \"wortsuche\": it is 'Wortsuche'" "$work/version_name.exe"

for kind in product file; do
  dir=$(variant "version_$kind")
  sed -i "s|\(${kind^^}_VERSION_STRING\) \"1\\.0\\.0|\1 \"1.0.1|" "$dir/version.h"
  build "version_$kind" -mwindows "${static[@]}"
done
expect_fail "ProductVersion \"1.0.1\" is 1.0.0[+build metadata]" "$work/version_product.exe"
expect_fail "FileVersion \"1.0.0.0\": it is '1.0.1.0'" "$work/version_file.exe"
expect_fail "FILEVERSION 1.1.0.0: it is 1.0.0.0" "$work/control.exe" --version 1.1.0

dir=$(variant version_english)
sed -i 's|"040704B0"|"040904B0"|; s|0x0407, 1200|0x0409, 1200|' "$dir/wortsuche.rc"
build version_english -mwindows "${static[@]}"
expect_fail "Translation is German (0x0407), Unicode (1200): found 0x0409/1200" \
  "$work/version_english.exe"

dir=$(variant form_invalid)
printf '{"window": {"title": "Wortsuche im String",\n' >"$dir/form.json"
build form_invalid -mwindows "${static[@]}"
expect_fail "RCDATA TFORM1 is not valid UTF-8 JSON" "$work/form_invalid.exe"

dir=$(variant too_large)
head -c 600000 /dev/zero | tr '\0' 'x' >"$dir/padding.bin"
printf 'PADDING RCDATA "padding.bin"\n' >>"$dir/wortsuche.rc"
build too_large -mwindows "${static[@]}"
expect_fail "bytes too large" "$work/too_large.exe"

variant console >/dev/null
build console -mconsole "${static[@]}"
expect_fail "subsystem Windows GUI (2): subsystem is 3" "$work/console.exe"

variant dynamic >/dev/null
build dynamic -mwindows -s
expect_fail "imports libstdc++-6.dll: MinGW runtime DLL" "$work/dynamic.exe"

dir=$(variant extra_dll)
printf '#include <winsock2.h>\nint wortsuche_extra(void) { return WSAGetLastError(); }\n' \
  >"$dir/extra.c"
x86_64-w64-mingw32-gcc -c "$dir/extra.c" -o "$dir/extra.o"
build extra_dll -mwindows "${static[@]}" -Wl,--undefined=wortsuche_extra "$dir/extra.o" -lws2_32
expect_fail "imports WS2_32.dll: not a DLL that every Windows has" "$work/extra_dll.exe"

if command -v i686-w64-mingw32-g++ >/dev/null && command -v i686-w64-mingw32-windres >/dev/null; then
  dir=$(variant x86)
  i686-w64-mingw32-windres -I "$dir" -DWORTSUCHE_FORM_FILE=\\\""$dir/form.json"\\\" \
    "$dir/wortsuche.rc" -O coff -o "$dir/res.o"
  i686-w64-mingw32-g++ -std=c++20 -O2 "$here/main.cpp" "$dir/res.o" -mwindows "${static[@]}" \
    -o "$work/x86.exe"
  expect_fail "machine x86-64 (0x8664): machine is 0x014c" "$work/x86.exe"
fi

"$cxx" "$work/main.o" -mwindows "${static[@]}" -o "$work/no_resources.exe"
expect_fail "RT_GROUP_ICON MAINICON is missing" "$work/no_resources.exe"
expect_fail "RT_MANIFEST 1 (CREATEPROCESS_MANIFEST_RESOURCE_ID) is missing" \
  "$work/no_resources.exe"
expect_fail "VERSIONINFO (RT_VERSION 1) is missing" "$work/no_resources.exe"

expect_fail "not a readable PE file: no MZ signature" "$here/main.cpp"

if ((failures)); then
  echo "$failures problem(s)"
  exit 1
fi
echo "all resource checks behave as expected"
