#!/usr/bin/env bash
# The real window against the simulator on a virtual X display: time from start to the first
# message on the wire (STARTS runs, default 5), then one run of SECONDS (default 60) for the
# message rate, the spread of the gaps between messages, CPU use and resident memory.
#   scripts/perf/window.sh [STARTS] [SECONDS]
# Uses the Release build in build-perf (QUORINMET_PERF_BUILD overrides); QUORINMET_PERF_SETTINGS
# adds settings lines and QUORINMET_PERF_SIM_ARGS simulator options (see window-common.sh). The
# run copies the two programs into a scratch folder, so ports/, quorinmet.ini and result files
# stay there. QUORINMET_TRAFFIC_MONITOR=1 in the environment makes the window open its traffic
# monitor at start.
set -euo pipefail
cd "$(dirname "$0")/../.."

starts=${1:-5}
seconds=${2:-60}
build=${QUORINMET_PERF_BUILD:-build-perf}
# The start-up writes (one tick each) are over well within this.
settle_s=5
source scripts/perf/window-common.sh

for run in $(seq "$starts"); do
  start_simulator "$work/start$run.trace"
  start_window "$work/start$run.stamp"
  wait_for_line "$work/start$run.trace"
  stop_both
  first=$(head -n 1 "$work/start$run.trace" | cut -d' ' -f1)
  echo "$(cat "$work/start$run.stamp") $first" | awk '{ printf "%.1f\n", ($2 - $1) / 1000 }'
done > "$work/starts"
echo "Start to first message on the wire: $(tr '\n' ' ' < "$work/starts")ms"
echo "  $(sort -n "$work/starts" | median_and_largest ms)"

trace=$work/steady.trace
start_simulator "$trace"
start_window "$work/steady.stamp"
wait_for_line "$trace"
sleep $settle_s
clock_ticks=$(getconf CLK_TCK)
cpu_time() { sed 's/.*) //' "/proc/$window_pid/stat" | awk '{print $12 + $13}'; }
cpu0=$(cpu_time)
t0=$(monotonic_us)
# perf's task clock counts the window's CPU time exactly; utime+stime are sampled at the
# scheduler's tick, which a process waking 50 times a second for a fraction of a millisecond
# meets only by chance.
if perf stat -x, -e task-clock -o "$work/task-clock" -p "$window_pid" -- sleep "$seconds" \
  2> /dev/null; then
  task_ms=$(awk -F, '$3 == "task-clock" { print $1 }' "$work/task-clock")
else
  sleep "$seconds"
fi
cpu1=$(cpu_time)
t1=$(monotonic_us)
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$window_pid/status")
hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$window_pid/status")
stop_both

echo "Steady run of $seconds s after $settle_s s:"
awk -v t0="$t0" -v t1="$t1" '$1 >= t0 && $1 < t1 { n++ }
  END {
    rate = n / ((t1 - t0) / 1e6)
    printf "  messages %d, %.3f per second (%+.2f %% against 50)\n", n, rate, (rate - 50) / 50 * 100
    printf "  one HI pass of 12 messages: %.1f ms\n", 12 * 1000 / rate
  }' "$trace"
awk -v t0="$t0" -v t1="$t1" '$1 >= t0 && $1 < t1 { if (n++) printf "%.3f\n", ($1 - last) / 1000; last = $1 }' \
  "$trace" | sort -n > "$work/gaps"
awk '{ v[NR] = $1 } END {
    printf "  gap between messages: median %.2f ms, 1st percentile %.2f ms, 99th %.2f ms, largest %.2f ms\n",
      v[int((NR + 1) / 2)], v[int(NR / 100) + 1], v[int(NR * 0.99)], v[NR] }' "$work/gaps"
awk -v c0="$cpu0" -v c1="$cpu1" -v hz="$clock_ticks" -v t0="$t0" -v t1="$t1" \
  'BEGIN { printf "  CPU %.2f %% of one core (utime+stime over %.1f s)\n", (c1 - c0) / hz / ((t1 - t0) / 1e6) * 100, (t1 - t0) / 1e6 }'
if [ -n "${task_ms:-}" ]; then
  awk -v ms="$task_ms" -v s="$seconds" \
    'BEGIN { printf "  CPU %.2f %% of one core (perf task-clock over %d s)\n", ms / 10 / s, s }'
fi
echo "  resident memory ${rss} kB, peak ${hwm} kB"
