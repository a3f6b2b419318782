#!/usr/bin/env bash
# Shows that tests/release/check_notices.py fails when it should. For each
# PLATFORM=BUILD_DIR given, on that build's real linker map (for web: the
# --trace list of a second link of the page's program, which
# tests/release/web_link_trace.py makes, and its script) and on copies of
# the map and of the notices file that are wrong in one way each:
#  - the real map and notices pass, and name at least one component;
#  - a map with an extra archive member of an unknown library fails with
#    "no component known";
#  - a map with an extra start-up object of an unknown library fails the same way;
#  - the notices without the section of a component that is inside the
#    program fail, naming that component (tried for every component found);
#  - the notices with an extra section for winpthreads, which is not linked
#    in, fail as a stale notice.
# Each wrong variant must fail with exit status 1 and that one error only.
#
#   tests/release/check_notices_test.sh PYTHON SOURCE_DIR NOTICES PLATFORM=BUILD_DIR...
#   e.g. tests/release/check_notices_test.sh /usr/bin/python3 . THIRD_PARTY_NOTICES.txt \
#            windows=build/win64 linux=build/linux web=build/web
set -euo pipefail

usage() {
  sed -n '18,20s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
[ $# -ge 4 ] || usage

python=$1
source_dir=$2
notices=$3
shift 3
checker="$(cd "$(dirname "$0")" && pwd)/check_notices.py"
notices_name=$(basename "$notices")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
log="$work/checker.log"

ok() {
  echo "ok:      $1"
  passed=$((passed + 1))
}

not_ok() {
  echo "NOT OK:  $1"
  sed 's/^/    | /' "$log"
  failed=$((failed + 1))
}

check() { # checker options
  "$python" "$checker" "${common[@]}" "$@" >"$log" 2>&1
}

expect_pass() { # WHAT checker options
  local what=$1
  shift
  if check "$@"; then
    ok "$what passes"
  else
    not_ok "$what should pass"
  fi
}

expect_error() { # WHAT MESSAGE checker options
  local what=$1 message=$2 status=0
  shift 2
  check "$@" || status=$?
  local errors
  errors=$(grep -c '^error: ' "$log" || true)
  if [ "$status" -eq 1 ] && [ "$errors" -eq 1 ] && grep -qF "error: $message" "$log"; then
    ok "$what fails: $message"
  else
    not_ok "$what should fail (status 1, one error) with: $message (status $status, $errors errors)"
  fi
}

without_section() { # ID NOTICES OUT: the notices without the section of ID
  awk -v id="$1" '
    /^Component:/ { skip = ($2 == id) }
    /^==========/ { skip = 0 }
    !skip' "$2" >"$3"
}

for given in "$@"; do
  platform=${given%%=*}
  build=${given#*=}
  [ "$platform" != "$given" ] || usage
  case_dir="$work/$platform"
  mkdir -p "$case_dir"
  common=(--platform "$platform" --build "$build" --source "$source_dir")
  inputs=--map
  case $platform in
    windows) map=$build/app/wortsuche.exe.map ;;
    linux) map=$build/app/wortsuche.map ;;
    web)
      map=$case_dir/wortsuche.trace
      inputs=--trace
      common+=(--script "$build/app/wortsuche.js")
      if ! "$python" "$(dirname "$checker")/web_link_trace.py" "$build" wortsuche "$map" >"$log"; then
        cat "$log" >&2
        exit 2
      fi
      ;;
    *) usage ;;
  esac
  if [ ! -f "$map" ]; then
    echo "no linker map $map for $given" >&2
    exit 2
  fi

  # The real inputs, and the components they show.
  expect_pass "$platform: the real map and notices" "$inputs" "$map" --notices "$notices"
  mapfile -t components < <(awk '/^components inside/ { on = 1; next }
                                  on && /^  [^ ]/ { print $1; next }
                                  { on = 0 }' "$log")
  if [ "${#components[@]}" -gt 0 ]; then
    ok "$platform: components found: ${components[*]}"
  else
    not_ok "$platform: the real map should show components"
  fi

  # An archive member of a library that the table does not know.
  fake_member='/usr/lib/x86_64-linux-gnu/libfoo.a(foo.o)'
  if [ "$inputs" = --trace ]; then
    { cat "$map"; echo "$fake_member"; } >"$case_dir/member.map"
  else
    awk -v member="$fake_member" '
      { print }
      index($0, "Archive member included to satisfy reference by file") == 1 {
        print ""
        print member
        print "                              CMakeFiles/wortsuche.dir/wortsuche.cpp.o (foo)"
      }' "$map" >"$case_dir/member.map"
  fi
  if grep -qxF "$fake_member" "$case_dir/member.map"; then
    expect_error "$platform: a map with $fake_member" "no component known for $fake_member" \
      "$inputs" "$case_dir/member.map" --notices "$notices"
  else
    not_ok "$platform: the map has no archive member section to add $fake_member to"
  fi

  # A plain object of a library that the table does not know.
  fake_object=/usr/lib/x86_64-linux-gnu/foo-start.o
  if [ "$inputs" = --trace ]; then
    { cat "$map"; echo "$fake_object"; } >"$case_dir/object.map"
  else
    { cat "$map"; echo "LOAD $fake_object"; } >"$case_dir/object.map"
  fi
  expect_error "$platform: a map with $fake_object" "no component known for $fake_object" \
    "$inputs" "$case_dir/object.map" --notices "$notices"

  # Each component's notice left out.
  for component in "${components[@]}"; do
    mkdir -p "$case_dir/without-$component"
    copy="$case_dir/without-$component/$notices_name"
    without_section "$component" "$notices" "$copy"
    if grep -q "^Component: $component\$" "$copy" || cmp -s "$notices" "$copy"; then
      not_ok "$platform: could not take the section of $component out of the notices"
      continue
    fi
    expect_error "$platform: the notices without $component" \
      "$component is linked into the $platform program but $notices_name has no notice for it" \
      "$inputs" "$map" --notices "$copy"
  done

  # A notice for a component that is not linked in.
  mkdir -p "$case_dir/stale"
  copy="$case_dir/stale/$notices_name"
  { cat "$notices"; printf '\n%s\nComponent: winpthreads\nIn: %s\n\nwinpthreads\n' \
    "========================================================================" "$platform"; } >"$copy"
  expect_error "$platform: the notices with a section for winpthreads" \
    "winpthreads: $notices_name has a notice for the $platform program but winpthreads is not inside it (a stale notice)" \
    "$inputs" "$map" --notices "$copy"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
