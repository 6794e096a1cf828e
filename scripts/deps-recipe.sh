# shellcheck shell=bash
# The one recipe of the game's cross-built libraries, for every platform: Debian's own sources of
# Ogg, Vorbis, FLAC, Opus, libsndfile and SDL2, built static into PREFIX. Sourced by windows-deps.sh
# and web-deps.sh after scripts/deps-common.sh; they set the platform's tools and flags below and
# run deps_build. This file, the libsndfile patch and the platform script key each cache, so a
# change here rebuilds both.
#
# The platform's parameters (arrays):
#   RUN_CMAKE      how CMake runs: (cmake) or (emcmake cmake)
#   CMAKE_ARGS     CMake's platform arguments: the toolchain, an emulator, the search paths
#   RUN_CONFIGURE  an autotools configure script in the source folder's parent, with the platform's
#                  own arguments: (../configure --host=...) or (emconfigure ../configure ...)
#   RUN_MAKE       how make runs: (make) or (emmake make)
#   SNDFILE_FLAGS  libsndfile's C flags: -DSF_WITHOUT_OPUS and -DSF_WITHOUT_ENCODERS leave out the
#                  codecs the game never uses, -DSF_ONLY_OGG_AND_FLAC the containers it never reads
#                  (scripts/libsndfile-decode-only.patch)
#   SDL_ARGS       SDL2's CMake arguments beyond the static build: the parts of it a platform leaves
#                  out (may be empty)

# In build order: the codecs before libsndfile, whose build finds FLAC only together with Vorbis and
# Opus, so Opus is built even where the patch keeps it out of the game.
# shellcheck disable=SC2034  # read by scripts/deps-common.sh
SOURCES=(libogg libvorbis flac opus libsndfile libsdl2)
RECIPE_PATCH="$(dirname "${BASH_SOURCE[0]}")/libsndfile-decode-only.patch"

# deps_key LINE FILE...: the cache key of this recipe for the sources in VERSIONS, the compiler named
# by LINE and the platform's FILEs (its script, a toolchain file).
deps_key() {
  local compiler="$1"
  shift
  { echo "$VERSIONS"; echo "$compiler"; cat "${BASH_SOURCE[0]}" "$RECIPE_PATCH" "$@"; } | sha256sum | cut -c1-16
}

# cmake_package NAME [ARG...]: a CMake build of one library, in a folder of its own in the source.
cmake_package() {
  local src
  src="$(source_dir "$1")"
  shift
  "${RUN_CMAKE[@]}" -S "$src" -B "$src/cross" -G Ninja -DCMAKE_BUILD_TYPE=Release "${CMAKE_ARGS[@]}" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
  cmake --build "$src/cross" -j2
  cmake --install "$src/cross"
}

# opus 1.3.1's CMake build is broken in this tarball: its configure it is. Fortification and the
# stack protector would need mingw's libssp at the game's link.
opus_package() {
  local src
  src="$(source_dir opus)"
  mkdir -p "$src/cross"
  cd "$src/cross" || exit
  "${RUN_CONFIGURE[@]}" --prefix="$PREFIX" --disable-shared --enable-static --disable-doc --disable-extra-programs \
    --disable-stack-protector CPPFLAGS=-D_FORTIFY_SOURCE=0
  "${RUN_MAKE[@]}" -j2
  make install
  cd "$WORK" || exit
}

sndfile_package() {
  patch -d "$(source_dir libsndfile)" -p1 --forward <"$RECIPE_PATCH"
  cmake_package libsndfile -DCMAKE_C_FLAGS="${SNDFILE_FLAGS[*]}" -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF
}

# Builds the six libraries into PREFIX from the sources in WORK (deps_fetch).
deps_build() {
  # SDL2 needs none of the others: it builds beside them, filling the cores their configure steps leave idle.
  step libsdl2 cmake_package libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF "${SDL_ARGS[@]}" &
  local sdl=$!
  trap wait EXIT  # a failure below leaves no build running in the cache
  step libogg cmake_package libogg -DINSTALL_DOCS=OFF
  step libvorbis cmake_package libvorbis
  step flac cmake_package flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_FORTIFY_SOURCE=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_OGG=ON
  step opus opus_package
  step libsndfile sndfile_package
  wait "$sdl"
  trap - EXIT

  # Without its codecs libsndfile would still build, and the game would then find no sound at run time.
  local libs
  libs="$(PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" PKG_CONFIG_PATH='' pkg-config --static --libs sndfile)"
  for lib in -lFLAC -lvorbis -logg; do
    grep -q -- "$lib" <<<"$libs" || { say "libsndfile was built without its codecs"; exit 1; }
  done
}
