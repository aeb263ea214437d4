# Sourced by the window measurements (window.sh, plot-files.sh): a scratch folder with the window
# and the simulator, a virtual X display, and the helpers that start, stop and time them. Needs
# $build (the build folder) set; leaves $work, $port and the functions below; cleans up on exit.
# QUORINMET_PERF_SETTINGS adds settings lines (e.g. 'PlotWindowOpen=1 PlotView=2' for the trend
# in the plot's own window); QUORINMET_PERF_SIM_ARGS adds simulator options (e.g. --flood) and
# QUORINMET_PERF_WINDOW_ARGS window options (e.g. --log-level off).

port=1
work=$(mktemp -d)
cp "$build/ui/quorinmet" "$build/ui/quorinmet-sim" "$work/"
cp quorin_web.rtf "$work/"
printf '[quorinmet]\r\nComPortNo=%d\r\n' "$port" > "$work/quorinmet.ini"
for line in ${QUORINMET_PERF_SETTINGS:-}; do printf '%s\r\n' "$line" >> "$work/quorinmet.ini"; done

xvfb_pid=
sim_pid=
window_pid=
cleanup() {
  for pid in $window_pid $sim_pid $xvfb_pid; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=scripts/virtual-display.sh
. scripts/virtual-display.sh
start_virtual_display "$work"

monotonic_us() { python3 -c 'import time; print(time.monotonic_ns() // 1000)'; }

start_simulator() {  # trace file
  rm -f "$work/ports/COM$port"
  # shellcheck disable=SC2086 # the extra options are words
  "$work/quorinmet-sim" --port "$port" --trace "$1" ${QUORINMET_PERF_SIM_ARGS:-} > /dev/null &
  sim_pid=$!
  for _ in $(seq 100); do [ -e "$work/ports/COM$port" ] && break; sleep 0.05; done
}

# Starts the window, writing the monotonic time just before it runs to the stamp file: the
# stamp is taken in the process that then becomes the window. Its standard error goes to the
# second file when given.
start_window() {  # stamp file [stderr file]
  (cd "$work" && exec python3 -c \
    'import os, sys, time
open(sys.argv[1], "w").write(str(time.monotonic_ns() // 1000))
os.execv(sys.argv[2], sys.argv[2:])' "$1" "$work/quorinmet" ${QUORINMET_PERF_WINDOW_ARGS:-}) \
    > /dev/null 2> "${2:-/dev/null}" &
  window_pid=$!
}

stop_both() {
  kill -TERM "$window_pid"
  wait "$window_pid" || echo "window exit code $?" >&2
  window_pid=
  kill "$sim_pid"
  wait "$sim_pid" || true
  sim_pid=
}

wait_for_line() {  # trace file
  for _ in $(seq 200); do [ -s "$1" ] && return; sleep 0.05; done
  echo "no message reached the simulator" >&2
  exit 1
}

# Sorted numbers on stdin: "median M, largest L" with the unit given.
median_and_largest() {
  awk -v unit="$1" '{ v[NR] = $1 } END { printf "median %.1f %s, largest %.1f %s\n", v[int((NR + 1) / 2)], unit, v[NR], unit }'
}
