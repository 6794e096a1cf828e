#!/usr/bin/env bash
# Measures the real game's window beside two peers from Debian, LTris and Quadrapassel, in one
# virtual X server, each started afresh and in turn, N runs each: start to window mapped and to the
# first picture, memory on the first screen, CPU and wake-ups there and in a game at level 1 with
# no key pressed, and key to picture in that game; for the game also the idle title screen in
# desktop fullscreen on a 3840x2160 screen, with a (virtual) gamepad plugged in, and under Wayland
# (weston nested in the X server). CPU is exact, the nanoseconds of all the process's threads from
# /proc/PID/task/*/schedstat; wake-ups are the times its threads were scheduled in, per second.
# Prints a Markdown table of medians (min–max) and the game's ratios to each peer.
#
# Usage: tools/measure_window.sh [--runs N] [--only stapelo|ltris|quadrapassel[,...]]
#                                [--env VAR=VALUE]... [--keep DIR] [GAME]
#   GAME      the game to measure (default build/stapelo); its sound files lie beside it, and the
#             game with a virtual pad (build/with_pad), if it is there
#   --env     set for the game only, e.g. SDL_RENDER_DRIVER=software
#   --keep    keeps every run's screenshots, logs and probe output in DIR
# Installs the peers, Xvfb, xdotool, openbox and the probe's X headers when missing, and builds
# build/window_probe. docs/performance.md says what each figure means.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

RUNS=5
ONLY=stapelo,ltris,quadrapassel
GAME=""
KEEP=""
GAME_ENV=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS="$2"; shift 2 ;;
    --only) ONLY="$2"; shift 2 ;;
    --env) [[ "$2" == *=* ]] || { echo "--env needs VAR=VALUE" >&2; exit 2; }; GAME_ENV+=("$2"); shift 2 ;;
    --keep) KEEP="$2"; shift 2 ;;
    -h|--help) awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) GAME="$1"; shift ;;
  esac
done
GAME="$(realpath "${GAME:-$ROOT/build/stapelo}")"
PROGRAMS=()
for program in stapelo ltris quadrapassel; do
  [[ ",$ONLY," == *",$program,"* ]] && PROGRAMS+=("$program")
done
((${#PROGRAMS[@]})) || { echo "--only takes stapelo, ltris or quadrapassel" >&2; exit 2; }
measured() { [[ " ${PROGRAMS[*]} " == *" $1 "* ]]; }

# What the measurement needs, installed only when it runs: the peers are no part of the game.
source "$ROOT/scripts/install-missing.sh"
needs=(xvfb xdotool x11-utils imagemagick libx11-dev libxext-dev libxdamage-dev libxtst-dev)
measured stapelo && needs+=(openbox weston)
measured ltris && needs+=(ltris)
measured quadrapassel && needs+=(quadrapassel)
install_missing "${needs[@]}"
[ -f "$ROOT/build/build.ninja" ] || "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build" >/dev/null  # finds the DAMAGE headers if they came just now
CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}" cmake --build "$ROOT/build" \
  --target window_probe render_screens with_pad >/dev/null
PROBE="$ROOT/build/window_probe"

WORK="$(mktemp -d)"
CURRENT=""  # the measured program, which the probe started and so is no job of this script
cleanup() {
  local pid
  [ -n "$CURRENT" ] && kill "$CURRENT" 2>/dev/null || true
  for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
RESULTS="$WORK/results.tsv"  # program, figure, value
: >"$RESULTS"

# The game's finished title screen, from its own headless renderer, as raw RGB for the probe.
RENDER="$(dirname "$GAME")/render_screens"
[ -x "$RENDER" ] || RENDER="$ROOT/build/render_screens"
mkdir "$WORK/reference"
(cd "$WORK/reference" && "$RENDER" . >/dev/null)
convert "$WORK/reference/title.png" -depth 8 "rgb:$WORK/title.rgb"
TITLE=(--reference "$WORK/title.rgb" --size 800x600 --mask 460,320,679,499)  # minus the scrolling panel

source "$ROOT/tests/xvfb.sh"
# start_x WIDTHxHEIGHTxDEPTH DISPLAY_VAR PID_VAR: a virtual X server on a free display.
start_x() {
  xvfb_start "$1" "$WORK/xvfb-$1.log" || return 1
  printf -v "$2" '%s' "$XVFB_DISPLAY"
  printf -v "$3" '%s' "$XVFB_PID"
}
start_x 1024x768x24 DISPLAY XPID
export DISPLAY
if measured stapelo; then
  start_x 3840x2160x24 BIG_DISPLAY BIG_XPID
  # Xvfb has no window manager, and SDL leaves the fullscreen resize to one.
  DISPLAY="$BIG_DISPLAY" openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  sleep 1
  # A Wayland compositor as a window of the first X server, as tests/e2e/wayland.sh starts it.
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 --socket=stapelo-measure \
    --width=1000 --height=700 >"$WORK/weston.log" 2>&1 &
  WESTON_PID=$!
  sleep 2
fi

# sched PID: CPU nanoseconds and times scheduled in so far, summed over the process's threads.
sched() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1; n += $3} END {printf "%.0f %.0f", ns, n}'; }
# cpu_window SECONDS PROGRAM_PID X_PID: CPU of both over the time, % of one core, and the
# program's wake-ups per second, as "program x wakes". Nothing else of this script runs meanwhile.
cpu_window() {
  local p0 w0 x0 p1 w1 x1 unused
  read -r p0 w0 <<<"$(sched "$2")"; read -r x0 unused <<<"$(sched "$3")"
  sleep "$1"
  read -r p1 w1 <<<"$(sched "$2")"; read -r x1 unused <<<"$(sched "$3")"
  awk -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v w="$((w1 - w0))" -v s="$1" \
    'BEGIN {printf "%.2f %.2f %.0f", 100 * p / 1e9 / s, 100 * x / 1e9 / s, w / s}'
}
# record_cpu PROGRAM FIGURE "program x wakes": the three figures of a cpu_window.
record_cpu() {
  local cpu x wakes
  read -r cpu x wakes <<<"$3"
  record "$1" "$2" "$cpu"
  record "$1" "$2_x" "$x"
  record "$1" "$2_wakes" "$wakes"
}
record() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$RESULTS"; }
value() { sed -n "s/^$1=//p" "$2"; }
stop() {  # stop PID: ends a measured program and waits for it to go
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
}
# changed A.png B.png: the share of pixels that differ between two screenshots.
changed() {
  local differing size
  differing=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  size=$(identify -format '%w %h' "$1")
  awk -v d="${differing%% *}" -v s="$size" 'BEGIN {split(s, a, " "); printf "%.3f", d / (a[1] * a[2])}'
}

# The key sequences that start a game at its first level, from each program's first screen.
start_game() {  # start_game PROGRAM WINDOW
  case "$1" in
    stapelo)
      xdotool key space ;;
    ltris)
      # Down selects "New Game", Return opens it; five times Down reach "Game", whose first choice
      # is a demo; Right makes it "Classic"; four times Up back to "Start Game". Level 0 is its first.
      # Its menus fade from item to item, hence the pause between keys.
      xdotool key --delay 250 Down Return Down Down Down Down Down Right Up Up Up Up Return ;;
    quadrapassel)
      # Any key before its first game ends it with a segmentation fault (Debian's 40.2), so its
      # Play button, bottom right, is clicked; its first level is 1.
      local width height
      read -r width height < <(xwininfo -id "$2" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
      xdotool mousemove --window "$2" $((width - 103)) $((height - 75)) click 1 mousemove 1023 767 ;;
  esac
}

run_one() {  # run_one PROGRAM RUN
  local program=$1 dir="$WORK/$1-$2" options=() command=()
  mkdir -p "$dir/home"
  case "$program" in
    stapelo)
      cp "$GAME" "$(dirname "$GAME")"/*.snd "$dir/"
      options=("${TITLE[@]}")
      command=(env SDL_AUDIODRIVER=dummy "${GAME_ENV[@]}" ./stapelo) ;;
    ltris)
      command=(env HOME="$dir/home" SDL_AUDIODRIVER=dummy /usr/games/ltris) ;;
    quadrapassel)
      # Its settings from a key file in a fresh home, with its sound off; it needs no session bus.
      mkdir -p "$dir/home/.config/glib-2.0/settings" "$dir/run"
      chmod 700 "$dir/run"
      printf '[org/gnome/Quadrapassel]\nsound=false\n' >"$dir/home/.config/glib-2.0/settings/keyfile"
      command=(env HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/run"
        GSETTINGS_BACKEND=keyfile /usr/games/quadrapassel) ;;
  esac
  xdotool mousemove 1023 767  # the pointer outside every window
  (cd "$dir" && "$PROBE" start "${options[@]}" --log "$dir/program.log" -- "${command[@]}") >"$dir/probe.out" || true
  local pid window
  pid=$(value pid "$dir/probe.out")
  CURRENT=$pid
  window=$(value window "$dir/probe.out")
  if [ -z "$window" ] || [ -z "$(value rss_kb "$dir/probe.out")" ]; then
    echo "run $2 $program: no window or no first picture; probe said: $(tr '\n' ' ' <"$dir/probe.out")" >&2
    [ -n "$pid" ] && stop "$pid"
    return 0
  fi
  local map first_map first rss pss idle game
  map=$(value map_ms "$dir/probe.out")
  first_map=$(value first_map_ms "$dir/probe.out")
  first=$(value "$([ "$program" = stapelo ] && echo reference_ms || echo first_ms)" "$dir/probe.out")
  rss=$(value rss_kb "$dir/probe.out")
  pss=$(value pss_kb "$dir/probe.out")
  record "$program" first_map "$first_map"
  record "$program" map "$map"
  record "$program" first "$first"
  record "$program" rss "$rss"
  [ -n "$pss" ] && record "$program" pss "$pss"
  idle=$(cpu_window 10 "$pid" "$XPID")
  record_cpu "$program" idle "$idle"
  import -window "$window" "$dir/first.png"
  xdotool windowfocus --sync "$window"
  start_game "$program" "$window"
  sleep 1
  game=$(cpu_window 10 "$pid" "$XPID")
  import -window "$window" "$dir/game.png"
  # A game screen differs from the first screen over much of the window; else the keys were lost.
  local share
  share=$(changed "$dir/first.png" "$dir/game.png")
  if awk -v s="$share" 'BEGIN {exit !(s >= 0.1)}'; then
    record_cpu "$program" game "$game"
    # Key to picture: Left and Right by turns, each timed to the window's first damage after it.
    "$PROBE" keys "$window" >"$dir/keys.out" 2>&1 || true
    [ -n "$(value key_ms "$dir/keys.out")" ] && record "$program" key "$(value key_ms "$dir/keys.out")"
  else
    echo "run $2 $program: no game screen after the keys (only $share of the pixels changed)" >&2
  fi
  stop "$pid"
  echo "run $2 $program: mapped $map ms (a first window $first_map ms), first picture $first ms, RSS $rss kB, PSS ${pss:-?} kB," \
    "first screen ${idle} (CPU %, X %, wake-ups/s), game ${game}, key to picture $(value key_ms "$dir/keys.out" 2>/dev/null) ms" >&2
}

run_fullscreen() {  # run_fullscreen RUN: the idle title screen, Alt+Enter, on the 3840x2160 screen
  local dir="$WORK/fullscreen-$1" pid window cpu geometry=""
  mkdir -p "$dir"
  cp "$GAME" "$(dirname "$GAME")"/*.snd "$dir/"
  (cd "$dir" && DISPLAY="$BIG_DISPLAY" exec env SDL_AUDIODRIVER=dummy "${GAME_ENV[@]}" ./stapelo \
     </dev/null >"$dir/program.log" 2>&1) &
  pid=$!
  window=$(DISPLAY="$BIG_DISPLAY" timeout 20 xdotool search --sync --onlyvisible --name '^Stapelo$' | head -n 1)
  sleep 2  # the title screen is up well before
  DISPLAY="$BIG_DISPLAY" xdotool windowfocus --sync "$window" key alt+Return
  # Covered: the window at 0,0 and 3840x2160, showing the title picture scaled to fit.
  for _ in $(seq 50); do
    DISPLAY="$BIG_DISPLAY" "$PROBE" check "$window" "${TITLE[@]}" >"$dir/check.out" 2>&1 || true
    geometry="$(value x "$dir/check.out") $(value y "$dir/check.out") $(value width "$dir/check.out") $(value height "$dir/check.out")"
    [ "$geometry" = "0 0 3840 2160" ] && awk -v m="$(value match "$dir/check.out")" 'BEGIN {exit !(m >= 0.99)}' && break
    sleep 0.1
  done
  if [ "$geometry" != "0 0 3840 2160" ]; then
    echo "run $1 fullscreen: the window is at $geometry, not covering 3840x2160" >&2
    stop "$pid"
    return 0
  fi
  sleep 3
  cpu=$(cpu_window 10 "$pid" "$BIG_XPID")
  record_cpu stapelo fullscreen "$cpu"
  DISPLAY="$BIG_DISPLAY" import -window root -resize 25% "$dir/fullscreen.png"
  stop "$pid"
  echo "run $1 fullscreen: $geometry, title match $(value match "$dir/check.out"), idle $cpu (CPU %, X %, wake-ups/s)" >&2
}

# run_idle RUN FIGURE SERVER_PID ENV... PROGRAM: the idle title screen of a program beside GAME
# for 10 s, 3 s after its start, with the display server's CPU beside it.
run_idle() {
  local dir="$WORK/$2-$1" pid cpu
  mkdir -p "$dir"
  cp "$GAME" "$(dirname "$GAME")"/*.snd "$dir/"
  (cd "$dir" && exec env SDL_AUDIODRIVER=dummy "${GAME_ENV[@]}" "${@:4}" </dev/null >"$dir/program.log" 2>&1) &
  pid=$!
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "run $1 $2: the game ended: $(tail -n 3 "$dir/program.log")" >&2
    return 0
  fi
  cpu=$(cpu_window 10 "$pid" "$3")
  record_cpu stapelo "$2" "$cpu"
  stop "$pid"
  echo "run $1 $2: idle $cpu (CPU %, display server %, wake-ups/s)" >&2
}
PAD_GAME="$(dirname "$GAME")/with_pad"
[ -x "$PAD_GAME" ] || PAD_GAME=""
run_others() {  # run_others RUN: with a gamepad plugged in, and under Wayland
  [ -n "$PAD_GAME" ] && run_idle "$1" pad "$XPID" "$PAD_GAME"
  run_idle "$1" wayland "$WESTON_PID" DISPLAY= WAYLAND_DISPLAY=stapelo-measure SDL_VIDEODRIVER=wayland ./stapelo
}

# The floor under the game's idle figures: a loop that does nothing but pause 1 ms at a time, as
# the game's passes do, measured the same way.
run_floor() {
  "$PROBE" tick &
  local pid=$! cpu
  sleep 3
  cpu=$(cpu_window 10 "$pid" "$XPID")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  record_cpu stapelo floor "$cpu"
  echo "run $1 floor: $cpu" >&2
}

LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)
for run in $(seq "$RUNS"); do
  for program in "${PROGRAMS[@]}"; do run_one "$program" "$run"; done
  measured stapelo && run_fullscreen "$run" && run_others "$run" && run_floor "$run"
done
LOAD_AFTER=$(cut -d' ' -f1-3 /proc/loadavg)
if [ -n "$KEEP" ]; then
  mkdir -p "$KEEP"
  cp -r "$WORK"/. "$KEEP/"
fi

# The table: medians (min–max) per program and figure, and the game's ratios of medians.
version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo "?"; }
echo "Measured $(date +%Y-%m-%d) with tools/measure_window.sh, $RUNS runs each, in turn; load average" \
  "$LOAD_BEFORE before, $LOAD_AFTER after. Stapelo: $(basename "$GAME")${GAME_ENV[*]:+ with ${GAME_ENV[*]}}," \
  "SDL $(version libsdl2-2.0-0); LTris $(version ltris); Quadrapassel $(version quadrapassel)."
echo
awk -F'\t' -v programs="${PROGRAMS[*]}" '
  function median(list, n,   a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] + 0 > t + 0; j--) a[j + 1] = a[j]; a[j + 1] = t }
    lo = a[1]; hi = a[n]
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function show(v, unit) {
    if (unit == "ms") return sprintf("%.0f", v)
    if (unit == "ms1") return sprintf("%.1f", v)
    if (unit == "/s") return sprintf("%.0f", v)
    if (unit == "%") return sprintf("%.2f", v)
    if (unit == "MiB") return sprintf("%.1f", v / 1024)
    return sprintf("%.1f", v)
  }
  { values[$1, $2] = values[$1, $2] " " $3 }
  END {
    n = split(programs, p, " ")
    names["stapelo"] = "Stapelo"; names["ltris"] = "LTris"; names["quadrapassel"] = "Quadrapassel"
    header = "| figure |"; line = "|---|"
    for (i = 1; i <= n; i++) { header = header " " names[p[i]] " |"; line = line "---:|" }
    for (i = 2; i <= n; i++) if (p[1] == "stapelo") { header = header " Stapelo/" names[p[i]] " |"; line = line "---:|" }
    print header; print line
    f = 0
    figure[++f] = "first_map";    label[f] = "start to a first window mapped, ms";                 unit[f] = "ms"
    figure[++f] = "map";          label[f] = "start to the window of the picture mapped, ms";      unit[f] = "ms"
    figure[++f] = "first";        label[f] = "start to first picture, ms";                         unit[f] = "ms"
    figure[++f] = "rss";          label[f] = "RSS after 5 s on the first screen, MiB";             unit[f] = "MiB"
    figure[++f] = "pss";          label[f] = "PSS after 5 s on the first screen, MiB";             unit[f] = "MiB"
    figure[++f] = "idle";         label[f] = "CPU on the idle first screen, % of one core";        unit[f] = "%"
    figure[++f] = "idle_wakes";   label[f] = "wake-ups per second meanwhile";                      unit[f] = "/s"
    figure[++f] = "idle_x";       label[f] = "X server CPU meanwhile, %";                          unit[f] = "%"
    figure[++f] = "game";         label[f] = "CPU in a game at the first level, no key, %";        unit[f] = "%"
    figure[++f] = "game_wakes";   label[f] = "wake-ups per second meanwhile";                      unit[f] = "/s"
    figure[++f] = "game_x";       label[f] = "X server CPU meanwhile, %";                          unit[f] = "%"
    figure[++f] = "key";          label[f] = "key to picture in that game, median of 31 keys, ms"; unit[f] = "ms1"
    figure[++f] = "fullscreen";   label[f] = "CPU on the idle title screen, fullscreen 3840x2160, %"; unit[f] = "%"
    figure[++f] = "fullscreen_wakes"; label[f] = "wake-ups per second meanwhile";                  unit[f] = "/s"
    figure[++f] = "fullscreen_x"; label[f] = "X server CPU meanwhile, %";                          unit[f] = "%"
    figure[++f] = "pad";          label[f] = "CPU on the idle title screen, a gamepad plugged in, %"; unit[f] = "%"
    figure[++f] = "pad_wakes";    label[f] = "wake-ups per second meanwhile";                      unit[f] = "/s"
    figure[++f] = "wayland";      label[f] = "CPU on the idle title screen under Wayland (weston, no GPU), %"; unit[f] = "%"
    figure[++f] = "wayland_wakes"; label[f] = "wake-ups per second meanwhile";                     unit[f] = "/s"
    figure[++f] = "wayland_x";    label[f] = "weston CPU meanwhile, %";                          unit[f] = "%"
    figure[++f] = "floor";        label[f] = "a loop of bare 1 ms pauses (the floor of 1 ms passes), %"; unit[f] = "%"
    figure[++f] = "floor_wakes";  label[f] = "wake-ups per second meanwhile";                      unit[f] = "/s"
    for (k = 1; k <= f; k++) {
      row = "| " label[k] " |"; any = 0
      for (i = 1; i <= n; i++) {
        if ((p[i], figure[k]) in values) {
          m[i] = median(values[p[i], figure[k]]); any = 1
          row = row " " show(m[i], unit[k]) " (" show(lo, unit[k]) "–" show(hi, unit[k]) ") |"
        } else { m[i] = ""; row = row " |" }
      }
      for (i = 2; i <= n; i++) if (p[1] == "stapelo") {
        if (m[1] != "" && m[i] != "" && m[i] + 0 > 0) row = row sprintf(" %.2f |", m[1] / m[i])
        else row = row " – |"
      }
      if (any) print row
    }
  }' "$RESULTS"
