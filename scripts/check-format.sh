#!/usr/bin/env bash
# Fails when a C++ source of the repository differs from what clang-format makes of it with the
# committed .clang-format; prints the files that do.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run --Werror "${sources[@]}" 2> "$report"; then
  grep -o '^[^:]*:[0-9]*' "$report" | cut -d: -f1 | sort -u | sed 's/^/  not formatted: /' >&2
  echo "Run: clang-format -i \$(git ls-files '*.cpp' '*.h')" >&2
  exit 1
fi
echo "Format check: ${#sources[@]} sources as clang-format writes them."
