#!/usr/bin/env bash
# Installs dependencies, checks the formatting, builds everything with warnings as errors, runs every
# test (the include map among them; views and players under Xvfb with openbox), then builds the engine
# with ThreadSanitizer and runs the engine tests again. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)

echo "== format"
git ls-files -z -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' |
  xargs -0 clang-format --dry-run -Werror

echo "== build (default)"
cmake --preset default -DTOVI_WARNINGS_AS_ERRORS=ON
cmake --build --preset default -j "$jobs"
echo "== display"
# Tests of views and players run under Xvfb with a window manager, on a free display; both stop at exit.
display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
openbox_pid=""
stop_display() {
  [[ -n "$openbox_pid" ]] && kill "$openbox_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap stop_display EXIT
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display"
openbox >/dev/null 2>&1 &
openbox_pid=$!

echo "== tests (default)"
ctest --preset default

echo "== build (ThreadSanitizer, engine)"
cmake --preset tsan -DTOVI_WARNINGS_AS_ERRORS=ON
cmake --build --preset tsan -j "$jobs"
echo "== tests (ThreadSanitizer, engine)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan

echo "== all tests passed"
