# Shared by the end-to-end tests: a virtual X server of a given size and the game started in it.
set -euo pipefail
GAME="$1"
GAME_DIR="$(dirname "$GAME")"
WORK="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"

# start_x WIDTHxHEIGHTxDEPTH [XVFB OPTIONS]: starts Xvfb on a free display and exports DISPLAY;
# its log is $XVFB_LOG.
start_x() {
  XVFB_LOG="$WORK/xvfb-$1.log"
  xvfb_start "$1" "$XVFB_LOG" "${@:2}" || fail "Xvfb did not start"
  export DISPLAY="$XVFB_DISPLAY"
}

# run_game: runs the game in a copy of its folder (so the highscores stay apart), sets GAME_PID.
run_game() {
  cp "$GAME" "$GAME_DIR"/*.snd "$WORK/" 2>/dev/null || cp "$GAME" "$WORK/"
  # A background job of a script ignores SIGINT; the game gets it as from a terminal instead.
  (cd "$WORK" && SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" exec env --default-signal=INT ./stapelo \
     </dev/null >"$WORK/out.log" 2>&1) &
  GAME_PID=$!
}
# start_game: run_game, then finds the game's X window and focuses it.
start_game() {
  run_game
  WINDOW=$(timeout 20 xdotool search --sync --name '^Stapelo$' | head -n 1) || fail "no window titled Stapelo"
  timeout 10 xdotool windowfocus --sync "$WINDOW" || true
}

# geometry: prints "x y width height" of the game's window.
geometry() {
  xwininfo -id "$WINDOW" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# pixel X Y: the colour of a pixel of the window as RRGGBB.
pixel() {
  import -window "$WINDOW" "$WORK/shot.png"
  convert "$WORK/shot.png" -format "%[hex:p{$1,$2}]" info:
}
# pixel_within X Y RRGGBB SECONDS: whether the pixel takes that colour within the time.
pixel_within() {
  for _ in $(seq $(($4 * 10))); do
    [ "$(pixel "$1" "$2")" = "$3" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_pixel() {  # wait_pixel X Y RRGGBB SECONDS
  pixel_within "$@" || fail "pixel ($1,$2) is $(pixel "$1" "$2"), expected $3"
}

# shot NAME: the game's window as a PNG in WORK.
shot() { import -window "$WINDOW" "$WORK/$1.png"; }
# differing A B [RECTANGLE]: how many pixels of two pictures differ, outside the rectangle if given.
differing() {
  local mask=()
  [ $# -ge 3 ] && mask=(-fill black -draw "rectangle $3")
  convert "$1" -alpha off "${mask[@]}" "$WORK/left.png"
  convert "$2" -alpha off "${mask[@]}" "$WORK/right.png"
  compare -metric AE "$WORK/left.png" "$WORK/right.png" null: 2>&1 || true
}
# mean_error A B RECTANGLE: the mean difference per channel (0 to 255) between two pictures of one
# size, the rectangle left out.
mean_error() {
  convert "$1" -alpha off -depth 8 -fill black -draw "rectangle $3" rgb:"$WORK/left.rgb"
  convert "$2" -alpha off -depth 8 -fill black -draw "rectangle $3" rgb:"$WORK/right.rgb"
  python3 - "$WORK/left.rgb" "$WORK/right.rgb" "$3" <<'PY'
import sys
left, right = (open(p, 'rb').read() for p in sys.argv[1:3])
(x0, y0), (x1, y1) = (map(int, corner.split(',')) for corner in sys.argv[3].split())
left_out = (x1 - x0 + 1) * (y1 - y0 + 1) * 3
assert len(left) == len(right), 'pictures of different sizes'
print(round(sum(abs(a - b) for a, b in zip(left, right)) / (len(left) - left_out), 2))
PY
}
expect_same() {  # expect_same WHAT A B [RECTANGLE]
  local n
  n=$(differing "${@:2}")
  [ "$n" = 0 ] || fail "$1: $n pixels differ (see $2)"
}

# wait_exit SECONDS: waits for the game to end and sets STATUS (or "timeout").
wait_exit() {
  STATUS=timeout
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      STATUS=0
      wait "$GAME_PID" || STATUS=$?
      return
    fi
    sleep 0.1
  done
}

# loud_samples FILE: how many 16-bit samples of a recording (SDL's disk audio driver) are clearly
# not silence.
loud_samples() {
  od -An -v -t d2 -w2 "$1" | awk '$1 > 1000 || $1 < -1000 {n++} END {print n + 0}'
}

# music_heard START: the title music through SDL's disk driver. Starts the game with the command
# START (start_game, or a starter of its own that sets GAME_PID and WINDOW), lets it play two
# seconds and ends it with Escape, which must give status 0. Sets LOUD to the loud samples
# recorded; true when there are more than 1000 of them.
music_heard() {
  local -x SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw"
  "$1"
  sleep 2
  xdotool key --window "$WINDOW" Escape
  wait_exit 10
  [ "$STATUS" = 0 ] || fail "Escape with the disk driver ended with status $STATUS"
  LOUD=$(loud_samples "$SDL_DISKAUDIOFILE")
  [ "$LOUD" -gt 1000 ]
}
