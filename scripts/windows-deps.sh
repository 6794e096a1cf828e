#!/usr/bin/env bash
# The game's libraries for Windows: Debian's own sources of SDL2, libsndfile and its codecs,
# cross-built static with mingw-w64 once into a cache outside the clone, keyed by their versions.
# Prints the prefix they are installed in. Run by build-windows.sh, which installs the tools.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
HOST=x86_64-w64-mingw32
# In build order: the codecs before libsndfile, which enables FLAC only when Vorbis and Opus are there.
SOURCES=(libogg libvorbis flac opus libsndfile libsdl2)

DEPS_NAME=windows-deps
source "$ROOT/scripts/deps-common.sh"
deps_open_cache stapelo-win "${STAPELO_WIN_CACHE:-}"
deps_versions

# Keyed by the sources, the compiler and the recipe (this script and the toolchain file).
key="$( { echo "$VERSIONS"; $HOST-gcc-posix --version | head -n 1; cat "${BASH_SOURCE[0]}" "$TOOLCHAIN"; } | sha256sum | cut -c1-16)"
PREFIX="$CACHE/deps-$key"
if [ -e "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

deps_fetch
export STAPELO_WIN_DEPS="$PREFIX"  # read by the toolchain file

cmake_package() {
  local src
  src="$(source_dir "$1")"
  shift
  cmake -S "$src" -B "$src/build-win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
  cmake --build "$src/build-win" -j2
  cmake --install "$src/build-win"
}

# opus 1.3.1's CMake build is broken in this tarball: its configure it is. Fortification and the
# stack protector would need mingw's libssp at the game's link.
opus_package() {
  local src
  src="$(source_dir opus)"
  mkdir -p "$src/build-win"
  cd "$src/build-win"
  ../configure --host=$HOST --prefix="$PREFIX" --disable-shared --enable-static --disable-doc \
    --disable-extra-programs --disable-stack-protector CC=$HOST-gcc-posix CPPFLAGS=-D_FORTIFY_SOURCE=0
  make -j2
  make install
  cd "$WORK"
}

# SDL2 needs none of the others: it builds beside them, filling the cores their configure steps leave idle.
step libsdl2 cmake_package libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF &
sdl=$!
trap wait EXIT  # a failure below leaves no build running in the cache
step libogg cmake_package libogg -DINSTALL_DOCS=OFF
step libvorbis cmake_package libvorbis
step flac cmake_package flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
  -DINSTALL_MANPAGES=OFF -DWITH_FORTIFY_SOURCE=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_OGG=ON
step opus opus_package
# Static FLAC must not be declared as imported from a DLL.
step libsndfile cmake_package libsndfile -DCMAKE_C_FLAGS=-DFLAC__NO_DLL -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
wait "$sdl"

grep -q -- '-lFLAC' <(PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" pkg-config --static --libs sndfile) ||
  { say "libsndfile was built without its codecs"; exit 1; }
deps_finish
