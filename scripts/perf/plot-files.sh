#!/usr/bin/env bash
# What opening result files costs the 20 ms cycle. The real window against the simulator on a
# virtual X display opens one test file at a time on its Plot page (in the plot's own window, on
# the result files view) 3 s after its start (QUORINMET_PLOT_FILES). Per file: the time the
# reading took (the window's own figure), the largest gap between messages on the wire from the
# open to 2 s after the reading ended, the largest gap between ticks the window saw over its
# whole run and how many gaps were 25 ms or more, a tick held 5 ms past its 20
# (QUORINMET_TICK_TRACE), and its peak resident memory; the same window without a file gives the
# baseline.
#   scripts/perf/plot-files.sh
# Uses the build in build-perf (QUORINMET_PERF_BUILD overrides). The files are made in the
# scratch folder: a valid record file just under 200 MB (five columns; the value cap ends its
# reading after 2 million rows, with a message), 200,000 column names (1.9 MB), a 190 MB header
# of one-letter names, and 2 million rows of two columns (38 MB).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUORINMET_PERF_BUILD:-build-perf}
export QUORINMET_PERF_SETTINGS='PlotWindowOpen=1 PlotView=3'
source scripts/perf/window-common.sh

# The window opens the files this long after its start (ui/UnitQuorinMetMain.cpp).
open_after_us=3000000
after_read_us=2000000

python3 - "$work" <<'PYTHON'
import sys
folder = sys.argv[1]
limit = 200 * 1024 * 1024
with open(f"{folder}/large.dat", "w", newline="") as out:
    out.write("Time\tISet\tISense\tVSense\tRDc\t\r\n")
    written, row = 0, 0
    while written < limit - 200:
        lines = []
        for r in range(row, row + 10000):
            i = r % 1000
            lines.append(f"{r * 0.001:.3f}\t{i * 0.025:.3f}\t{i * 0.02503:.4f}\t"
                         f"{i * 0.0025178:.5f}\t{100 + (r % 977) * 0.01:.3f}\t\r\n")
        block = "".join(lines)
        if written + len(block) > limit - 200:
            block = block[: block.rfind("\n", 0, limit - 200 - written) + 1]
        out.write(block)
        written += len(block)
        row += 10000
with open(f"{folder}/columns.dat", "w", newline="") as out:
    out.write("".join(f"V{i:05d}\t" for i in range(200000)) + "\r\n" + "1\t" * 200000 + "\r\n")
with open(f"{folder}/header.dat", "w", newline="") as out:
    names = "a\t" * (1 << 19)
    for _ in range(190):
        out.write(names)
    out.write("\r\n")
with open(f"{folder}/rows.dat", "w", newline="") as out:
    out.write("Time\tVSense\t\r\n")
    for start in range(0, 2000000, 10000):
        out.write("".join(f"{r * 0.001:.3f}\t{(r % 1013) * 0.0125:.4f}\t\r\n"
                          for r in range(start, start + 10000)))
PYTHON
ls -l "$work"/*.dat | awk '{ printf "  %-12s %12d bytes\n", $NF, $5 }' | sed "s|$work/||"

echo "file         reading   largest wire gap   largest tick gap   ticks >= 25 ms   peak memory"
for name in none large columns header rows; do
  trace=$work/$name.trace
  start_simulator "$trace"
  if [ "$name" = none ]; then unset QUORINMET_PLOT_FILES; else export QUORINMET_PLOT_FILES=$work/$name.dat; fi
  export QUORINMET_TICK_TRACE=$work/$name.ticks
  start_window "$work/$name.stamp" "$work/$name.err"
  wait_for_line "$trace"
  read_ms=
  for _ in $(seq 1200); do
    read_ms=$(sed -n 's/^QUORINMET_PLOT_FILES read in \([0-9]*\) ms$/\1/p' "$work/$name.err")
    [ -n "$read_ms" ] && break
    [ "$name" = none ] && [ "$(( $(monotonic_us) - $(cat "$work/$name.stamp") ))" -gt 5000000 ] && break
    sleep 0.1
  done
  sleep $((after_read_us / 1000000))
  hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$window_pid/status")
  stop_both
  from=$(( $(cat "$work/$name.stamp") + open_after_us ))
  to=$(( from + ${read_ms:-0} * 1000 + after_read_us ))
  gap=$(awk -v from="$from" -v to="$to" '$1 >= from && $1 < to { if (n++ && $1 - last > max) max = $1 - last; last = $1 }
    END { printf "%.1f ms", max / 1000 }' "$trace")
  tick=$(awk '/^max_gap_ms/ { printf "%.1f ms", $2 }' "$work/$name.ticks")
  late=$(awk '/^gap_ms/ { histogram = 1; next }
    histogram { ms = $1; sub(">=", "", ms); if (ms + 0 >= 25) n += $2 } END { print n + 0 }' "$work/$name.ticks")
  printf "%-12s %-9s %-18s %-18s %-16s %d MB\n" "$name" "${read_ms:--} ms" "$gap" "$tick" "$late" \
    $((hwm / 1024))
done
unset QUORINMET_PLOT_FILES QUORINMET_TICK_TRACE
