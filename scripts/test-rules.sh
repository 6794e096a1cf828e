#!/usr/bin/env bash
# House rules a reviewer would otherwise check by eye: every source as .clang-format lays it out;
# outside src/platform no SDL, libsndfile, operating-system or backend header, so that the game
# builds on every platform the platform layer serves; and no test seam linked into the game.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format --style=file --dry-run 2>&1 | grep 'warning:' |
  cut -d: -f1 | sort -u || true)
if [ -n "$unformatted" ]; then
  echo "not formatted (clang-format -i FILE):"$'\n'"$unformatted"
  status=1
fi

# Standard library headers have no .h; the backends' own headers belong to src/platform.
foreign=$(git grep -n -E '#include (<[^>]+\.h>|"platform/(backend|headless|sdl_keys|sound_layer|sound_probe)\.h")' \
  -- src ':!src/platform' || true)
if [ -n "$foreign" ]; then
  echo "platform headers outside src/platform:"$'\n'"$foreign"
  status=1
fi

# What tests and tools use to look inside stays out of the game itself.
if [ -x build/stapelo ]; then
  seams=$(nm -C build/stapelo | grep -E ' [TtWw] .*(headless|soundInitWithoutDevice|soundChannel|soundStream(Playing|FileName)|liveImageCount)' || true)
  if [ -n "$seams" ]; then
    echo "test-only code in the game:"$'\n'"$seams"
    status=1
  fi
fi

[ "$status" = 0 ] && echo "rules: formatting, platform headers and the game's symbols ok"
exit $status
