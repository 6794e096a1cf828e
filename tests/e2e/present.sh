# What the real window shows, pixel for pixel against the headless rendering: the title screen at
# 1:1 after its whole present and after the credits' partial ones; a game after moves, turns and a
# pause, sent in parts, against the same picture sent whole after an expose; the window resized to
# 1000 x 750, to 640 x 480 (the picture averaged, so the help stays legible) and back; desktop
# fullscreen on 1920 x 1080 and back (with a window manager, which does the resize SDL asks for); a
# window that was covered and uncovered.
source "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/ref"
render="$(realpath "$GAME_DIR/render_screens")"
(cd "$WORK/ref" && "$render" . 1000x750 1920x1080 >/dev/null)

wait_geometry() {  # wait_geometry "X Y W H" SECONDS
  for _ in $(seq $(($2 * 10))); do [ "$(geometry)" = "$1" ] && return 0; sleep 0.1; done
  fail "window at $(geometry), expected $1"
}
# The credits panel shows 180 consecutive rows of the credits image, wrapping at its end.
panel_shows_credits() {
  convert "$1" -crop 220x180+460+320 +repage -depth 8 rgb:"$WORK/panel.rgb"
  convert "$WORK/ref/credits.png" -depth 8 rgb:"$WORK/credits.rgb"
  python3 - "$WORK/panel.rgb" "$WORK/credits.rgb" <<'PY'
import sys
panel, credits = (open(p, 'rb').read() for p in sys.argv[1:3])
row = 220 * 3
rows = len(credits) // row
sys.exit(0 if any(all(panel[i * row:(i + 1) * row] == credits[(o + i) % rows * row:((o + i) % rows + 1) * row]
                      for i in range(180)) for o in range(rows)) else 1)
PY
}
PANEL="460,320 679,499"

# 1:1 on a 1024 x 768 desktop, no window manager.
start_x 1024x768x24
start_game
wait_pixel 100 270 000000 10
sleep 1.5  # a good many credits steps
shot title
expect_same "the title screen at 1:1" "$WORK/title.png" "$WORK/ref/title.png" "$PANEL"
panel_shows_credits "$WORK/title.png" || fail "the credits panel is no window of the credits image"

# A game drawn in parts, then paused: the same as the whole picture sent again after an expose.
xdotool key --window "$WINDOW" space
wait_pixel 0 0 FFFFFF 10
for key in Left Up Right Right Up; do xdotool key --window "$WINDOW" "$key"; sleep 0.2; done
sleep 1.5  # gravity brings the piece into sight
xdotool key --window "$WINDOW" p
sleep 0.3
shot parts
xdotool windowunmap --sync "$WINDOW"
xdotool windowmap --sync "$WINDOW"
sleep 0.3
shot whole
expect_same "a paused game, sent in parts and whole" "$WORK/parts.png" "$WORK/whole.png"
xdotool key --window "$WINDOW" p
xdotool keydown --window "$WINDOW" Down
wait_pixel 0 0 555555 60
xdotool keyup --window "$WINDOW" Down

# Resized to 1000 x 750: the nearest-neighbour picture without bars; back to 800 x 600: 1:1.
xdotool windowmove --sync "$WINDOW" 0 0  # so that 1000 x 750 fits on the desktop
xdotool windowsize --sync "$WINDOW" 1000 750
sleep 0.5
shot resized
expect_same "the title screen at 1000 x 750" "$WORK/resized.png" "$WORK/ref/title_1000x750.png" "575,400 849,624"
# Resized to 640 x 480: every window pixel the average of the 1.25 x 1.25 picture pixels it covers,
# as a box filter (ImageMagick's -scale) shrinks the headless title; the panel, scrolling, left out.
xdotool windowsize --sync "$WINDOW" 640 480
sleep 0.5
shot small
convert "$WORK/ref/title.png" -scale '640x480!' "$WORK/ref/title_box.png"
convert "$WORK/ref/title.png" -sample '640x480!' "$WORK/ref/title_sampled.png"
error=$(mean_error "$WORK/small.png" "$WORK/ref/title_box.png" "368,256 543,399")
decimated=$(mean_error "$WORK/ref/title_sampled.png" "$WORK/ref/title_box.png" "368,256 543,399")
echo "the title at 640 x 480: mean error per channel $error (decimated: $decimated)"
awk -v e="$error" 'BEGIN { exit !(e < 0.5) }' || fail "the title at 640 x 480 is $error per channel from a box filter"
xdotool windowsize --sync "$WINDOW" 800 600
sleep 0.5
shot back
expect_same "the title screen at 800 x 600 again" "$WORK/back.png" "$WORK/ref/title.png" "$PANEL"
xdotool key --window "$WINDOW" Escape
wait_exit 10
kill %1
wait %1 2>/dev/null || true

# Desktop fullscreen on 1920 x 1080 under a window manager: the picture scaled 1.8 times between
# black bars; Alt+Enter back gives 1:1. Then a window over the game and away again.
start_x 1920x1080x24
openbox >"$WORK/openbox.log" 2>&1 &
# SDL 2.32 and SDL 3 go fullscreen only when the window manager answers: without one the window
# stays as it is, so the test makes sure of one before it starts the game.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 $! 2>/dev/null || fail "openbox ended: $(cat "$WORK/openbox.log")"
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start: $(cat "$WORK/openbox.log")"
start_game
wait_pixel 100 270 000000 10
xdotool key --window "$WINDOW" alt+Return
wait_geometry "0 0 1920 1080" 10
sleep 0.5
shot fullscreen
expect_same "desktop fullscreen" "$WORK/fullscreen.png" "$WORK/ref/title_1920x1080.png" "1068,576 1463,899"
xdotool key --window "$WINDOW" alt+Return
sleep 1
[ "$(geometry | cut -d' ' -f3,4)" = "800 600" ] || fail "back from fullscreen at $(geometry)"
shot windowed
expect_same "windowed again" "$WORK/windowed.png" "$WORK/ref/title.png" "$PANEL"
read -r x y _ _ <<<"$(geometry)"
xmessage -geometry "500x400+$((x + 100))+$((y + 100))" "over the game" &
sleep 1
kill $!
sleep 0.5
shot uncovered
expect_same "uncovered" "$WORK/uncovered.png" "$WORK/ref/title.png" "$PANEL"
xdotool key --window "$WINDOW" Escape
wait_exit 10
[ "$STATUS" = 0 ] || fail "Escape ended with status $STATUS"
echo "present: ok"
