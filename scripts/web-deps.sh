#!/usr/bin/env bash
# The game's libraries for the browser: Debian's own sources of SDL2, libsndfile and its codecs,
# built as static wasm libraries with Debian's emscripten once into a cache outside the clone,
# keyed by their versions, the compiler and the recipe (scripts/deps-recipe.sh with this script's
# flags). Prints the prefix they are installed in.
# The prefix also holds the emscripten cache that builds against it use (emcache/) and env.sh,
# which such a build sources first. STAPELO_WEB_CACHE, when set, names another cache folder.
# The caller installs the tools: emscripten cmake ninja-build make pkg-config dpkg-dev.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS_NAME=web-deps
source "$ROOT/scripts/deps-common.sh"
source "$ROOT/scripts/deps-recipe.sh"

missing=()
for tool in emcc:emscripten cmake:cmake ninja:ninja-build make:make pkg-config:pkg-config dpkg-source:dpkg-dev; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
((${#missing[@]} == 0)) || { say "install first: ${missing[*]}"; exit 1; }

deps_open_cache stapelo-web "${STAPELO_WEB_CACHE:-}"
deps_versions

# The compiler as emscripten and the clang under it name themselves, seen without any cache of ours.
compiler="$(env -u EM_CACHE -u EM_FROZEN_CACHE emcc -v 2>&1 | sed -n '1,2p')"
PREFIX="$CACHE/deps-$(deps_key "$compiler" "${BASH_SOURCE[0]}")"
deps_cached && exit 0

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

RUN_CMAKE=(emcmake cmake)
# Built for size: every byte of the libraries is downloaded before the title screen shows.
CMAKE_ARGS=("-DCMAKE_CROSSCOMPILING_EMULATOR=$EMULATOR" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX"
  "-DCMAKE_C_FLAGS_RELEASE=-Os -DNDEBUG")
# opus's configure runs without --host, which its config.sub does not know; so it takes the build
# machine's x86 for the target and would enable its intrinsics and run-time CPU detection.
RUN_CONFIGURE=(emconfigure ../configure --disable-rtcd --disable-intrinsics)
RUN_MAKE=(emmake make)
# The page reads Ogg Vorbis and FLAC and writes no sound: Opus, the encoders and the other
# containers stay out of the download (scripts/libsndfile-decode-only.patch).
SNDFILE_FLAGS=(-DSF_WITHOUT_OPUS -DSF_WITHOUT_ENCODERS -DSF_ONLY_OGG_AND_FLAC)
# The page draws into the canvas's own surface, with no renderer, blit or conversion of SDL's, and
# neither rumbles nor uses OpenGL.
SDL_ARGS=(-DSDL_RENDER=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_HAPTIC=OFF -DCMAKE_C_FLAGS=-DSDL_LEAN_AND_MEAN=1)
deps_build

# A test program that did not run shows as a wrong type size.
grep -q '^#define SIZEOF_LONG 4$' "$(source_dir libsndfile)/cross/src/config.h" ||
  { say "libsndfile's configuration went wrong: $(grep SIZEOF_LONG "$(source_dir libsndfile)/cross/src/config.h")"; exit 1; }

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
