#!/usr/bin/env bash
# Installs, with apt, every Debian package the build, the game and the tests need that is
# not installed yet. Safe to run again; does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg-dev libgif-dev libbz2-dev libfreetype-dev
  libjson-c-dev libzip-dev libcurl4-openssl-dev libssl-dev libogg-dev libvorbisidec-dev libvorbis-dev libimgui-dev libbox2d-dev libvpx-dev libwebm-dev
  libsdl2-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri mesa-utils-bin
  libx11-dev xvfb xauth xdotool fonts-dejavu-core fonts-dejavu-extra
  x11-utils  # xwininfo: the display tests find the windows the game opens
  xfonts-base  # SDL's X11 message boxes (the "Code Error" box) draw with the X server's core fonts
  python3  # runs the peers the network and HTTP tests talk to (tests/support/peers/)
)

# "scripts/setup.sh bench" adds what the side-by-side benchmarks compare against
# (scripts/bench_vs_lua.sh, bench/love/bunnymark).
if [ "${1:-}" = "bench" ]; then
  packages+=(lua5.4 love)
fi

# "scripts/setup.sh bot" adds what the bot sweep draws its contact sheet with (scripts/botsweep.sh).
if [ "${1:-}" = "bot" ]; then
  packages+=(imagemagick)
fi

# "scripts/setup.sh fuzz" adds what the libFuzzer targets need (scripts/fuzz.sh).
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
