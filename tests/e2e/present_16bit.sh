# A 16-bit desktop, whose window surface SDL converts into: after the title's credits steps, a game
# drawn in parts in a window of 896 x 672 equals the same picture sent whole after an expose. At
# that size the well's first column begins one window pixel after the pixel whose centre lies in
# it, so a scaled copy that rounded otherwise than the rectangle sent would leave that pixel stale
# whenever a piece is redrawn at the wall with its box's left edge on the well's.
source "$(dirname "$0")/lib.sh"

# The desktop asks for fullscreen, which without a window manager leaves the window as it is:
# Alt+Enter makes it an ordinary window first, then it is resized.
start_x 1024x768x16
start_game
sleep 0.5
xdotool key --window "$WINDOW" alt+Return
sleep 0.5
xdotool windowmove --sync "$WINDOW" 0 0
xdotool windowsize --sync "$WINDOW" 896 672
[ "$(geometry)" = "0 0 896 672" ] || fail "window at $(geometry), expected 896x672"
sleep 1.5  # credits steps

# Space; then each of two pieces, once in sight, is held against the left wall in each of its four
# turns, and the game paused and compared. Every piece but the two that never touch their box's
# edge has a turn with a brick in the box's first column.
xdotool key --window "$WINDOW" space
for piece in 1 2; do
  sleep 2.5  # gravity brings the piece into sight
  for turn in 1 2 3 4; do
    xdotool key --window "$WINDOW" Up
    sleep 0.3
    xdotool keydown --window "$WINDOW" Left
    sleep 1
    xdotool keyup --window "$WINDOW" Left
    sleep 0.5  # P acts only a while after the last key that acted
    xdotool key --window "$WINDOW" p
    sleep 0.5
    shot parts
    xdotool windowunmap --sync "$WINDOW"
    xdotool windowmap --sync "$WINDOW"
    sleep 0.3
    shot whole
    expect_same "a paused game on a 16-bit desktop, sent in parts and whole (piece $piece, turn $turn)" \
      "$WORK/parts.png" "$WORK/whole.png"
    xdotool key --window "$WINDOW" p
    sleep 0.5
  done
  xdotool key --window "$WINDOW" Down  # dropped to the floor: the next piece
done
echo "present_16bit: ok"
