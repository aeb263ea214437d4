#!/usr/bin/env bash
# Builds QuorinMet and starts it, connected to the instrument simulator unless --real is given.
#   scripts/run.sh          window + simulator on the configured port number
#   scripts/run.sh --real   window only, for an instrument on a real serial port
set -euo pipefail
cd "$(dirname "$0")/.."

use_simulator=1
if [ "${1:-}" = "--real" ]; then use_simulator=0; fi

bash scripts/install-deps.sh
bash scripts/configure.sh release
cmake --build --preset release -j "$(nproc)" --target quorinmet quorinmet-sim

bin=build/ui
port=1
if [ -f "$bin/quorinmet.ini" ]; then
  configured=$(sed -n 's/^ComPortNo=\([0-9][0-9]*\)\r\?$/\1/p' "$bin/quorinmet.ini" | head -n 1)
  if [ -n "$configured" ] && [ "$configured" -ge 1 ]; then port=$configured; fi
fi

sim_pid=
stop_simulator() { if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi; }
trap stop_simulator EXIT

if [ $use_simulator = 1 ]; then
  "$bin/quorinmet-sim" --port "$port" --dir "$bin" &
  sim_pid=$!
  for _ in $(seq 100); do [ -e "$bin/ports/COM$port" ] && break; sleep 0.05; done
  echo "Instrument simulator on COM$port -> $(readlink "$bin/ports/COM$port")"
fi

display=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No desktop session found: the window runs on a virtual X display (xvfb-run)."
  display=(xvfb-run -a -s "-screen 0 1280x800x24")
fi
"${display[@]}" "$bin/quorinmet"
