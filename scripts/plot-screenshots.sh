#!/usr/bin/env bash
# Takes docs/main-window.png, docs/plot-cv.png and docs/plot-transient.png: the real window on a
# virtual X display against the simulator, as it starts, then after a C-V run and a transient
# the Plot page as the window shows it.
#   scripts/plot-screenshots.sh [BUILD]   (default build-dev, a build with the tests)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-dev}
program=quorinmet-plot-screenshots
# shellcheck source=scripts/screenshot-display.sh
. scripts/screenshot-display.sh
run_on_display "$PWD/docs/plot-cv.png" "$PWD/docs/plot-transient.png" "$PWD/docs/main-window.png"
echo "docs/main-window.png, docs/plot-cv.png and docs/plot-transient.png written"
