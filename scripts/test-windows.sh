#!/usr/bin/env bash
# The Windows stage of ./test.sh: the cross build, then its smoke test under Wine in a virtual X
# server (tests/wine/smoke.sh). Installs what is missing (sudo only when not root).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/install-missing.sh

# Wine's 64-bit loader and the X libraries its display driver loads, the virtual X server and tools.
install_missing wine wine64 libxrender1 libxrandr2 libxi6 libxcursor1 libxfixes3 libxcomposite1 libxinerama1 \
  xvfb xdotool x11-utils imagemagick unzip
./build-windows.sh -DSTAPELO_WERROR=ON

# The reference title screen comes from the Linux build of the same sources: build/ when it is
# current (./test.sh has just built it), else a build of that one tool beside it.
render=build/render_screens
if [ ! -x "$render" ] || [ -n "$(find src tools -newer "$render" -print -quit)" ]; then
  install_missing cmake ninja-build g++ pkg-config libsdl2-dev libsndfile1-dev zlib1g-dev
  [ -f build-lin-helper/build.ninja ] ||
    cmake -S . -B build-lin-helper -G Ninja -DBUILD_TESTING=OFF -DSTAPELO_BENCH=OFF >/dev/null
  cmake --build build-lin-helper --target render_screens
  render=build-lin-helper/render_screens
fi

bash tests/wine/smoke.sh build-win/stapelo-windows.zip "$render"
