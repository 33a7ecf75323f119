#!/bin/sh
# Fails when a C or C++ file of the tree differs from what clang-format makes
# of it with the tree's .clang-format, and names the files. With --fix,
# formats them in place instead.
set -u
cd "$(dirname "$0")/.." || exit 1
command -v clang-format >/dev/null || { echo "clang-format is missing (Debian package clang-format)"; exit 1; }
list=$(mktemp) && report=$(mktemp) || exit 1
trap 'rm -f "$list" "$report"' EXIT
git ls-files '*.c' '*.cpp' '*.h' >"$list" || exit 1
[ -s "$list" ] || { echo "no files to check"; exit 1; }
if [ "${1:-}" = --fix ]; then
    xargs -P "$(nproc)" -n 20 clang-format -i <"$list"
    exit
fi
if xargs clang-format --dry-run --Werror <"$list" >"$report" 2>&1; then
    echo "$(wc -l <"$list") files formatted"
    exit 0
fi
bad=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/  \1/p' "$report" | sort -u)
if [ -n "$bad" ]; then
    echo "not formatted (scripts/check-format.sh --fix formats them):"
    echo "$bad"
else
    cat "$report"
fi
exit 1
