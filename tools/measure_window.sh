#!/usr/bin/env bash
# Measures the real game in a virtual X server: the time from start to the first shown title
# screen, and the CPU use of the idle title screen and of a game at level 1 with no key pressed.
# Usage: tools/measure_window.sh [build/stapelo]
set -euo pipefail
GAME="$(realpath "${1:-build/stapelo}")"
WORK="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT
cp "$GAME" "$(dirname "$GAME")"/*.snd "$WORK/"
Xvfb :93 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=:93
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

start=$(date +%s.%N)
(cd "$WORK" && SDL_AUDIODRIVER=dummy exec ./stapelo) &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^Stapelo$' | head -n 1)
# The key-help area turns black once the title screen is shown.
until [ "$(import -window "$window" png:- | convert - -format '%[hex:p{100,270}]' info:)" = 000000 ]; do :; done
shown=$(date +%s.%N)
echo "start to first shown title screen: $(awk -v a="$start" -v b="$shown" 'BEGIN {printf "%.2f", b - a}') s"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
measure() {  # measure SECONDS: CPU use of the game as a percentage of one core
  local before after hz
  hz=$(getconf CLK_TCK)
  before=$(cpu_ticks); sleep "$1"; after=$(cpu_ticks)
  awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$1" 'BEGIN {printf "%.1f", 100 * (b - a) / hz / s}'
}
sleep 1
echo "idle title screen: $(measure 10) % of one core"
xdotool windowfocus --sync "$window" key --window "$window" space
sleep 1
echo "game at level 1, no key pressed: $(measure 10) % of one core"
kill "$pid" 2>/dev/null || true
