#!/usr/bin/env bash
# Cross-builds the game for 64-bit Windows on Debian: build-win/stapelo.exe, which runs alone, and
# build-win/stapelo-windows.zip with it and the five sound files. Installs what is missing (sudo only
# when not root); the libraries are built once into a cache (scripts/windows-deps.sh), so a repeat
# build takes seconds.
set -euo pipefail
cd "$(dirname "$0")"

source scripts/install-missing.sh
install_missing cmake ninja-build pkg-config g++ make dpkg-dev zip g++-mingw-w64-x86-64-posix libsndfile1-dev

deps="$(scripts/windows-deps.sh)"

# The sound files come from the composer built for this machine, with this machine's libsndfile: the
# same files as on Linux.
HOST_TOOLS=build-win/host
mapfile -t SOUND_FILES < <(grep '^[^#]' data/sounds.txt)
scripts/compose-host.sh "$HOST_TOOLS" "$HOST_TOOLS"

# A new set of libraries means a fresh configuration: the old one points into the old prefix.
if [ "$(cat build-win/deps 2>/dev/null)" != "$deps" ]; then
  rm -rf build-win/CMakeCache.txt build-win/CMakeFiles build-win/build.ninja
  STAPELO_WIN_DEPS="$deps" cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DSTAPELO_WIN_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s "$@"
  echo "$deps" > build-win/deps
elif [ $# -gt 0 ]; then
  STAPELO_WIN_DEPS="$deps" cmake -S . -B build-win "$@" >/dev/null
fi
STAPELO_WIN_DEPS="$deps" cmake --build build-win --target stapelo -j2

# The zip holds one folder: the game and its sound files, which it reads from its working directory.
PACKAGE=build-win/package/stapelo
rm -rf build-win/package
mkdir -p "$PACKAGE"
cp build-win/stapelo.exe "$PACKAGE/"
for sound in "${SOUND_FILES[@]}"; do cp "$HOST_TOOLS/$sound" "$PACKAGE/"; done
rm -f build-win/stapelo-windows.zip
(cd build-win/package && zip -q -X -r ../stapelo-windows.zip stapelo)
echo "Built build-win/stapelo.exe ($(stat -c %s build-win/stapelo.exe) bytes) and" \
  "build-win/stapelo-windows.zip ($(stat -c %s build-win/stapelo-windows.zip) bytes)"
