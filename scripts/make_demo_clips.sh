#!/usr/bin/env bash
# Makes the demo folder of short clips that a first start offers beside the user's videos folder:
# four clips from ffmpeg's test sources, made once (a folder that is complete is left alone).
# Usage: make_demo_clips.sh [FOLDER]   (default: the folder of Tovi's databases, then "demo")
set -euo pipefail
folder="${1:-${XDG_DATA_HOME:-$HOME/.local/share}/tovi/demo}"
[[ -f "$folder/.complete" ]] && exit 0
command -v ffmpeg >/dev/null || { echo "make_demo_clips: ffmpeg is missing (scripts/setup.sh installs it)" >&2; exit 1; }
mkdir -p "$folder"

# name | picture source | size | seconds | tone frequency | title tag (the last has none: its name shows)
clips=(
  "Colour bars.mp4|smptehdbars|1280x720|6|440|Colour Bars"
  "Test pattern.mp4|testsrc2|640x360|8|660|Test Pattern"
  "Mandelbrot.mp4|mandelbrot|480x270|10|220|Mandelbrot Zoom"
  "Game of life.mkv|life=mold=10:ratio=0.5:death_color=#202040:life_color=#e0c060|320x240|5|330|"
)
muxer_of() { [[ "$1" == *.mkv ]] && echo matroska || echo mp4; }

for clip in "${clips[@]}"; do
  IFS='|' read -r name source size seconds tone title <<<"$clip"
  # A source given with options ("life=mold=10") takes the size after them; a bare one after "=".
  source_options=""
  if [[ "$source" == *=* ]]; then source_options=1; else source="$source="; fi
  [[ -f "$folder/$name" ]] && continue
  # Written under a temporary name first, so an interrupted run leaves no half clip behind.
  partial="$folder/.partial-$name"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "$source${source_options:+:}size=$size:rate=25" -f lavfi -i "sine=frequency=$tone:sample_rate=48000" \
    -t "$seconds" -map 0:v -map 1:a -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac \
    -metadata title="$title" -f "$(muxer_of "$name")" "$partial"
  mv "$partial" "$folder/$name"
done
touch "$folder/.complete"
