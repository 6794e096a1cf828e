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

if [ -n "${STAPELO_WIN_CACHE:-}" ]; then CACHE="$STAPELO_WIN_CACHE"
elif [ "$(id -u)" -eq 0 ]; then CACHE=/var/cache/stapelo-win
else CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/stapelo-win"
fi
mkdir -p "$CACHE"
exec 9>"$CACHE/lock"
flock 9  # one build of the cache at a time

say() { echo "windows-deps: $*" >&2; }
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

# The source packages apt-get would fetch now, as .dsc file names (name and version).
source_versions() {
  apt-get source --print-uris -qq "${SOURCES[@]}" 2>/dev/null | awk '$2 ~ /\.dsc$/ { print $2 }'  || true
}

# deb-src lines for the distribution's own suites, made from its deb entries (one-line and deb822).
deb_src_lines() {
  local codename
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  {
    grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list || true
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -e "$file" ] || continue
      awk 'function emit(   n, s, i) {
             if (types ~ /(^| )deb( |$)/ && enabled != "no")
               { n = split(suites, s, " "); for (i = 1; i <= n; i++) print "deb " key uris " " s[i] " " comps }
             types = uris = suites = comps = key = enabled = "" }
           /^[ \t]*$/ { emit(); next }
           { field = tolower($1); $1 = ""; sub(/^ /, "") }
           field == "types:" { types = $0 } field == "uris:" { uris = $0 } field == "suites:" { suites = $0 }
           field == "components:" { comps = $0 } field == "enabled:" { enabled = $0 }
           field == "signed-by:" && $0 ~ /^\// { key = "[signed-by=" $0 "] " }
           END { emit() }' "$file"
    done
  } | awk -v c="$codename" '{
        i = 1
        if ($2 ~ /^\[/) { i = 2; while ($i !~ /\]$/ && i < NF) i++ }
        i += 2  # past the options and the URI: the suite
        if ($i ~ ("^" c "(-|$)")) { sub(/^deb /, "deb-src "); print }
      }' | sort -u
}

# Adds them when apt-get source cannot find the sources, and reads the lists again.
add_deb_src() {
  local list=/etc/apt/sources.list.d/stapelo-deb-src.list lines
  if [ ! -e "$list" ]; then
    lines="$(deb_src_lines)"
    [ -n "$lines" ] || lines="deb-src http://deb.debian.org/debian $(. /etc/os-release && echo "$VERSION_CODENAME") main"
    say "adding to $list:"$'\n'"$lines"
    echo "$lines" | $sudo tee "$list" >/dev/null
  fi
  $sudo apt-get update -qq
}

versions="$(source_versions)"
if [ "$(wc -l <<<"$versions")" -ne ${#SOURCES[@]} ]; then
  add_deb_src
  versions="$(source_versions)"
  [ "$(wc -l <<<"$versions")" -eq ${#SOURCES[@]} ] || { say "apt-get source cannot find: ${SOURCES[*]}"; exit 1; }
fi

# Keyed by the sources, the compiler and the recipe (this script and the toolchain file).
key="$( { echo "$versions"; $HOST-gcc-posix --version | head -n 1; cat "${BASH_SOURCE[0]}" "$TOOLCHAIN"; } | sha256sum | cut -c1-16)"
PREFIX="$CACHE/deps-$key"
if [ -e "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

say "building into $PREFIX:" $versions
rm -rf "$PREFIX" "$CACHE/work"
mkdir -p "$PREFIX" "$CACHE/work"
WORK="$CACHE/work"
cd "$WORK"
apt-get source -qq "${SOURCES[@]}" >"$WORK/fetch.log" 2>&1 || { cat "$WORK/fetch.log" >&2; exit 1; }
export STAPELO_WIN_DEPS="$PREFIX"  # read by the toolchain file

source_dir() { find "$WORK" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

# step NAME COMMAND...: runs a build step with its output in a log, shown when it fails.
step() {
  local name="$1" start=$SECONDS
  shift
  if ! "$@" >"$WORK/$name.log" 2>&1; then
    tail -n 40 "$WORK/$name.log" >&2
    say "$name failed (log: $WORK/$name.log)"
    exit 1
  fi
  say "$name: $((SECONDS - start)) s"
}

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
echo "$versions" > "$PREFIX/VERSIONS"
touch "$PREFIX/.complete"
cd "$CACHE"
rm -rf "$WORK"
# Only the current set is kept.
find "$CACHE" -maxdepth 1 -type d -name 'deps-*' ! -path "$PREFIX" -exec rm -rf {} +
echo "$PREFIX"
