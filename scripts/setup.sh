#!/usr/bin/env bash
# Installs what the game needs on Debian when it is missing, then configures and builds.
# Run by ./play.sh and ./test.sh; fast when nothing changed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

source scripts/install-missing.sh
install_missing cmake ninja-build g++ pkg-config libsdl2-dev libsndfile1-dev zlib1g-dev \
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick clang libclang-rt-dev \
  desktop-file-utils appstream man-db

[ -f build/build.ninja ] || cmake -S . -B build -G Ninja "$@"
[ $# -eq 0 ] || cmake -S . -B build "$@" >/dev/null
cmake --build build
