# Sourced by the screenshot scripts: builds the screenshot program $program (a target of the
# tests' folder) in $build, copies it into a scratch folder with the About text, and starts a
# virtual X display; run_on_display then runs the program there with the given arguments.
# Cleans up on exit.
if [ "$build" = build-dev ]; then bash scripts/configure.sh dev; fi
cmake --build "$build" --target "$program" -j2 > /dev/null

work=$(mktemp -d)
cp "$build/tests/ui/$program" "$work/"
cp quorin_web.rtf "$work/"
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done

run_on_display() {
  (cd "$work" && DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb "./$program" "$@")
}
