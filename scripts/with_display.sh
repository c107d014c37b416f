#!/usr/bin/env bash
# Runs a command with DISPLAY set to a fresh Xvfb server on a free display number, managed by the
# openbox window manager; both are stopped when the command ends. Tests that need a display
# (GTK, WebKitGTK, video) run under it.
#
#   scripts/with_display.sh ctest --preset default
set -euo pipefail

display_file=$(mktemp)
xvfb_pid=""
wm_pid=""
cleanup() {
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  [[ -n "$wm_pid" ]] && wait "$wm_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$display_file"
}
trap cleanup EXIT

# -displayfd: the server picks a display number that is free and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 200); do
  [[ -s "$display_file" ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "with_display: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[[ -s "$display_file" ]] || { echo "with_display: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.05
done
wmctrl -m >/dev/null 2>&1 || { echo "with_display: openbox did not start on $DISPLAY" >&2; exit 1; }

echo "with_display: Xvfb and openbox on $DISPLAY"
"$@"
