# shellcheck shell=bash
# Sourced by the scripts that show the window without a desktop. start_virtual_display FOLDER
# starts a virtual X display (1280x800) that writes its number to FOLDER/display, leaves its
# process in xvfb_pid for the caller's clean-up and exports DISPLAY.
start_virtual_display() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$1/display" 2> /dev/null &
  # shellcheck disable=SC2034 # the caller's clean-up stops it
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.05; done
  DISPLAY=:$(cat "$1/display")
  export DISPLAY
}
