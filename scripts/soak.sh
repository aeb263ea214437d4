#!/usr/bin/env bash
# Soak run: the window against the simulator at the full line rate for MINUTES (default 30),
# sampling its resident memory every 10 s and recording the gaps between its timer ticks.
#   scripts/soak.sh [MINUTES]
# Builds Release into build-perf (QUORINMET_PERF_BUILD overrides). Prints the resident memory
# after the first minute and at the end, its growth, the largest tick gap and the gaps over
# 100 ms; exits 1 when memory grew or a tick was skipped for more than 100 ms. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-30}
build=${QUORINMET_PERF_BUILD:-build-perf}
port=1
sample_s=10
settle_s=60
# Resident memory may move by a few pages (allocator, glyph caches) without growing.
rss_tolerance_kb=256
long_gap_ms=100

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j 2 --target quorinmet quorinmet-sim > /dev/null

bin=$build/ui
out=$(realpath -m "$build/soak")
rm -rf "$out"
mkdir -p "$out"
# The program reads its port number from the settings file beside itself.
printf '[quorinmet]\r\nComPortNo=%d\r\n' "$port" > "$bin/quorinmet.ini"

sim_pid=
xvfb_pid=
window_pid=
cleanup() {
  if [ -n "$window_pid" ]; then kill "$window_pid" 2> /dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then wait "$xvfb_pid" 2> /dev/null || true; fi
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2> /dev/null || true; wait "$sim_pid" 2> /dev/null || true; fi
}
trap cleanup EXIT

"$bin/quorinmet-sim" --port "$port" --dir "$bin" --flood --trace "$out/wire.trace" \
  > "$out/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -e "$bin/ports/COM$port" ] && break; sleep 0.05; done

# The shell inside xvfb-run reports the window's process id and, at the end, its exit code.
QUORINMET_TICK_TRACE="$out/ticks.txt" xvfb-run -a -s "-screen 0 1280x800x24" \
  sh -c '"$0" & echo $! > "$1"; wait $!; echo $? > "$2"' \
  "$bin/quorinmet" "$out/window.pid" "$out/window.rc" > "$out/window.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$out/window.pid" ] && break; sleep 0.05; done
window_pid=$(cat "$out/window.pid")

clock_ticks=$(getconf CLK_TCK)
echo "Soak: $minutes min, window pid $window_pid, samples in $out/rss.tsv"
echo "seconds rss_kb cpu_ticks load1" > "$out/rss.tsv"
start=$(date +%s)
end=$((start + minutes * 60))
while :; do
  now=$(date +%s)
  if ! [ -r "/proc/$window_pid/status" ]; then
    echo "The window ended early; see $out/window.log" >&2
    exit 1
  fi
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$window_pid/status")
  # utime and stime: fields 14 and 15, counted after the parenthesised command name.
  cpu=$(sed 's/.*) //' "/proc/$window_pid/stat" | awk '{print $12 + $13}')
  echo "$((now - start)) $rss $cpu $(cut -d' ' -f1 /proc/loadavg)" >> "$out/rss.tsv"
  [ "$now" -ge "$end" ] && break
  sleep $sample_s
done

kill -TERM "$window_pid"
wait "$xvfb_pid" || true
window_pid=
rc=$(cat "$out/window.rc" 2> /dev/null || echo missing)
kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=

awk -v settle=$settle_s -v tol=$rss_tolerance_kb -v hz="$clock_ticks" '
  NR == 1 { next }
  $1 >= settle && !base_set { base_t = $1; base = $2; base_cpu = $3; base_set = 1 }
  base_set {
    n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2
    if ($2 > peak) peak = $2
  }
  { last_t = $1; last = $2; last_cpu = $3; load += $4; if ($4 > top_load) top_load = $4 }
  END {
    slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) * 3600 : 0
    printf "RSS after %d s:        %d kB\n", base_t, base
    printf "RSS at the end (%d s): %d kB\n", last_t, last
    printf "RSS growth:            %+d kB (peak after the first minute %d kB, trend %+.1f kB/h)\n", last - base, peak, slope
    printf "CPU after the first minute: %.2f %% of one core\n", (last_cpu - base_cpu) / hz / (last_t - base_t) * 100
    printf "Load average (1 min) on the machine: mean %.2f, highest %.2f\n", load / (NR - 1), top_load
    exit (peak - base > tol) ? 1 : 0
  }' "$out/rss.tsv" && memory_ok=1 || memory_ok=0

max_gap=$(awk '/^max_gap_ms/ {print $2}' "$out/ticks.txt")
max_gap_at=$(awk '/^max_gap_at_s/ {print $2}' "$out/ticks.txt")
long_gaps=$(awk '/^gaps_over_100ms/ {print $2}' "$out/ticks.txt")
ticks=$(awk '/^ticks/ {print $2}' "$out/ticks.txt")
echo "Ticks:                 $ticks"
echo "Largest tick gap:      $max_gap ms, ended $max_gap_at s after the first tick"
echo "Gaps over $long_gap_ms ms:      $long_gaps"
awk 'NR == 1 { first = $1 } { last = $1 }
  END { printf "Messages on the wire:  %d, %.3f per second\n", NR, (NR - 1) / ((last - first) / 1e6) }' \
  "$out/wire.trace"
echo "Exit code at SIGTERM:  $rc"

if [ "$memory_ok" = 1 ] && [ "$long_gaps" = 0 ] && [ "$rc" = 0 ]; then
  echo "PASS"
else
  echo "FAIL"
  exit 1
fi
