# The idle title screen sleeps between the credits' steps: its threads are scheduled in far
# fewer times a second than a loop of 1 ms pauses would be (about a thousand), counted exactly
# from the kernel's schedstat over five seconds. A loose bound, for a busy machine too.
source "$(dirname "$0")/lib.sh"
start_x 1024x768x24
start_game
sleep 2  # the title screen is up well before

# wakes: how often the game's threads have been scheduled in so far, summed over its threads.
wakes() { cat /proc/"$GAME_PID"/task/*/schedstat | awk '{n += $3} END {print n}'; }
before=$(wakes)
sleep 5
after=$(wakes)
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended: $(cat "$WORK/out.log")"
rate=$(((after - before) / 5))
echo "idle title screen: $rate wake-ups a second"
[ "$rate" -lt 150 ] || fail "the idle title screen woke $rate times a second (bound: 150)"
