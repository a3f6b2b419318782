#!/usr/bin/env bash
# The code's habits, checked: every C++ file of the repository formatted as .clang-format
# says, every shell script clean under shellcheck, every Python file clean under pycodestyle
# at .clang-format's column limit (100), every JavaScript file clean under ESLint
# (eslint.config.mjs; ESLint as package-lock.json pins it, installed with `npm ci` when
# node_modules is missing or older than the lock), and the product's names as
# CONTRIBUTING.md rules them (scripts/lint-naming.sh). Exit status 1 on a violation.
#
#   bash scripts/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
# Tracked files that are there (a file deleted but not yet committed is not checked).
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.c' | while read -r f; do
    [ -f "$f" ] && echo "$f"
done)
if clang-format --dry-run -Werror "${sources[@]}"; then
    echo "lint: ${#sources[@]} C++ files formatted"
else
    echo "lint: C++ files differ from clang-format (run clang-format -i on them)" >&2
    status=1
fi

mapfile -t scripts < <(git ls-files '*.sh' .ci/run | while read -r f; do
    [ -f "$f" ] && echo "$f"
done)
if shellcheck -x -P SCRIPTDIR "${scripts[@]}"; then
    echo "lint: ${#scripts[@]} shell scripts pass shellcheck"
else
    echo "lint: shellcheck found problems" >&2
    status=1
fi
# Python: PEP 8 at the column limit of .clang-format.
mapfile -t python < <(git ls-files '*.py' | while read -r f; do
    [ -f "$f" ] && echo "$f"
done)
if pycodestyle --max-line-length=100 "${python[@]}"; then
    echo "lint: ${#python[@]} Python files pass pycodestyle"
else
    echo "lint: pycodestyle found problems" >&2
    status=1
fi
# JavaScript: ESLint with the rules of eslint.config.mjs. npm keeps what it installed in
# node_modules/.package-lock.json: missing or older than the lock (or package.json), the
# modules are installed again as the lock has them.
installed=node_modules/.package-lock.json
if [ ! -f "$installed" ] || [ package-lock.json -nt "$installed" ] ||
    [ package.json -nt "$installed" ]; then
    echo "lint: npm ci (ESLint)" >&2
    npm ci --no-audit --no-fund >&2
fi
mapfile -t javascript < <(git ls-files '*.js' '*.mjs' '*.cjs' | while read -r f; do
    [ -f "$f" ] && echo "$f"
done)
if node_modules/.bin/eslint --max-warnings 0 "${javascript[@]}"; then
    echo "lint: ${#javascript[@]} JavaScript files pass ESLint"
else
    echo "lint: ESLint found problems" >&2
    status=1
fi
if ! bash scripts/lint-naming.sh; then
    status=1
fi
exit "$status"
