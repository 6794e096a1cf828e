#!/usr/bin/env bash
# Installs what is missing on Debian, then configures and builds build/; fast when nothing changed.
#   scripts/setup.sh play               what building and playing need; builds the game and its sounds
#   scripts/setup.sh test [CMAKE ARGS]  also the test and analysis tools; builds everything
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mode="${1:-test}"
shift || true

source scripts/install-missing.sh
install_missing cmake ninja-build g++ pkg-config libsdl2-dev libsndfile1-dev zlib1g-dev
if [ "$mode" = play ]; then
  # The flags ./test.sh builds with (warnings as errors), so that the two share build/: a first
  # ./test.sh then builds only the tests and tools. A compiler newer than the one the project is
  # checked with may warn where it did not; the game is then built without them.
  [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DBUILD_TESTING=OFF -DSTAPELO_WERROR=ON
  if ! cmake --build build --target stapelo sounds; then
    echo "setup: building again with warnings not taken as errors" >&2
    cmake -S . -B build -DSTAPELO_WERROR=OFF >/dev/null
    cmake --build build --target stapelo sounds
  fi
  exit 0
fi

install_missing libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils openbox python3 imagemagick \
  clang libclang-rt-dev clang-format-19 desktop-file-utils appstream man-db
# A Wayland compositor for the end-to-end tests, and the GL that SDL's renderer draws with there.
install_missing weston libegl-mesa0 libgl1-mesa-dri
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja
cmake -S . -B build -DBUILD_TESTING=ON "$@" >/dev/null
cmake --build build
