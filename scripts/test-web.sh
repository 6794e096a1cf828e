#!/usr/bin/env bash
# The browser stage of ./test.sh: the browser build (./build-web.sh) played in each browser engine
# as Debian ships it: Chromium, headless, through playwright-core (tests/web/play.mjs and the
# scripts beside it, the build served on 127.0.0.1 as static files, compressed as a host sends
# them; tests/web/loading.mjs measures the first visit on a phone's connection); Firefox (headless, through
# puppeteer-core over WebDriver BiDi) and WebKit (WebKitGTK's MiniBrowser in a virtual X server,
# through selenium-webdriver and WebKitWebDriver), both through tests/web/engine.mjs, with a sound
# server of their own; then the desktop game's idle CPU on its title screen, measured as the page's
# was, for comparison.
#   scripts/test-web.sh [chromium|firefox|webkit]...   (all three when none is named)
# Installs what is missing (sudo only when not root); nothing is downloaded but npm's packages.
set -euo pipefail
cd "$(dirname "$0")/.."

engines=("$@")
((${#engines[@]})) || engines=(chromium firefox webkit)
for engine in "${engines[@]}"; do
  [[ "$engine" =~ ^(chromium|firefox|webkit)$ ]] || { echo "no engine \"$engine\": chromium, firefox or webkit" >&2; exit 2; }
done
has() { [[ " ${engines[*]} " == *" $1 "* ]]; }

source scripts/install-missing.sh
install_missing python3 xvfb x11-utils
! has chromium || install_missing chromium
! has firefox || install_missing firefox-esr pulseaudio
! has webkit || install_missing webkit2gtk-driver pulseaudio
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

# Debian's security updates move the browsers under the pinned drivers: the stage names them all.
version() { node -p "require('./tests/web/node_modules/$1/package.json').version"; }
! has chromium || echo "chromium: $(dpkg-query -W -f='${Version}' chromium), playwright-core $(version playwright-core)"
! has firefox || echo "firefox: $(firefox-esr --version), puppeteer-core $(version puppeteer-core)"
! has webkit || echo "webkit: WebKitGTK $(dpkg-query -W -f='${Version}' libwebkit2gtk-4.1-0)," \
  "WebKitWebDriver $(dpkg-query -W -f='${Version}' webkit2gtk-driver), selenium-webdriver $(version selenium-webdriver)"

status=0
render="$PWD/$linux/render_screens"
if has chromium; then
  start=$SECONDS
  # Served as a host serves it, compressed; port 0: the system picks a free one, which the server
  # then names. The log is made first: the server's shell may open it only after the first look
  # for the port.
  : >"$WORK/http.log"
  python3 -u tests/web/serve.py --precompressed build-web >"$WORK/http.log" 2>&1 &
  server=$!
  port=""
  for _ in $(seq 50); do
    port="$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$WORK/http.log" | head -n 1)"
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$WORK/http.log"; echo "the web server did not start"; exit 1; }
  for script in play storage tabs touch offline pacing; do
    node --test-reporter=spec "tests/web/$script.mjs" "http://127.0.0.1:$port/" "$render" || status=$?
  done
  kill "$server"
  # The first visit on a phone's connection, from a plain and a compressing server of its own.
  node --test-reporter=spec tests/web/loading.mjs build-web || status=$?
  echo "chromium: $((SECONDS - start)) s"
fi

source tests/xvfb.sh
xvfb_start 1024x768x24 "$WORK/xvfb.log"

# A sound server with no device behind it: without one Firefox keeps the page's sound suspended. Its
# socket, cookie and runtime files stay in the test's folder; it ends with the stage.
if has firefox || has webkit; then
  mkdir -m 700 "$WORK/pulse"
  HOME="$WORK/pulse" XDG_RUNTIME_DIR="$WORK/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --disable-shm=yes --log-level=error --load="module-native-protocol-unix socket=$WORK/pulse/native auth-anonymous=1" \
    --load=module-null-sink >"$WORK/pulse.log" 2>&1 &
  for _ in $(seq 50); do
    [ -S "$WORK/pulse/native" ] && break
    sleep 0.1
  done
  [ -S "$WORK/pulse/native" ] || { cat "$WORK/pulse.log"; echo "the sound server did not start"; exit 1; }
  export PULSE_SERVER="unix:$WORK/pulse/native" PULSE_COOKIE="$WORK/pulse/cookie"
fi
for engine in firefox webkit; do
  has "$engine" || continue
  start=$SECONDS
  DISPLAY="$XVFB_DISPLAY" NO_AT_BRIDGE=1 node --test-reporter=spec tests/web/engine.mjs "$engine" build-web "$render" ||
    status=$?
  echo "$engine: $((SECONDS - start)) s"
done

# Beside Chromium's figures, the desktop game on its title screen in a virtual X server, its music
# mixed (SDL's dummy audio driver still mixes): CPU over 10 s, as for the page.
has chromium || exit "$status"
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
