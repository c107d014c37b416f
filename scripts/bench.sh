#!/usr/bin/env bash
# Builds and runs every benchmark in bench/ and prints their figures, then runs each fuzz target for
# ten minutes (TOVI_FUZZ_SECONDS). Never fails on a figure.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
for b in build/default/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  # Benchmarks that need a display get a virtual one when there is none.
  if [[ -z "${DISPLAY:-}" && "$(basename "$b")" =~ ^bench_(layout|startup|page_bridge|media)$ ]]; then
    scripts/with_display.sh "$b" "$@"
  else
    "$b" "$@"
  fi
done
echo "== fuzzing (long runs)"
scripts/fuzz.sh "${TOVI_FUZZ_SECONDS:-600}"
