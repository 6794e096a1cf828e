#!/usr/bin/env bash
# Builds the game for the browser: build-web/index.html with index.js, index.wasm and the five sound
# files, the manifest with its icons and the service worker that keeps the page for play without a
# network, with compressed copies (.gz, .br) of those that compress, to be served as static files. Installs what is missing (sudo only when
# not root); the libraries are built once into a cache (scripts/web-deps.sh), so a repeat build
# takes seconds. Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")"

source scripts/install-missing.sh
install_missing emscripten cmake ninja-build make pkg-config dpkg-dev g++ libsndfile1-dev zlib1g-dev brotli

deps="$(scripts/web-deps.sh)"
# shellcheck disable=SC1091  # made by web-deps.sh
source "$deps/env.sh"

# The sound files come from the composer built for this machine, with this machine's libsndfile: the
# same files as on Linux.
HOST_TOOLS=build-web/host
SOUNDS="$PWD/$HOST_TOOLS/sounds"
scripts/compose-host.sh "$HOST_TOOLS" "$SOUNDS"
# The page's icons come from the game's bricks, drawn by the icon tool built for this machine.
ICON_SOURCES=(tools/render_icons.cpp src/assets/brick.cpp src/platform/core/renderer.cpp src/platform/core/picture.cpp
  src/platform/headless/png.cpp src/platform/headless/backend_headless.cpp src/platform/core/keyboard.cpp src/platform/core/pacer.cpp)
if [ ! -x "$HOST_TOOLS/render_icons" ] ||
  [ -n "$(find tools/render_icons.cpp src/assets src/platform -newer "$HOST_TOOLS/render_icons" -print -quit)" ]; then
  echo "Building the icon tool"
  env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH g++ -std=c++20 -O2 -Isrc -o "$HOST_TOOLS/render_icons" "${ICON_SOURCES[@]}" -lz
fi

# A new set of libraries means a fresh configuration: the old one points into the old prefix.
if [ "$(cat build-web/deps 2>/dev/null)" != "$deps" ]; then
  rm -rf build-web/CMakeCache.txt build-web/CMakeFiles build-web/build.ninja
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$STAPELO_WEB_EMULATOR" -DCMAKE_FIND_ROOT_PATH="$deps" -DPKG_CONFIG_ARGN=--static \
    -DSTAPELO_WEB_DEPS="$deps" -DSTAPELO_WEB_SOUNDS="$SOUNDS" "$@" >build-web/configure.log ||
    { cat build-web/configure.log; exit 1; }
  echo "$deps" > build-web/deps
elif [ $# -gt 0 ]; then
  cmake -S . -B build-web "$@" >/dev/null
fi
cmake --build build-web --target page -j2

echo "Built build-web/: serve it with 'python3 -m http.server' there and open http://localhost:8000/"
size() { if [ -f "$1" ]; then stat -c %s "$1"; else echo -; fi; }
for file in index.html index.js index.wasm snd0.snd snd1.snd snd2.snd main.snd game.snd manifest.webmanifest \
  icon-192.png icon-512.png sw.js; do
  printf '  %-20s %9s bytes, %9s as .gz, %9s as .br\n' "$file" "$(size "build-web/$file")" "$(size "build-web/$file.gz")" \
    "$(size "build-web/$file.br")"
done
