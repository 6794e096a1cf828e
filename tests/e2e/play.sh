# The real game under Xvfb: the title screen as drawn, a game started with Space and ended by
# holding Down, the title screen again, Escape; and the music recorded through SDL's disk driver.
source "$(dirname "$0")/lib.sh"
BUILD="$(cd "$GAME_DIR" && pwd)"

start_x 1024x768x24
start_game
wait_pixel 100 270 000000 10  # the key-help area is drawn
# The brick at cell (0, 0) is exactly the dark grey brick the renderer draws.
(cd "$WORK" && "$BUILD/render_screens" . >/dev/null)
import -window "$WINDOW" "$WORK/shot.png"
convert "$WORK/shot.png" -crop 20x20+0+0 +repage "$WORK/shot_brick.png"
convert "$WORK/bricks.png" -crop 20x20+8+8 +repage "$WORK/drawn_brick.png"
differ=$(compare -metric AE "$WORK/shot_brick.png" "$WORK/drawn_brick.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "brick at (0,0) differs in $differ pixels"

xdotool key --window "$WINDOW" space
wait_pixel 0 0 FFFFFF 10  # the light grey side panels of a game
xdotool keydown --window "$WINDOW" Down
wait_pixel 0 0 555555 60  # the game ended without a place: back on the title screen
xdotool keyup --window "$WINDOW" Down
[ -s "$WORK/stapelo.hsc" ] && [ "$(stat -c %s "$WORK/stapelo.hsc")" = 160 ] || fail "no 160-byte stapelo.hsc"
xdotool key --window "$WINDOW" Escape
wait_exit 10
[ "$STATUS" = 0 ] || fail "Escape ended with status $STATUS"

# Music through the disk driver: the mix written to a file is not silence.
music_heard start_game || fail "the recorded music is silent ($LOUD loud samples)"
echo "play: ok ($LOUD loud samples recorded)"
