# Keys and signals on the real game: Escape tapped in a game does not end the program on the title
# screen that follows; a key held into the system's auto-repeat acts no more once released; SIGTERM
# and SIGINT end the game at once, on the title screen and in a game.
source "$(dirname "$0")/lib.sh"

# well_left: the leftmost lit pixel column of the well (x 220..579), -1 when it is empty.
well_left() {
  import -window "$WINDOW" "$WORK/shot.png"
  local x
  x=$(convert "$WORK/shot.png" -crop 360x600+220+0 +repage -trim -format '%X' info: 2>/dev/null || true)
  case "$x" in +*) echo "${x#+}" ;; *) echo -1 ;; esac
}

start_x 1024x768x24

# Escape tapped in a game; the game ends with Down held; the title screen stays.
start_game
wait_pixel 100 270 000000 10
xdotool key --window "$WINDOW" space
wait_pixel 0 0 FFFFFF 10
sleep 0.3
xdotool key --window "$WINDOW" Escape
sleep 0.3
xdotool keydown --window "$WINDOW" Down
wait_pixel 0 0 555555 60
xdotool keyup --window "$WINDOW" Down
sleep 3
kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended after Escape in a game"
[ "$(pixel 0 0)" = 555555 ] || fail "the title screen is gone 3 s after the game"

# Left and Right held by turns past the X server's repeat delay (0.66 s), for a little longer
# each time, and released: after no release does the piece move again.
xdotool key --window "$WINDOW" space
wait_pixel 0 0 FFFFFF 10
sleep 3.8  # the piece has come down into sight
[ "$(well_left)" -ge 0 ] || fail "no piece in the well"
for hold in 0.70 0.76 0.82 0.88; do
  for key in Left Right; do
    before=$(well_left)
    xdotool keydown --window "$WINDOW" "$key"
    sleep "$hold"
    xdotool keyup --window "$WINDOW" "$key"
    sleep 0.03  # the last move made while held is shown within a refresh
    released=$(well_left)
    [ "$released" != "$before" ] || fail "$key held for $hold s did not move the piece (x $before)"
    sleep 0.25
    [ "$(well_left)" = "$released" ] || fail "the piece moved from x $released to $(well_left) after $key was released"
  done
done

# SIGTERM in a game, then SIGINT, SIGTERM and SIGINT again: each ends the program within 0.5 s.
ended_within() {  # ended_within SIGNAL: sends it and waits half a second
  local signal=$1
  kill "-$signal" "$GAME_PID"
  sleep 0.5
  if kill -0 "$GAME_PID" 2>/dev/null; then fail "$signal did not end the game within 0.5 s"; fi
  wait "$GAME_PID" 2>/dev/null || true
}
ended_within TERM
for signal in INT TERM; do
  start_game
  wait_pixel 100 270 000000 10
  ended_within "$signal"
done
start_game
wait_pixel 100 270 000000 10
xdotool key --window "$WINDOW" space
wait_pixel 0 0 FFFFFF 10
ended_within INT
echo "keys: ok"
