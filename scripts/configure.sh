#!/usr/bin/env bash
# Configures the build folder of a CMake preset; a folder made earlier with another generator
# (the presets once used make) is emptied first, so an older checkout's build folder still works.
#   scripts/configure.sh PRESET [CMAKE OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
case $preset in
  release | ci) folder=build ;;
  dev) folder=build-dev ;;
  sanitizers) folder=build-asan ;;
  fuzz) folder=build-fuzz ;;
  *) echo "unknown preset $preset" >&2; exit 2 ;;
esac
if [ -f "$folder/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$folder/CMakeCache.txt"; then
  echo "Emptying $folder: it was configured for another generator."
  rm -rf "$folder"
fi
cmake --preset "$preset" "$@" > /dev/null
