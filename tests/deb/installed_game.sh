#!/usr/bin/env bash
# The installed game under Xvfb, started as from a desktop: a fresh HOME, an empty working folder.
# Its window and title screen, a game played to the name entry against an all-zero highscore table,
# the name in $HOME/.local/share/stapelo/stapelo.hsc, Escape with status 0, nothing written to the
# working folder, and the music read from the installed data folder (through SDL's disk driver).
# Usage: installed_game.sh /usr/games/stapelo
source "$(dirname "$0")/../e2e/lib.sh"
NAME=Paketprobe
failures=0
# The checks after a failed one still run: each tells something of its own.
soft_fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

export HOME="$WORK/home"
unset XDG_DATA_HOME
SCORES="$HOME/.local/share/stapelo/stapelo.hsc"
RUN="$WORK/run"
mkdir -p "$(dirname "$SCORES")" "$RUN"
# All ten places at 0 points: any result earns place 1.
head -c 160 /dev/zero >"$SCORES"

start_installed() {
  (cd "$RUN" && exec "$GAME" </dev/null >>"$WORK/out.log" 2>&1) &
  GAME_PID=$!
  WINDOW=$(timeout 20 xdotool search --sync --name '^Stapelo$' | head -n 1) || fail "no window titled Stapelo"
  timeout 10 xdotool windowfocus --sync "$WINDOW" || true
}

# How bright place 1's name is drawn in the name entry's table (x 310 to 499, y 100 to 119).
name_row_brightness() {
  import -window "$WINDOW" "$WORK/shot.png"
  convert "$WORK/shot.png" -crop 190x20+310+100 +repage -format "%[fx:mean]" info:
}
# type_name NAME: a key at a time, each once the one before is drawn. The game drops keys that
# come sooner than its edit interval after the last, and X may deliver keys bunched.
type_name() {
  local i before
  for ((i = 0; i < ${#1}; i++)); do
    before="$(name_row_brightness)"
    xdotool type --window "$WINDOW" "${1:i:1}"
    for _ in $(seq 30); do
      [ "$(name_row_brightness)" != "$before" ] && break
      sleep 0.1
    done
  done
}

start_x 1024x768x24
export SDL_AUDIODRIVER=dummy
start_installed
wait_pixel 100 270 000000 10  # the title screen's key help
[ "$(geometry)" = "112 84 800 600" ] || fail "window at $(geometry), expected centred 800x600"

xdotool key --window "$WINDOW" space
wait_pixel 0 0 FFFFFF 10  # the light grey side panels of a game
xdotool keydown --window "$WINDOW" Down
# The game ends either in the name entry (black) or, without a place, on the title screen.
for _ in $(seq 600); do
  corner="$(pixel 0 0)"
  [ "$corner" = 000000 ] || [ "$corner" = 555555 ] && break
  sleep 0.1
done
xdotool keyup --window "$WINDOW" Down
if [ "$corner" = 000000 ]; then
  type_name "$NAME"
  xdotool key --window "$WINDOW" Return
  wait_pixel 0 0 555555 10  # back on the title screen
elif [ "$corner" = 555555 ]; then
  soft_fail "no name entry: the game did not read the all-zero table at $SCORES"
else
  fail "the game did not end within a minute of holding Down (corner $corner)"
fi

if [ "$(stat -c %s "$SCORES")" != 160 ]; then
  soft_fail "$SCORES is $(stat -c %s "$SCORES") bytes, not 160"
else
  # Place 1: the name in 12 bytes padded with zeros, then the points, more than 0.
  first_name="$(head -c 12 "$SCORES" | tr -d '\0')"
  points="$(od -An -j12 -N4 -tu4 --endian=little "$SCORES" | tr -d ' ')"
  [ "$first_name" = "$NAME" ] && [ "$points" -gt 0 ] ||
    soft_fail "place 1 in $SCORES is '$first_name' with $points points, expected $NAME with more than 0"
fi

xdotool key --window "$WINDOW" Escape
wait_exit 10
[ "$STATUS" = 0 ] || fail "Escape ended with status $STATUS"
left="$(ls -A "$RUN")"
[ -z "$left" ] || soft_fail "the game wrote into its working folder: $left"

# The music comes from the installed data folder, not from the working folder.
music_heard start_installed || soft_fail "the music is silent ($LOUD loud samples): sound files not found"

if [ "$failures" -gt 0 ]; then
  echo "installed game: $failures check(s) failed; the game said:" >&2
  cat "$WORK/out.log" >&2
  exit 1
fi
echo "installed game: ok (name in place 1, $LOUD loud samples recorded)"
