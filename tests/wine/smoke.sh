#!/usr/bin/env bash
# The Windows game from its zip under Wine in a virtual X server: the centred window, the title
# screen pixel for pixel against the headless backend, a game to its end, the highscore file, music
# through SDL's disk driver, no sound device, a display that cannot be opened, and the command
# line's answers in a console.
# smoke.sh ZIP RENDER_SCREENS  (RENDER_SCREENS: the Linux tool that draws the reference title screen)
set -euo pipefail
ZIP="$(realpath "$1")"
RENDER="$(realpath "$2")"
WORK="$(dirname "$ZIP")/smoke"  # kept after the run: screenshots and logs to look at
rm -rf "$WORK"
mkdir -p "$WORK"

if [ -n "${STAPELO_WIN_CACHE:-}" ]; then CACHE="$STAPELO_WIN_CACHE"
elif [ "$(id -u)" -eq 0 ]; then CACHE=/var/cache/stapelo-win
else CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/stapelo-win"
fi
# A prefix per Wine version, made once: its first start takes a while.
WINE_VERSION="$(wine --version 2>/dev/null | sed 's/[^A-Za-z0-9.]\+/-/g; s/-$//')"  # wine-8.0-Debian-8.0-repack-4
export WINEPREFIX="$CACHE/$WINE_VERSION"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install Mono or Gecko
PANEL="rectangle 460,320 679,499"  # the scrolling panel of the title screen, left out of comparisons

XVFB_PID=""
GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  wineserver -k 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  true
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

# until SECONDS COMMAND...: retries the command every quarter second; false when time ran out.
until_true() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.25
  done
}

source "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
start_x() {
  xvfb_start "$1" "$WORK/xvfb.log" || fail "Xvfb did not start"
  export DISPLAY="$XVFB_DISPLAY"
}

# start_game NAME [VARIABLE=VALUE...]: the game started in WORK/NAME/stapelo, unpacked from the zip.
start_game() {
  local name="$1"
  shift
  [ -d "$WORK/$name" ] || unzip -q "$ZIP" -d "$WORK/$name"
  (cd "$WORK/$name/stapelo" && exec env "$@" wine stapelo.exe </dev/null >"$WORK/$name.log" 2>&1) &
  GAME_PID=$!
  WINDOW=$(timeout 60 xdotool search --sync --name '^Stapelo$' | head -n 1) || fail "$name: no window titled Stapelo"
  # No window manager: keys go to the focused window.
  timeout 10 xdotool windowfocus --sync "$WINDOW" || fail "$name: could not focus the window"
}

geometry() {
  xwininfo -id "$WINDOW" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

pixel00() { import -window "$WINDOW" png:- | convert - -format '%[hex:p{0,0}]' info:; }
pixel00_is() { [ "$(pixel00)" = "$1" ]; }
pixel00_is_not() { [ "$(pixel00)" != "$1" ]; }

# shows_title SHOT: the window equals the reference title screen outside the panel.
shows_title() {
  import -window "$WINDOW" "$WORK/$1.png"
  convert "$WORK/$1.png" -alpha off -fill black -draw "$PANEL" "$WORK/$1-masked.png"
  DIFFERENT=$(compare -metric AE "$WORK/$1-masked.png" "$WORK/title-masked.png" null: 2>&1) || true
  [ "$DIFFERENT" = 0 ]
}

# wait_exit SECONDS: waits for the game to end and sets STATUS (or "timeout").
wait_exit() {
  STATUS=timeout
  local end=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$end" ]; do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      STATUS=0
      wait "$GAME_PID" || STATUS=$?
      GAME_PID=""
      return
    fi
    sleep 0.1
  done
}

# Runs alone: nothing but Windows's own DLLs.
unzip -q "$ZIP" -d "$WORK/unpacked"
foreign=$(x86_64-w64-mingw32-objdump -p "$WORK/unpacked/stapelo/stapelo.exe" | awk '/DLL Name:/ {print $3}' |
  grep -Ei '^lib|sdl|sndfile|flac|ogg|vorbis|opus|pthread|gcc|stdc' || true)
[ -z "$foreign" ] || fail "stapelo.exe needs $foreign"
ok "stapelo.exe imports only system DLLs"

# The reference: the title screen as the headless backend draws it.
mkdir -p "$WORK/reference"
(cd "$WORK/reference" && "$RENDER" . >/dev/null)
convert "$WORK/reference/title.png" -alpha off -fill black -draw "$PANEL" "$WORK/title-masked.png"

start_x 1024x768x24
mkdir -p "$CACHE"
(
  flock 9
  if [ ! -e "$WINEPREFIX/.ready" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    wineboot -i >"$WORK/wineboot.log" 2>&1
    wineserver -w
    touch "$WINEPREFIX/.ready"
    find "$CACHE" -maxdepth 1 -name 'wine-*' ! -path "$WINEPREFIX" -exec rm -rf {} +
  fi
) 9>"$CACHE/wine.lock"

# 1. Music on the disk driver: the window, the title screen, the recording, Escape.
start_game music SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/music.raw"
[ "$(geometry)" = "112 84 800 600" ] || fail "window at $(geometry), expected centred 800x600 on 1024x768"
ok "window 800x600 centred at 112,84"
until_true 20 shows_title music-title || fail "title screen differs in $DIFFERENT pixels (see $WORK/music-title.png)"
ok "title screen equals the headless rendering outside the panel"
# Two more seconds of the title screen's music at 44100 Hz, 16-bit stereo.
recorded() { stat -c %s "$WORK/music.raw" 2>/dev/null || echo 0; }
recorded_at_least() { [ "$(recorded)" -ge "$1" ]; }
until_true 20 recorded_at_least $(($(recorded) + 2 * 176400)) || fail "no sound recorded"
xdotool key Escape
wait_exit 20
[ "$STATUS" = 0 ] || fail "Escape on the title screen ended with status $STATUS"
ok "Escape ends with status 0"
# At least a second's worth of non-zero bytes (the device records silence until the music starts).
size=$(recorded)
sounding=$(tr -d '\0' <"$WORK/music.raw" | wc -c)
[ "$sounding" -ge 176400 ] || fail "music silent: $sounding of $size bytes non-zero"
ok "music recorded: $size bytes, $sounding of them non-zero"

# 2. No sound device (Wine has none here): a game to its end, the highscore file, Escape.
# An empty highscore file holds nothing to lose: the defaults replace it, renamed over it.
unzip -q "$ZIP" -d "$WORK/game"
: >"$WORK/game/stapelo/stapelo.hsc"
start_game game
until_true 20 shows_title game-title || fail "title screen differs in $DIFFERENT pixels (see $WORK/game-title.png)"
xdotool key space
# The side panels: the light grey brick's highlight in the corner.
until_true 10 pixel00_is FFFFFF || fail "Space started no game: pixel (0,0) is $(pixel00)"
import -window "$WINDOW" "$WORK/game-playing.png"
ok "Space starts a game, silent without a sound device"
# Every piece dropped at once piles up in the middle: the game ends without a place in the table.
xdotool keydown Down
until_true 90 pixel00_is_not FFFFFF || { xdotool keyup Down; fail "the game did not end"; }
xdotool keyup Down
until_true 20 shows_title game-after || fail "no title screen after the game: $DIFFERENT pixels differ"
ok "a game ends and the title screen returns"
# The default table, as the Linux build writes it: 10 x (12-byte name, 4-byte little-endian points).
for place in 1 2 3 4 5 6 7 8 9 10; do
  points=$((11000 - 1000 * place))
  printf 'NoName------'
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((points & 255)) $((points >> 8 & 255)) $((points >> 16 & 255)) $((points >> 24)))"
done >"$WORK/expected.hsc"
cmp "$WORK/game/stapelo/stapelo.hsc" "$WORK/expected.hsc" || fail "stapelo.hsc differs from the Linux default table"
ok "stapelo.hsc: the same 160 bytes as on Linux, renamed over an empty one"
xdotool key Escape
wait_exit 20
[ "$STATUS" = 0 ] || fail "Escape after a game ended with status $STATUS"

# 3. The display cannot be opened and there is no console: a message box tells it, the program
# waits until the player closes it, and ends with status 1; standard error has the line too.
(cd "$WORK/unpacked/stapelo" && exec env SDL_VIDEODRIVER=none wine stapelo.exe </dev/null >/dev/null 2>"$WORK/nodisplay.log") &
GAME_PID=$!
BOX=$(timeout 60 xdotool search --sync --name '^Stapelo$' | head -n 1) || fail "no message box"
sleep 1
import -window "$BOX" "$WORK/message-box.png"
kill -0 "$GAME_PID" 2>/dev/null || fail "the program did not wait for the message box"
timeout 10 xdotool windowfocus --sync "$BOX" || true
xdotool key Return
wait_exit 20
[ "$STATUS" = 1 ] || fail "the closed message box ended with status $STATUS"
tr -d '\r' <"$WORK/nodisplay.log" | grep -qx "Grafikmodus konnte nicht initialisiert werden" ||
  fail "no display: $(cat "$WORK/nodisplay.log")"
ok "no display: a message box until closed (see $WORK/message-box.png), the line on standard error, status 1"

# 4. Not even a message box can be shown (no X display at all): no hang, status 1.
status=0
(cd "$WORK/unpacked/stapelo" && env -u DISPLAY SDL_VIDEODRIVER=none timeout 60 wine stapelo.exe </dev/null >/dev/null 2>"$WORK/nobox.log") || status=$?
[ "$status" = 1 ] || fail "without any display the program ended with status $status"
ok "without any display: no hang, status 1"
# 5. The command line typed into a console (Wine's cmd on a terminal of its own, as a Command
# Prompt): the windowed program prints its version, usage and argument errors there, or into the
# file it was redirected to; it stays a windowed program, so started by a double-click it opens no
# console.
subsystem=$(x86_64-w64-mingw32-objdump -p "$WORK/unpacked/stapelo/stapelo.exe" | awk '$1 == "Subsystem" {print $3, $4}')
[ "$subsystem" = "(Windows GUI)" ] || fail "stapelo.exe is not a windowed program: $subsystem"
# Started as the Command Prompt starts a windowed program on Windows, without the console's own
# handles (tests/wine/windowed.c): Wine's cmd would hand them on, and the game would print there
# whatever it did.
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -Werror -o "$WORK/unpacked/stapelo/windowed.exe" \
  "$(dirname "${BASH_SOURCE[0]}")/windowed.c"
# in_console ARGUMENTS: `stapelo.exe ARGUMENTS` so, through `cmd /c` on a terminal; sets SHOWN to the
# text the terminal showed (Wine's console draws it with escape sequences, a blank as a step to the
# right) and STATUS to the exit status.
in_console() {
  STATUS=0
  (cd "$WORK/unpacked/stapelo" && script -qec "wine cmd /c windowed.exe stapelo.exe $1" /dev/null) </dev/null \
    >"$WORK/console.out" 2>&1 || STATUS=$?
  SHOWN=$(perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g' "$WORK/console.out")
}
in_console --version
grep -qE '^Stapelo [0-9.]+$' <<<"$SHOWN" && [ "$STATUS" = 0 ] || fail "--version in a console (status $STATUS): $SHOWN"
in_console --help
grep -q '^Aufruf / usage: stapelo' <<<"$SHOWN" && [ "$STATUS" = 0 ] || fail "--help in a console (status $STATUS): $SHOWN"
in_console --bogus
grep -q '^stapelo: unbekanntes Argument / unknown argument: --bogus' <<<"$SHOWN" && [ "$STATUS" = 2 ] ||
  fail "a wrong argument in a console (status $STATUS): $SHOWN"
in_console '--help ">" help.txt'  # the quotes keep the redirection for cmd
tr -d '\r' <"$WORK/unpacked/stapelo/help.txt" | grep -q '^Aufruf / usage: stapelo' || fail "--help > help.txt wrote no usage"
! grep -q 'usage' <<<"$SHOWN" || fail "--help > help.txt printed on the console too: $SHOWN"
ok "in a console: the version, the usage and a wrong argument (status 2) printed there, or into a redirection"

echo "windows smoke test: ok"
