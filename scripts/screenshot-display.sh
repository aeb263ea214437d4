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

# shellcheck source=scripts/virtual-display.sh
. scripts/virtual-display.sh
start_virtual_display "$work"

run_on_display() {
  (cd "$work" && QT_QPA_PLATFORM=xcb "./$program" "$@")
}
