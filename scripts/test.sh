#!/usr/bin/env bash
# Installs dependencies, builds everything, runs every test, then builds the engine with
# ThreadSanitizer and runs the engine tests again. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)

echo "== build (default)"
cmake --preset default
cmake --build --preset default -j "$jobs"
echo "== tests (default)"
ctest --preset default

echo "== build (ThreadSanitizer, engine)"
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
echo "== tests (ThreadSanitizer, engine)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset tsan

echo "== all tests passed"
