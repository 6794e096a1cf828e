#!/usr/bin/env bash
# Installs what the game needs on Debian when it is missing, then configures and builds.
# Sourced by ./play.sh and ./test.sh; fast when nothing changed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libsndfile1-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick
          clang libclang-rt-dev)
missing=()
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja "$@"
[ $# -eq 0 ] || cmake -S . -B build "$@" >/dev/null
cmake --build build
