# The real game in a virtual X server: the window it opens, Escape, and no display at all, with and
# without a terminal.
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

# No display: the German line first, then the reason SDL gave with the driver it tried; no wait
# without a terminal; status 1. An empty runtime folder keeps the Wayland client library from
# complaining of a missing one before the game speaks. SDL 3 (through sdl2-compat) falls back to no
# invisible driver: it fails itself, in words of its own, which the third column matches.
mkdir -m 700 "$WORK/runtime"
while IFS='|' read -r driver reason sdl3; do
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY ${driver:+SDL_VIDEODRIVER=$driver} XDG_RUNTIME_DIR="$WORK/runtime" \
    SDL_AUDIODRIVER=dummy timeout 10 "$GAME" </dev/null 2>"$WORK/err.log" || status=$?
  [ "$status" = 1 ] || fail "no display (${driver:-any driver}) ended with status $status"
  printf 'Grafikmodus konnte nicht initialisiert werden\n%s\n' "$reason" | cmp -s - "$WORK/err.log" ||
    { [ -n "$sdl3" ] && [ "$(wc -l <"$WORK/err.log")" = 2 ] &&
      [ "$(head -n 1 "$WORK/err.log")" = "Grafikmodus konnte nicht initialisiert werden" ] &&
      tail -n 1 "$WORK/err.log" | grep -qxE "$sdl3"; } ||
    fail "no display (${driver:-any driver}): $(cat "$WORK/err.log")"
done <<'CASES'
|SDL: no display reachable, only an invisible one (tried x11, wayland, KMSDRM; DISPLAY not set; WAYLAND_DISPLAY not set) (video driver: offscreen)|SDL: [^(]+ \(video driver: none\)
x11|SDL: x11 not available (video driver: x11)
wayland|SDL: wayland not available (video driver: wayland)
CASES

# From a terminal: the same lines, then one saying that a key ends the wait; the game waits, and
# the key ends it with status 1.
python3 - "$GAME" "$WORK/runtime" <<'PY' || fail "no display, started from a terminal"
import os, pty, select, sys, time

game, runtime = sys.argv[1:3]
env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER')}
env.update(XDG_RUNTIME_DIR=runtime, SDL_AUDIODRIVER='dummy')
pid, terminal = pty.fork()
if pid == 0:
    os.execve(game, [game], env)
said = b''


def read_until(done, seconds):
    global said
    end = time.monotonic() + seconds
    while not done() and time.monotonic() < end:
        if select.select([terminal], [], [], 0.1)[0]:
            try:
                said += os.read(terminal, 4096)
            except OSError:
                return


def lines():
    return said.decode('utf-8', 'replace').replace('\r', '').splitlines()


def ended(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.05)
    return None


KEY_LINE = 'Eine beliebige Taste beendet das Spiel.'
read_until(lambda: KEY_LINE in lines(), 10)
shown = lines()
if len(shown) != 3 or shown[0] != 'Grafikmodus konnte nicht initialisiert werden' or shown[2] != KEY_LINE:
    sys.exit(f'FAIL: from a terminal it said {shown}')
if ended(0.5) is not None:
    sys.exit('FAIL: it ended without waiting for a key')
os.write(terminal, b'x')
status = ended(10)
if status != 1:
    sys.exit(f'FAIL: a key after the message ended it with {status}')
PY
echo "window: ok"
