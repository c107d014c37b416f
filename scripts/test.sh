#!/usr/bin/env bash
# Installs dependencies, checks the formatting, builds everything with warnings as errors, runs every
# test (the include map among them), runs the media tests that race players, tabs and frames under
# AddressSanitizer with leak checks, then builds the engine with ThreadSanitizer and runs the engine
# tests again, and runs each fuzz target for a few seconds. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)

echo "== format"
git ls-files -z -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' 'fuzz/*.cpp' |
  xargs -0 clang-format --dry-run -Werror

echo "== build (default)"
cmake --preset default -DTOVI_WARNINGS_AS_ERRORS=ON
cmake --build --preset default -j "$jobs"
echo "== tests (default, on a virtual display with a window manager)"
scripts/with_display.sh ctest --preset default

echo "== build (AddressSanitizer with clang, media tests)"
cmake --preset asan -DTOVI_WARNINGS_AS_ERRORS=ON
cmake --build --preset asan -j "$jobs" --target media_tests
echo "== tests (AddressSanitizer with leak checks: tabs played and closed while frames flow, the tab table)"
scripts/with_display.sh ctest --preset asan-media

echo "== build (ThreadSanitizer, engine)"
cmake --preset tsan -DTOVI_WARNINGS_AS_ERRORS=ON
cmake --build --preset tsan -j "$jobs"
echo "== tests (ThreadSanitizer, engine)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan

echo "== fuzzing (short runs, in the AddressSanitizer build)"
scripts/fuzz.sh 10 asan

echo "== all tests passed"
