#!/usr/bin/env bash
# Builds Release into build-perf and takes every figure of docs/performance.md: the benchmarks
# (median of 5 repetitions), instruction counts, Enter-to-wire latency and the window runs.
#   scripts/perf/run-all.sh
# Takes about 3 minutes; not part of CI. On a machine shared with builds the times move by
# tens of per cent: the instruction counts do not.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUORINMET_PERF_BUILD:-build-perf}
export QUORINMET_PERF_BUILD=$build

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j 2 --target quorinmet quorinmet-sim quorinmet_bench_tick \
  quorinmet_bench_poll quorinmet_bench_enter > /dev/null

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for bench in quorinmet_bench_tick quorinmet_bench_poll; do
  "$build/bench/$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_display_aggregates_only=true 2>&1 | grep -E '^(Benchmark|BM_.*_median)'
done
echo "== Instructions (callgrind)"
scripts/perf/instructions.sh
echo "== Enter to wire"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/bench/quorinmet_bench_enter" 200 2> /dev/null
echo "== Window against the simulator"
scripts/perf/window.sh 5 60
