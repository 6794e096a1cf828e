# shellcheck shell=bash
# Sourced by the scripts that run the game in a virtual X server (tests/e2e/lib.sh, the Wine, package
# and browser stages, tools/measure_window.sh).
#
# xvfb_start WIDTHxHEIGHTxDEPTH LOG [XVFB OPTIONS]: starts Xvfb on a free display as a job of the calling shell
# (call it directly, not in $(...), so that the caller's `kill $(jobs -p)` ends it), waits until
# it takes connections and sets XVFB_DISPLAY (":N") and XVFB_PID; false when it did not start
# within 20 s. Xvfb picks the display itself (-displayfd) and names it once it is ready: scripts
# running side by side never race for a number, and no polling of the display is needed.
xvfb_start() {
  local ready="$2.display"
  : >"$ready"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp "${@:3}" 3>"$ready" >"$2" 2>&1 &
  XVFB_PID=$!
  XVFB_DISPLAY=""
  local _
  for _ in $(seq 200); do
    # A whole line: the number is written at once, followed by a newline.
    if [ "$(wc -l <"$ready")" -ge 1 ]; then
      XVFB_DISPLAY=":$(head -n 1 "$ready")"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start: $(tail -n 5 "$2")" >&2
  return 1
}
