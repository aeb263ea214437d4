#!/usr/bin/env bash
# The heater figures' accuracy: 100 seeded ambient, C-V and transient runs of the in-process
# simulator (default heater, default noise) through the real link on a fake clock; prints, per
# figure, the share of runs whose stated standard uncertainty and whose expanded (95 %) one
# cover the simulator's true value, the largest error and the mean error (the bias), and the
# time to compute all figures of a 400-point C-V run and a 100-point transient. Takes a few
# minutes; not part of the test command.
#   scripts/perf/figures-coverage.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUORINMET_PERF_BUILD:-build-perf}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j 2 --target quorinmet_figures_coverage quorinmet_bench_figures > /dev/null

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/quorinmet_bench_figures" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_display_aggregates_only=true 2>&1 |
  grep -E '^(Benchmark|BM_.*_median)'
echo "== Coverage of the stated uncertainties, 100 seeds"
"$build/bench/quorinmet_figures_coverage" 2>&1 | grep -vE '^\[|^Note:|^$'
