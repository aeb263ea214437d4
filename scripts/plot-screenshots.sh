#!/usr/bin/env bash
# Takes docs/main-window.png, docs/plot-cv.png and docs/plot-transient.png: the real window on a
# virtual X display against the simulator, as it starts, then after a C-V run and a transient
# the Plot page as the window shows it.
#   scripts/plot-screenshots.sh [BUILD]   (default build-dev, a build with the tests)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-dev}
root=$PWD
if [ "$build" = build-dev ]; then bash scripts/configure.sh dev; fi
cmake --build "$build" --target quorinmet-plot-screenshots -j2 > /dev/null

work=$(mktemp -d)
cp "$build/tests/ui/quorinmet-plot-screenshots" "$work/"
cp quorin_web.rtf "$work/"
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
(cd "$work" && DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb \
  ./quorinmet-plot-screenshots "$root/docs/plot-cv.png" "$root/docs/plot-transient.png" \
    "$root/docs/main-window.png")
echo "docs/main-window.png, docs/plot-cv.png and docs/plot-transient.png written"
