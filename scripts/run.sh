#!/usr/bin/env bash
# The main job: builds Tovi and starts it with the bundled resources. Without a display it runs under
# a virtual display (Xvfb with a window manager), says so, and writes a screenshot of the window once
# the page has loaded, to the file it names (TOVI_SCREENSHOT, default build/tovi-screenshot.png).
#
#   scripts/run.sh [tovi options...]
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null || ! command -v Xvfb >/dev/null; then
  scripts/setup.sh
fi
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target tovi >/dev/null
scripts/make_demo_clips.sh || echo "run: the demo clips could not be made" >&2
tovi=build/default/src/tovi

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$tovi" --resources resources "$@"
fi

screenshot=${TOVI_SCREENSHOT:-$PWD/build/tovi-screenshot.png}
rm -f "$screenshot"
echo "run: no display; running tovi on a virtual display (Xvfb); the window's screenshot goes to $screenshot"
exec scripts/with_display.sh "$tovi" --resources resources --screenshot "$screenshot" "$@"
