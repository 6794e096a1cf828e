#!/usr/bin/env bash
# The game's libraries for the browser: Debian's own sources of SDL2, libsndfile and its codecs,
# built as static wasm libraries with Debian's emscripten once into a cache outside the clone,
# keyed by their versions, the compiler and this script. Prints the prefix they are installed in.
# The prefix also holds the emscripten cache that builds against it use (emcache/) and env.sh,
# which such a build sources first. STAPELO_WEB_CACHE, when set, names another cache folder.
# The caller installs the tools: emscripten cmake ninja-build make pkg-config dpkg-dev.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# In build order: the codecs before libsndfile, which enables FLAC only when Vorbis and Opus are there.
SOURCES=(libogg libvorbis flac opus libsndfile libsdl2)

DEPS_NAME=web-deps
source "$ROOT/scripts/deps-common.sh"

missing=()
for tool in emcc:emscripten cmake:cmake ninja:ninja-build make:make pkg-config:pkg-config dpkg-source:dpkg-dev; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
((${#missing[@]} == 0)) || { say "install first: ${missing[*]}"; exit 1; }

deps_open_cache stapelo-web "${STAPELO_WEB_CACHE:-}"
deps_versions

# The compiler as emscripten and the clang under it name themselves, seen without any cache of ours.
compiler="$(env -u EM_CACHE -u EM_FROZEN_CACHE emcc -v 2>&1 | sed -n '1,2p')"
# Keyed by the sources, the compiler and the recipe (this script).
key="$( { echo "$VERSIONS"; echo "$compiler"; cat "${BASH_SOURCE[0]}"; } | sha256sum | cut -c1-16)"
PREFIX="$CACHE/deps-$key"
if [ -e "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

deps_fetch

# Debian's emscripten cache belongs to the package and is frozen. Builds use a copy in the prefix,
# unfrozen, so that emscripten can add what it lacks, for the game's builds as well. Its LTO and
# PIC variants (590 MB) serve only -flto and dynamic linking: emscripten builds them if ever asked.
copy_emcache() {
  local debian_cache
  debian_cache="$(env -u EM_CACHE -u EM_FROZEN_CACHE em-config CACHE)"
  mkdir "$PREFIX/emcache"
  tar -C "$debian_cache" --exclude=./sysroot/lib/wasm32-emscripten/lto --exclude=./sysroot/lib/wasm32-emscripten/lto-pic \
    --exclude=./sysroot/lib/wasm32-emscripten/pic -cf - . | tar -C "$PREFIX/emcache" --no-same-owner -xf -
}
step emcache copy_emcache
export EM_CACHE="$PREFIX/emcache" EM_FROZEN_CACHE=
# Emscripten's JS optimizer needs Debian's acorn, in a folder only Debian's own node searches.
export NODE_PATH=/usr/share/nodejs
# Emscripten 3.1.6's output loads its .wasm with fetch() where node has it (18 on), which fails on
# a file path: configure and CMake run test programs under node.
node_flags=""
node --no-experimental-fetch -e 0 2>/dev/null && node_flags=--no-experimental-fetch
export NODE_OPTIONS="$node_flags"
# emcmake's own emulator adds --experimental-wasm-threads, which node 20 refuses: every test program
# then "exits" with 9, and CMake takes that for its result (sizeof(long) 9 in libsndfile).
EMULATOR="$(command -v node)${node_flags:+;$node_flags}"
# pkg-config sees only the libraries built here, never the build machine's.
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" PKG_CONFIG_PATH='' EM_PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig"

cmake_package() {
  local src
  src="$(source_dir "$1")"
  shift
  emcmake cmake -S "$src" -B "$src/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CROSSCOMPILING_EMULATOR=$EMULATOR" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
  cmake --build "$src/build-web" -j2
  cmake --install "$src/build-web"
}

# opus 1.3.1's CMake build is broken in this tarball: its configure it is, without --host, which its
# config.sub does not know; so it takes the build machine's x86 for the target and would enable its
# intrinsics and run-time CPU detection.
opus_package() {
  local src
  src="$(source_dir opus)"
  mkdir -p "$src/build-web"
  cd "$src/build-web"
  emconfigure ../configure --prefix="$PREFIX" --disable-shared --enable-static --disable-doc --disable-extra-programs \
    --disable-stack-protector --disable-rtcd --disable-intrinsics CPPFLAGS=-D_FORTIFY_SOURCE=0
  emmake make -j2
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
step libsndfile cmake_package libsndfile -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
wait "$sdl"

for lib in -lFLAC -lvorbisenc -lopus -logg; do
  grep -q -- "$lib" <(pkg-config --static --libs sndfile) || { say "libsndfile was built without its codecs"; exit 1; }
done
# A test program that did not run shows as a wrong type size.
grep -q '^#define SIZEOF_LONG 4$' "$(source_dir libsndfile)/build-web/src/config.h" ||
  { say "libsndfile's configuration went wrong: $(grep SIZEOF_LONG "$(source_dir libsndfile)/build-web/src/config.h")"; exit 1; }

# The JS helpers that emscripten's own SDL2 port would bring into the link; audio fails without.
# In a file (-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@FILE): their '$' does not survive CMake and Ninja.
# shellcheck disable=SC2016
printf '%s\n' '$autoResumeAudioContext' '$dynCall' >"$PREFIX/sdl2-js-functions.txt"

# What a build against the prefix needs; the values are those the libraries were built with.
cat >"$PREFIX/env.sh" <<EOF
# Sourced by a build against the game's browser libraries in this folder (scripts/web-deps.sh).
export STAPELO_WEB_DEPS='$PREFIX'
# emscripten's cache: a copy of Debian's that may grow, shared with the libraries' own build.
export EM_CACHE="\$STAPELO_WEB_DEPS/emcache" EM_FROZEN_CACHE=
# Debian's acorn for emscripten's JS optimizer; no fetch() of the .wasm file under node.
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS='$node_flags'
# pkg-config sees these libraries alone (emconfigure reads EM_PKG_CONFIG_PATH).
export PKG_CONFIG_LIBDIR="\$STAPELO_WEB_DEPS/lib/pkgconfig" PKG_CONFIG_PATH= EM_PKG_CONFIG_PATH="\$STAPELO_WEB_DEPS/lib/pkgconfig"
# For emcmake cmake: -DCMAKE_CROSSCOMPILING_EMULATOR="\$STAPELO_WEB_EMULATOR" (emcmake's own adds a flag
# that node 20 refuses) -DCMAKE_FIND_ROOT_PATH="\$STAPELO_WEB_DEPS" -DPKG_CONFIG_ARGN=--static
export STAPELO_WEB_EMULATOR='$EMULATOR'
# For the link: the JS helpers that emscripten's own SDL2 would bring along (audio fails without).
export STAPELO_WEB_LDFLAGS="-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@\$STAPELO_WEB_DEPS/sdl2-js-functions.txt"
EOF
deps_finish
