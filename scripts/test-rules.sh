#!/usr/bin/env bash
# House rules a reviewer would otherwise check by eye: every source as .clang-format lays it out;
# outside src/platform no SDL, libsndfile, operating-system or backend header, so that the game
# builds on every platform the platform layer serves; each layer of src including only its own and
# lower ones; and no test seam linked into the game.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

# Without the formatter every file would pass unseen.
command -v clang-format-19 >/dev/null || { echo "clang-format-19 is missing: scripts/setup.sh installs it"; exit 1; }
# One version for every system: clang-format 19, which Debian 12 and 13 both ship, since each
# release lays out some constructs differently (struct stat info{}).
unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format-19 --style=file --dry-run 2>&1 | grep 'warning:' |
  cut -d: -f1 | sort -u || true)
if [ -n "$unformatted" ]; then
  echo "not formatted (clang-format-19 -i FILE):"$'\n'"$unformatted"
  status=1
fi

# Standard library headers have no .h; what the backends define and use among themselves belongs
# to src/platform.
foreign=$(git grep -n -E '#include (<[^>]+\.h>|"platform/(backend\.h|(sdl|desktop|web|headless)/|sound/sound_layer\.h))' \
  -- src ':!src/platform' || true)
if [ -n "$foreign" ]; then
  echo "platform headers outside src/platform:"$'\n'"$foreign"
  status=1
fi

# includes_only FOLDER ALLOWED...: each file in FOLDER includes of src only what lies in the ALLOWED
# folders or is one of the ALLOWED files.
includes_only() {
  local folder="$1" allowed
  allowed=$(IFS='|'; echo "${*:2}")
  local upward
  upward=$(git grep -n -E '#include "' -- "src/$folder" | grep -v -E "#include \"($allowed)[/\"]" || true)
  if [ -n "$upward" ]; then
    echo "src/$folder includes what is not its own or below it (${allowed//|/, }):"$'\n'"$upward"
    status=1
  fi
}

# The layers from the bottom: each folder of src includes only its own and those below it, and
# nothing of src includes the tests, tools, benchmarks or fuzz targets, which stand above them all.
layers=(platform assets game menu app)
for i in "${!layers[@]}"; do
  includes_only "${layers[i]}" "${layers[@]:0:i+1}"
done
# Inside the platform the same, a library a folder: the core at the bottom, with backend.h, the
# list of what every backend defines; then the sound layer and the files; what the two SDL
# backends share; and the three backends, none of which includes another.
platform=(platform/backend.h platform/core)
includes_only platform/core "${platform[@]}"
includes_only platform/sound "${platform[@]}" platform/sound
includes_only platform/files "${platform[@]}" platform/sound platform/files
lower=("${platform[@]}" platform/sound platform/files)
includes_only platform/sdl "${lower[@]}" platform/sdl
includes_only platform/desktop "${lower[@]}" platform/sdl platform/desktop
includes_only platform/web "${lower[@]}" platform/sdl platform/web
includes_only platform/headless "${lower[@]}" platform/headless

# What tests and tools use to look inside stays out of the game itself.
if [ -x build/stapelo ]; then
  seams=$(nm -C build/stapelo | grep -E ' [TtWw] .*(headless|soundInitWithoutDevice|soundChannel|soundStreamFileName|liveImageCount)' || true)
  if [ -n "$seams" ]; then
    echo "test-only code in the game:"$'\n'"$seams"
    status=1
  fi
fi

[ "$status" = 0 ] && echo "rules: formatting, platform headers, layers and the game's symbols ok"
exit $status
