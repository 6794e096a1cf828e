#!/usr/bin/env bash
# The game's libraries for Windows: Debian's own sources of SDL2, libsndfile and its codecs,
# cross-built static with mingw-w64 once into a cache outside the clone, keyed by their versions,
# the compiler and the recipe (scripts/deps-recipe.sh with this script's flags and the toolchain
# file). Prints the prefix they are installed in. Run by build-windows.sh, which installs the tools.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
HOST=x86_64-w64-mingw32

DEPS_NAME=windows-deps
source "$ROOT/scripts/deps-common.sh"
source "$ROOT/scripts/deps-recipe.sh"
deps_open_cache stapelo-win "${STAPELO_WIN_CACHE:-}"
deps_versions
PREFIX="$CACHE/deps-$(deps_key "$($HOST-gcc-posix --version | head -n 1)" "${BASH_SOURCE[0]}" "$TOOLCHAIN")"
deps_cached && exit 0

deps_fetch
export STAPELO_WIN_DEPS="$PREFIX"  # read by the toolchain file
RUN_CMAKE=(cmake)
CMAKE_ARGS=(-DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN")
RUN_CONFIGURE=(../configure "--host=$HOST" "CC=$HOST-gcc-posix")
RUN_MAKE=(make)
# Static FLAC must not be declared as imported from a DLL. The codecs the game does not use stay:
# on the desktop their size matters little, and the Windows libsndfile stays the one Linux has.
SNDFILE_FLAGS=(-DFLAC__NO_DLL)
SDL_ARGS=()
deps_build
deps_finish
