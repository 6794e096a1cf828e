# The game under a real Wayland compositor (weston, nested in Xvfb) on SDL's Wayland driver, which
# has no window surface of its own: the title screen pixel for pixel against the headless
# rendering, wherever the compositor placed the window; Alt+Enter into fullscreen (the picture
# scaled between black bars) and back; Escape on the title screen ends the game with status 0;
# Space starts a game. On an output smaller than the picture, the picture averaged.
source "$(dirname "$0")/lib.sh"
mkdir -p "$WORK/ref"
render="$(realpath "$GAME_DIR/render_screens")"
(cd "$WORK/ref" && "$render" . >/dev/null)
PANEL="460,320 679,499"

# The compositor's output is 1024 x 720: the window fits under its panel, and fullscreen leaves bars
# on both sides. The X pointer waits outside it, so that no cursor is drawn over the picture.
start_x 1280x1024x24
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 --socket=stapelo-e2e \
  --width=1024 --height=720 >"$WORK/weston.log" 2>&1 &
WESTON=$!
WINDOW=$(timeout 20 xdotool search --sync --class '^weston' | head -n 1) ||
  fail "weston did not start: $(tail -n 5 "$WORK/weston.log")"
timeout 10 xdotool windowfocus --sync "$WINDOW" || true
xdotool mousemove 1270 1010

# The game on Wayland alone: no X display to fall back on.
DISPLAY= WAYLAND_DISPLAY=stapelo-e2e SDL_VIDEODRIVER=wayland run_game

# find_title NAME: takes the compositor's output as NAME.png and prints where in it the title
# screen's top-left brick lies, "X Y", or nothing.
find_title() {
  shot "$1"
  convert "$WORK/$1.png" -alpha off -depth 8 rgb:"$WORK/output.rgb"
  convert "$WORK/ref/title.png" -alpha off -depth 8 rgb:"$WORK/title.rgb"
  python3 - "$WORK/output.rgb" "$(identify -format %w "$WORK/$1.png")" "$WORK/title.rgb" <<'PY'
import sys
output, width, title = open(sys.argv[1], 'rb').read(), int(sys.argv[2]), open(sys.argv[3], 'rb').read()
row, brick = width * 3, 20 * 3
top = title[:brick]
start = output.find(top)
while start != -1:
    y, x = divmod(start, row)
    if x % 3 == 0 and all(output[(y + i) * row + x:(y + i) * row + x + brick] == title[i * 2400:i * 2400 + brick]
                          for i in range(20)):
        print(x // 3, y)
        break
    start = output.find(top, start + 1)
PY
}
# expect_title WHAT NAME: the title screen, found in the output, equals the headless rendering.
# The compositor fades its whole output in from black when it starts, so a game that shows its
# window early is seen a shade too dark for a moment (255 as 254): the picture is taken again
# until it is exact.
expect_title() {
  local at="" differ=""
  for _ in $(seq 100); do
    kill -0 "$GAME_PID" 2>/dev/null || fail "$1: the game ended: $(cat "$WORK/out.log")"
    at=$(find_title "$2")
    if [ -n "$at" ]; then
      read -r X Y <<<"$at"
      convert "$WORK/$2.png" -crop "800x600+$X+$Y" +repage "$WORK/$2_picture.png"
      differ=$(differing "$WORK/$2_picture.png" "$WORK/ref/title.png" "$PANEL")
      [ "$differ" = 0 ] && return 0
    fi
    sleep 0.1
  done
  [ -n "$at" ] || fail "$1: no title screen in the compositor's output (see $WORK/$2.png)"
  fail "$1: $differ pixels differ (see $WORK/$2_picture.png)"
}
expect_title "the title screen under Wayland" title
sleep 1  # credits steps, sent in parts

# Fullscreen on the 1024 x 720 output: the picture 960 x 720 between bars of 32 pixels, its corners
# on the picture's corners (the only pixels on which every nearest-neighbour rule agrees).
xdotool key alt+Return
pixel_within 1000 360 000000 10 || fail "no fullscreen (see $WORK/shot.png)"
shot fullscreen
got=$(convert "$WORK/fullscreen.png" -format '%[hex:p{0,360}] %[hex:p{31,360}] %[hex:p{992,360}] %[hex:p{1023,360}]
  %[hex:p{32,0}] %[hex:p{991,719}]' info: | xargs)
expected="000000 000000 000000 000000 $(convert "$WORK/ref/title.png" -format '%[hex:p{0,0}] %[hex:p{799,599}]' info:)"
[ "$got" = "$expected" ] || fail "fullscreen: bars and corners $got, expected $expected (see $WORK/fullscreen.png)"
xdotool key alt+Return
sleep 0.5
expect_title "the title screen windowed again" back

xdotool key Escape
wait_exit 10
[ "$STATUS" = 0 ] || fail "Escape ended with status $STATUS: $(cat "$WORK/out.log")"

# Again: Space starts a game, with its light grey side panels.
DISPLAY= WAYLAND_DISPLAY=stapelo-e2e SDL_VIDEODRIVER=wayland run_game
expect_title "the title screen at the second start" second
xdotool key space
pixel_within "$X" "$Y" FFFFFF 10 || fail "Space started no game (see $WORK/shot.png)"
kill "$GAME_PID" "$WESTON"
wait "$GAME_PID" "$WESTON" 2>/dev/null || true

# A 640 x 480 output: the game starts in desktop fullscreen there, its picture shrunk through the
# renderer as a box filter (ImageMagick's -scale) shrinks the headless title; the panel left out.
weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 --socket=stapelo-e2e-small \
  --width=640 --height=480 >"$WORK/weston-small.log" 2>&1 &
WINDOW=$(timeout 20 xdotool search --sync --class '^weston' | head -n 1) ||
  fail "weston did not start: $(tail -n 5 "$WORK/weston-small.log")"
xdotool mousemove 1270 1010
DISPLAY= WAYLAND_DISPLAY=stapelo-e2e-small SDL_VIDEODRIVER=wayland run_game
convert "$WORK/ref/title.png" -scale '640x480!' "$WORK/ref/title_box.png"
for _ in $(seq 50); do
  shot small
  error=$(mean_error "$WORK/small.png" "$WORK/ref/title_box.png" "368,256 543,399")
  awk -v e="$error" 'BEGIN { exit !(e < 0.5) }' && break
  sleep 0.2
done
echo "the title fullscreen on 640 x 480: mean error per channel $error"
awk -v e="$error" 'BEGIN { exit !(e < 0.5) }' ||
  fail "fullscreen on 640 x 480: $error per channel from a box filter (see $WORK/small.png)"
echo "wayland: ok"
