#!/usr/bin/env bash
# The game's five sound files for a cross build, composed by tools/compose_sounds.cpp built for
# this machine with its libsndfile: the same files as the Linux build's. scripts/compose-host.sh
# TOOLS_DIR SOUNDS_DIR builds the composer into TOOLS_DIR when its source is newer, and composes
# into SOUNDS_DIR whatever is missing there. Run by build-windows.sh and build-web.sh, which
# install libsndfile1-dev and g++.
set -euo pipefail
cd "$(dirname "$0")/.."
tools="$1" sounds="$2"
mkdir -p "$tools" "$sounds"
if [ ! "$tools/compose_sounds" -nt tools/compose_sounds.cpp ]; then
  echo "Building the sound composer"
  # The machine's own libsndfile, whatever a cross build's environment points pkg-config at.
  # shellcheck disable=SC2046  # pkg-config's flags, one word each
  env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH g++ -std=c++20 -O2 -o "$tools/compose_sounds" \
    tools/compose_sounds.cpp $(env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH pkg-config --cflags --libs sndfile)
  rm -f "$sounds"/*.snd
fi
mapfile -t names < <(grep '^[^#]' data/sounds.txt)
for sound in "${names[@]}"; do
  [ -e "$sounds/$sound" ] || { echo "Composing the game's music and effects"; "$tools/compose_sounds" "$sounds"; break; }
done
