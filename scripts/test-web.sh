#!/usr/bin/env bash
# The browser stage of ./test.sh: the browser build (./build-web.sh), served on 127.0.0.1 as
# static files, played in Debian's Chromium, headless, through playwright-core (tests/web/play.mjs);
# then the desktop game's idle CPU on its title screen, measured as the page's was, for comparison.
# Installs what is missing (sudo only when not root); nothing is downloaded but npm's packages.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/install-missing.sh
install_missing chromium python3 xvfb x11-utils
command -v npm >/dev/null || install_missing npm
./build-web.sh -DSTAPELO_WERROR=ON

# The Linux build's tools and game: build/ when it is current (./test.sh has just built it), else a
# build of those targets beside it.
linux=build
if [ ! -x build/render_screens ] || [ ! -x build/stapelo ] || [ -n "$(find src tools -newer build/stapelo -print -quit)" ]; then
  install_missing cmake ninja-build g++ pkg-config libsdl2-dev libsndfile1-dev zlib1g-dev
  [ -f build-lin-helper/build.ninja ] ||
    cmake -S . -B build-lin-helper -G Ninja -DBUILD_TESTING=OFF -DSTAPELO_BENCH=OFF >/dev/null
  cmake --build build-lin-helper --target render_screens stapelo sounds -j2
  linux=build-lin-helper
fi

(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

WORK="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT

# Port 0: the system picks a free one, which the server then names.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory build-web >"$WORK/http.log" 2>&1 &
port=""
for _ in $(seq 50); do
  port="$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$WORK/http.log" | head -n 1)"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$WORK/http.log"; echo "the web server did not start"; exit 1; }

status=0
node --test-reporter=spec tests/web/play.mjs "http://127.0.0.1:$port/" "$PWD/$linux/render_screens" || status=$?
for script in storage touch offline pacing; do
  node --test-reporter=spec "tests/web/$script.mjs" "http://127.0.0.1:$port/" "$PWD/$linux/render_screens" || status=$?
done

# The desktop game on its title screen in a virtual X server, its music mixed (SDL's dummy audio
# driver still mixes): CPU over 10 s, as for the page.
source tests/xvfb.sh
xvfb_start 1024x768x24 "$WORK/xvfb.log"
cp "$linux/stapelo" "$linux"/*.snd "$WORK/"
(cd "$WORK" && DISPLAY="$XVFB_DISPLAY" SDL_AUDIODRIVER=dummy exec ./stapelo </dev/null >/dev/null 2>&1) &
game=$!
sleep 2
ticks() { awk '{ sub(/^.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "/proc/$game/stat"; }
start="$(ticks)"
sleep 10
# 100 ticks a second: over 10 s, a tenth of the ticks is the percentage of one core.
echo "desktop idle CPU on the title screen: $(awk -v t=$(( $(ticks) - start )) 'BEGIN { print t / 10 }')% of a core"
kill "$game"

exit "$status"
