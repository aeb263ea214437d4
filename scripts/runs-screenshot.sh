#!/usr/bin/env bash
# Takes docs/runs.png: the real window on a virtual X display (no window manager, so the window
# stands at the top left) with a catalogue of 24 C-V runs beside it, on the Runs page with a run
# chosen.
#   scripts/runs-screenshot.sh [BUILD]   (default build-dev)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-dev}
root=$PWD
cmake --build "$build" --target quorinmet quorinmet-cli -j2 > /dev/null

work=$(mktemp -d)
# In a folder of its own the program keeps its settings and its catalogue beside it.
cp "$build/ui/quorinmet" "$build/ui/quorinmet-cli" quorin_web.rtf "$work/"
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# 24 C-V record files of 20 rows, their thermal resistances a little apart, read in; then what
# only the running program would have known (outcome, heater, tags, notes, end) set as a lab's.
mkdir "$work/results"
python3 - "$work" << 'PY'
import random, sqlite3, subprocess, sys
work = sys.argv[1]
random.seed(4)
for f in range(24):
    with open(f"{work}/results/record_{f:04d}.dat", "wb") as out:
        out.write(b"ISet\tUDc\tIDc\tRDc\tPLoad\tRAmb\tAlpha\tTempAmb\t\r\n")
        slope = 0.10 + 0.01 * (f % 9)
        for i in range(1, 21):
            p = 0.5 * i
            r = 100.0 + slope * p + random.uniform(-0.01, 0.01)
            out.write(f"{i}\t1\t1\t{r:.4f}\t{p:.3f}\t100\t3.93\t20\t\r\n".encode())
subprocess.run([f"{work}/quorinmet-cli", "runs", "rescan", "--catalogue", f"{work}/runs.sqlite",
                f"{work}/results"], check=True, stdout=subprocess.DEVNULL)
db = sqlite3.connect(f"{work}/runs.sqlite")
outcomes = ["completed"] * 6 + ["stopped", "tripped"]
for n, (run,) in enumerate(db.execute("SELECT id FROM runs ORDER BY id").fetchall()):
    ended = f"2026-12-{1 + n // 2:02d}T{8 + (n * 3) % 9:02d}:{(n * 17) % 60:02d}:00Z"
    db.execute("UPDATE runs SET ended=?, started=?, outcome=?, heater=?, operator='Ada', tags=?, "
               "notes=? WHERE id=?",
               (ended, ended, outcomes[n % 8], f"H-{17 + n % 4}",
                "reference" if n % 6 == 0 else ("drift" if n % 7 == 3 else ""),
                "after the seal repair" if n % 9 == 4 else "", run))
db.commit()
PY

# shellcheck source=scripts/virtual-display.sh
. scripts/virtual-display.sh
start_virtual_display "$work"
(cd "$work" && QT_QPA_PLATFORM=xcb exec ./quorinmet 2> /dev/null) &
app_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^QuorinMet$' 2> /dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
sleep 2
# The window at 1180 x 720; the Runs tab, then the fifth run of the table.
xdotool windowsize "$window" 1180 720
sleep 1
xdotool mousemove 700 14 click 1
sleep 1.5
xdotool mousemove 500 260 click 1
sleep 1
xwd -root -silent | convert xwd:- -crop 1180x720+0+0 +repage "$root/docs/runs.png"
echo "docs/runs.png written"
