#!/usr/bin/env bash
# The launcher of every link of the WebAssembly builds (RULE_LAUNCH_LINK): runs the link
# command it is given and fails it when the link printed a warning. The compilers' warnings
# are errors by -Werror; a link's come from emcc, wasm-ld and Binaryen's passes (Asyncify's
# about a listed function that is not in the module among them), which print them and go on.
#
#   fail_on_warning.sh COMMAND [ARGUMENT...]
set -uo pipefail
# Each stream stays what it is (a link with --trace names its inputs on standard output).
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$@" >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
if [ "$status" -eq 0 ] && grep -qi 'warning' "$out" "$err"; then
    echo "fail_on_warning: the link printed a warning (above), so it fails" >&2
    status=1
fi
exit "$status"
