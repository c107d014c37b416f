#!/usr/bin/env bash
# Installs every Debian 12 package the project needs, for all subsystems.
# Idempotent: when everything is present it only runs dpkg-query and exits.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang-14 libclang-rt-14-dev clang-format
  # engine
  libicu-dev libsqlite3-dev nlohmann-json3-dev libboost-dev libcurl4-openssl-dev
  libglib2.0-dev
  # host, layout, media
  libgtk-3-dev libxi-dev libwebkit2gtk-4.1-dev libvlc-dev vlc-plugin-base
  libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev libswresample-dev ffmpeg
  shared-mime-info
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth php-cli
  openbox xdotool wmctrl imagemagick x11-utils desktop-file-utils
  python3 python3-websockets curl sqlite3 linux-perf
  # page resources
  libjs-jquery libjs-jquery-ui
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
