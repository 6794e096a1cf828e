# The game started from a folder other than its own: it finds its sounds beside the program (the
# disk audio driver hears the music) and keeps its table in the working directory, writing nothing
# beside itself. A game without its sounds plays silently and names each missing file once, with
# the folders it looked in.
source "$(dirname "$0")/lib.sh"
BUILD="$(cd "$GAME_DIR" && pwd)"
start_x 1024x768x24

# A runtime folder, as every desktop session has: without one the Wayland client library says so
# on standard error while SDL 3 looks for a compositor, though the game then opens its X window.
mkdir -m 700 "$WORK/runtime"
# play_from FOLDER PROGRAM: starts PROGRAM with FOLDER as its working directory, plays a game to its
# end by holding Down, and ends the program with Escape; its standard error is FOLDER.err.
play_from() {
  (cd "$1" && XDG_RUNTIME_DIR="$WORK/runtime" exec env --default-signal=INT "$2" </dev/null >"$1.out" 2>"$1.err") &
  GAME_PID=$!
  WINDOW=$(timeout 20 xdotool search --sync --name '^Stapelo$' | head -n 1) || fail "no window from $2"
  timeout 10 xdotool windowfocus --sync "$WINDOW" || true
  wait_pixel 100 270 000000 10  # the title screen, its music started
  sleep 1
  xdotool key --window "$WINDOW" space
  wait_pixel 0 0 FFFFFF 10  # a game
  xdotool keydown --window "$WINDOW" Down
  wait_pixel 0 0 555555 60  # over, without a place: the title screen again
  xdotool keyup --window "$WINDOW" Down
  xdotool key --window "$WINDOW" Escape
  wait_exit 10
  [ "$STATUS" = 0 ] || fail "$2 ended with status $STATUS"
}

# The program in a folder with its five sounds, as the build leaves it, started from an empty one.
mkdir "$WORK/program" "$WORK/elsewhere"
cp "$GAME" "$BUILD"/*.snd "$WORK/program/"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" play_from "$WORK/elsewhere" "$WORK/program/stapelo"
loud=$(loud_samples "$WORK/audio.raw")
[ "$loud" -gt 1000 ] || fail "started from elsewhere, the music is silent ($loud loud samples)"
[ "$(stat -c %s "$WORK/elsewhere/stapelo.hsc" 2>/dev/null)" = 160 ] || fail "no 160-byte table in the working directory"
[ ! -e "$WORK/program/stapelo.hsc" ] || fail "the table was written beside the program"
! grep -q '^stapelo:' "$WORK/elsewhere.err" || fail "it complained: $(cat "$WORK/elsewhere.err")"

# The program alone: silence, and each file named once though the title screen opened it twice.
mkdir "$WORK/bare" "$WORK/empty"
cp "$GAME" "$WORK/bare/"
SDL_AUDIODRIVER=dummy play_from "$WORK/empty" "$WORK/bare/stapelo"
expected="$(for sound in main.snd game.snd snd0.snd snd1.snd snd2.snd; do
  echo "stapelo: $sound nicht lesbar / cannot be read (gesucht in / searched in: $WORK/empty, $WORK/bare)"
done)"
diff <(sort <<<"$expected") <(sort "$WORK/empty.err") >"$WORK/diff" ||
  fail "the missing sounds were told otherwise (< expected, > told):"$'\n'"$(cat "$WORK/diff")"
echo "folders: ok ($loud loud samples recorded from beside the program)"
