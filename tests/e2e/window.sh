# The real game in a virtual X server: the window it opens, Escape, and no display at all.
source "$(dirname "$0")/lib.sh"

# A 1024 x 768 desktop gets a centred 800 x 600 window; Escape ends with status 0.
start_x 1024x768x24
start_game
sleep 0.5
[ "$(geometry)" = "112 84 800 600" ] || fail "window at $(geometry), expected centred 800x600"
# The window's own surface shows the picture: no GL library is loaded.
gl=$(grep -o -E '/[^ ]*lib(GL|EGL|GLX|GLES)[^ ]*' "/proc/$GAME_PID/maps" | sort -u | xargs) || true
[ -z "$gl" ] || fail "GL libraries loaded: $gl"
xdotool key --window "$WINDOW" Escape
wait_exit 10
[ "$STATUS" = 0 ] || fail "Escape ended with status $STATUS"
kill %1; wait %1 2>/dev/null || true

# An 800 x 600 desktop is covered by the game.
start_x 800x600x24
start_game
sleep 0.5
[ "$(geometry)" = "0 0 800 600" ] || fail "fullscreen window at $(geometry)"
xdotool key --window "$WINDOW" Escape
wait_exit 10
[ "$STATUS" = 0 ] || fail "fullscreen Escape ended with status $STATUS"

# No display: the message on standard error, no wait without a terminal, status 1.
status=0
env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 10 "$GAME" </dev/null 2>"$WORK/err.log" || status=$?
[ "$status" = 1 ] || fail "no display ended with status $status"
grep -qx "Grafikmodus konnte nicht initialisiert werden" "$WORK/err.log" || fail "message: $(cat "$WORK/err.log")"
echo "window: ok"
