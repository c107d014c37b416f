#!/usr/bin/env bash
# The main job: builds Tovi and runs it. Until the window exists this is the script engine's CLI.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null; then scripts/setup.sh; fi
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target tovi-script >/dev/null
scripts/make_demo_clips.sh || echo "run: the demo clips could not be made" >&2
exec build/default/src/tovi-script "${@:---help}"
