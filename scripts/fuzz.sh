#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for the given number of seconds
# (default 10), seeded from fuzz/corpus/<name>. New inputs go to a scratch folder, not the seeds; a
# crash leaves its input in build/<preset>/findings and fails the script: add it to the seeds once fixed.
# The preset (default `fuzz`, optimised) may be `asan`, whose build the test command already has.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
preset=${2:-fuzz}
build="build/$preset"
cmake --preset "$preset" >/dev/null
targets=()
for source in fuzz/*_fuzzer.cpp; do
  name=$(basename "$source" _fuzzer.cpp)
  targets+=("fuzz_$name")
done
cmake --build --preset "$preset" -j "$(nproc)" --target "${targets[@]}"
mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  scratch=$(mktemp -d)
  echo "== $target (${seconds} s)"
  # -timeout: one input taking this long counts as a hang.
  status=0
  ASAN_OPTIONS="detect_leaks=0" "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
    "$scratch" "fuzz/corpus/$name" >"$build/findings/$name.log" 2>&1 || status=$?
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY|Done)|ERROR|Test unit written|^(a program|the parser)" \
    "$build/findings/$name.log" || true
  rm -rf "$scratch"
  [ "$status" -eq 0 ] || { echo "$target found a fault ($build/findings)"; exit 1; }
done
