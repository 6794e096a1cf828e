# The real game's command line: --help, -h and --version answer on standard output and end with 0,
# an unknown or a second argument gets one line on standard error naming it and 2, none of them so
# much as connects to the display; without arguments the game opens its window as ever.
source "$(dirname "$0")/lib.sh"
GAME="$(cd "$GAME_DIR" && pwd)/$(basename "$GAME")"

# The X server logs every client that connects, with its process id.
start_x 1024x768x24 -audit 2
connected() { grep -q "client [0-9]* connected from local host ( .*pid=$1 )" "$XVFB_LOG"; }

# arguments | the stream that answers | status | a line the answer holds
while IFS='|' read -r arguments stream expected_status line; do
  read -ra argv <<<"$arguments"
  (cd "$WORK" && SDL_AUDIODRIVER=dummy exec "$GAME" "${argv[@]}" >"$WORK/stdout" 2>"$WORK/stderr" </dev/null) &
  GAME_PID=$!
  wait_exit 10
  [ "$STATUS" != timeout ] || { kill "$GAME_PID"; fail "'$arguments' started the game"; }
  [ "$STATUS" = "$expected_status" ] || fail "'$arguments' ended with $STATUS, expected $expected_status"
  silent=stderr
  [ "$stream" = stdout ] || silent=stdout
  [ -s "$WORK/$silent" ] && fail "'$arguments' wrote on $silent: $(cat "$WORK/$silent")"
  grep -qxF -- "$line" "$WORK/$stream" || fail "'$arguments' did not answer '$line' on $stream: $(cat "$WORK/$stream")"
  [ "$stream" = stdout ] || [ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "'$arguments' said more: $(cat "$WORK/stderr")"
  ! connected "$GAME_PID" || fail "'$arguments' connected to the display"
done <<'CASES'
--help|stdout|0|Aufruf / usage: stapelo [--help | -h | --version]
-h|stdout|0|  SDL_AUDIODRIVER   Tonausgabe / sound output (dummy: stumm / silent)
--help|stdout|0|  Ruecktaste / Backspace Zeichen loeschen / delete (Namenseingabe / name entry)
--version|stdout|0|Stapelo 1.05
--fullscreen|stderr|2|stapelo: unbekanntes Argument / unknown argument: --fullscreen (Hilfe / help: stapelo --help)
help|stderr|2|stapelo: unbekanntes Argument / unknown argument: help (Hilfe / help: stapelo --help)
--help --version|stderr|2|stapelo: nur ein Argument / one argument at most: --version (Hilfe / help: stapelo --help)
CASES
(cd "$WORK" && "$GAME" --version) | cmp -s - <(echo "Stapelo 1.05") || fail "--version is not the one line"

# No arguments: the game, its window, and Escape.
start_game
connected "$GAME_PID" || fail "the game never connected to the display"
xdotool key --window "$WINDOW" Escape
wait_exit 10
[ "$STATUS" = 0 ] || fail "Escape ended with status $STATUS"
echo "arguments: ok"
