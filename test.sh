#!/usr/bin/env bash
# The tests, in stages. Each stage runs even when an earlier one failed; the last line counts them.
#   ./test.sh        after a change, a few minutes on a warm build: set-up (what is missing, the
#                    build with warnings as errors), the unit, end-to-end and gamepad tests, the rules
#   ./test.sh --all  all of that, then the long stages, which build elsewhere or change the machine:
#                    the robot's soak, the Debian package (installed with apt and purged again), the
#                    sanitizers, fuzzing, the Windows build under Wine and the browser build in Chromium,
#                    Firefox and WebKit
set -uo pipefail
cd "$(dirname "$0")" || exit

all=0
case "${1:-}" in
  "") ;;
  --all) all=1 ;;
  -h | --help) sed -n '2,7s/^# \?//p' "$0"; exit 0 ;;
  *) echo "usage: ./test.sh [--all]" >&2; exit 2 ;;
esac

passed=0
failed=0
stage() {
  local start=$SECONDS
  echo "=== $1"
  if "${@:2}"; then
    passed=$((passed + 1))
    echo "=== $1: passed in $((SECONDS - start)) s"
  else
    failed=$((failed + 1))
    echo "=== FAILED: $1 ($((SECONDS - start)) s)"
  fi
}

# Without a build nothing else can run.
stage setup scripts/setup.sh test -DSTAPELO_WERROR=ON
if [ "$failed" -gt 0 ]; then
  echo "stages: $passed passed, $failed failed"
  exit 1
fi

# The soak is a stage of its own in the long run: a minute of the robot's games proves little
# that the unit tests do not after an everyday change.
stage tests ctest --test-dir build --output-on-failure -j2 -E '^soak\.'
stage rules bash scripts/test-rules.sh
if [ "$all" = 1 ]; then
  stage soak ctest --test-dir build --output-on-failure -R '^soak\.'
  stage deb bash scripts/test-deb.sh
  stage sanitize bash scripts/test-sanitize.sh
  stage fuzz bash scripts/test-fuzz.sh
  stage windows bash scripts/test-windows.sh
  stage web bash scripts/test-web.sh
fi

echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
