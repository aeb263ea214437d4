#!/usr/bin/env bash
# Takes docs/plan.png: the real window on a virtual X display against the simulator, the Plan
# page with a short plan half run.
#   scripts/plan-screenshot.sh [BUILD]   (default build-dev, a build with the tests)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-dev}
program=quorinmet-plan-screenshot
# shellcheck source=scripts/screenshot-display.sh
. scripts/screenshot-display.sh
run_on_display "$PWD/docs/plan.png"
echo "docs/plan.png written"
