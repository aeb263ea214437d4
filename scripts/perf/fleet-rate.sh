#!/usr/bin/env bash
# The messages STATIONS stations (default 20) put on one broker: a Mosquitto broker of its own on
# a free port, a quorinmet-sim per station and `quorinmet-cli monitor --broker` on each, then
# `mosquitto_sub -v` counting everything under quorinmet/ for SECONDS (default 30), by topic leaf
# (mosquitto_sub: apt-get install mosquitto-clients).
#   scripts/perf/fleet-rate.sh [STATIONS] [SECONDS]
# Uses the programs of build-dev (QUORINMET_PERF_BUILD overrides), copied into a scratch folder
# so that ports/ and quorinmet.ini stay there.
set -euo pipefail
cd "$(dirname "$0")/../.."

stations=${1:-20}
seconds=${2:-30}
build=${QUORINMET_PERF_BUILD:-build-dev}
# The stations' start-up (connect, open the port, first polls) is over well within this.
settle_s=5

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

cp "$build/ui/quorinmet-cli" "$scratch/"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\npersistence false\nlog_dest none\nallow_anonymous true\n' "$port" \
  > "$scratch/mosquitto.conf"
/usr/sbin/mosquitto -c "$scratch/mosquitto.conf" & pids+=($!)
broker_pid=$!
sleep 1

for n in $(seq 1 "$stations"); do
  "$build/ui/quorinmet-sim" --dir "$scratch" --port "$n" > /dev/null & pids+=($!)
done
sleep 1
for n in $(seq 1 "$stations"); do
  (cd "$scratch" && exec ./quorinmet-cli monitor --port "$n" --broker "127.0.0.1:$port" \
    --station "station-$n" > /dev/null) & pids+=($!)
done
sleep "$settle_s"

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
# The broker's CPU time in clock ticks: utime + stime.
broker_ticks() { sed 's/.*) //' "/proc/$broker_pid/stat" | awk '{print $12 + $13}'; }
ticks0=$(broker_ticks)
mosquitto_sub -h 127.0.0.1 -p "$port" -v -t 'quorinmet/#' -W "$seconds" > "$scratch/messages" 2> /dev/null || true
awk -v seconds="$seconds" -v stations="$stations" '
  { split($1, levels, "/"); count[levels[3]]++; total++; bytes += length($0) - length($1) - 1 }
  END {
    printf "%d stations, %d s: %d messages, %.1f a second (%.2f a station), %.0f payload bytes a second\n",
      stations, seconds, total, total / seconds, total / seconds / stations, bytes / seconds
    for (leaf in count) printf "  %-8s %7d  %6.1f/s\n", leaf, count[leaf], count[leaf] / seconds
  }' "$scratch/messages"
awk -v used=$(($(broker_ticks) - ticks0)) -v tck="$(getconf CLK_TCK)" -v seconds="$seconds" \
  'BEGIN { printf "broker: %.1f %% of a core\n", used * 100 / tck / seconds }'
