#!/usr/bin/env bash
# Instructions per call of the benchmarked operations, counted by callgrind: repeatable on a busy
# machine, unlike the benchmarks' times. User-space instructions only: the kernel's share of a
# read or write on the port is not in them.
#   scripts/perf/instructions.sh      (after a Release build in build-perf)
set -euo pipefail
cd "$(dirname "$0")/../.."
bench=${QUORINMET_PERF_BUILD:-build-perf}/bench
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Benchmark, benchmark filter, function whose calls are counted, calls per unit, unit. The
# memory benchmark's 13 lines have 146 characters, one receiveChar call each; the port
# benchmark's pollDevice takes 300 lines per call.
runs=(
  "quorinmet_bench_tick HeadlessTick Tick() 1 tick"
  "quorinmet_bench_tick TickIdleOnPort Tick() 1 tick"
  "quorinmet_bench_tick TickAtFullLineRate Tick() 1 tick"
  "quorinmet_bench_poll ReceiveReplyLines receiveChar(CQuorinMetDevice&,_unsigned_char) 146/13 line"
  "quorinmet_bench_poll PollDeviceFromPort pollDevice(CQuorinMetDevice&,_comport&) 1/300 line"
)

printf '%-22s %-60s %10s %14s\n' benchmark function calls instructions
for run in "${runs[@]}"; do
  read -r binary filter function per_unit unit <<< "$run"
  function=${function//_/ }
  file=$out/$filter.callgrind
  valgrind --tool=callgrind --callgrind-out-file="$file" --toggle-collect="$function" \
    --compress-strings=no --compress-pos=no \
    "$bench/$binary" --benchmark_filter="$filter" --benchmark_min_time=0.05 > /dev/null 2>&1
  # The call site with the most calls is the benchmark's loop; its inclusive cost over its
  # calls leaves out the set-up calls.
  python3 - "$file" "$function" "$per_unit" "$unit" "$filter" <<'PY'
import sys
from fractions import Fraction
path, function, unit, name = sys.argv[1], sys.argv[2], sys.argv[4], sys.argv[5]
per_unit = Fraction(sys.argv[3])
best = (0, 0)
lines = open(path).read().splitlines()
for i, line in enumerate(lines):
    if line == "cfn=" + function and lines[i + 1].startswith("calls="):
        calls = int(lines[i + 1].split()[0][len("calls="):])
        cost = int(lines[i + 2].split()[1])
        best = max(best, (calls, cost))
calls, cost = best
print(f"{name:<22} {function:<60} {calls:>10} {float(cost / calls * per_unit):>10.0f}/{unit}")
PY
done
