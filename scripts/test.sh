#!/usr/bin/env bash
# Builds QuorinMet and runs all its tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# The number tests run under a German locale too, to prove "." stays the decimal point.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  run_as_root=()
  if [ "$(id -u)" -ne 0 ]; then run_as_root=(sudo); fi
  "${run_as_root[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
