#!/usr/bin/env bash
# Sets up what is missing, builds with warnings as errors, and runs every test, end-to-end included.
# Each stage runs even when an earlier one failed; the last line counts the stages.
set -uo pipefail
cd "$(dirname "$0")"
scripts/setup.sh test -DSTAPELO_WERROR=ON || { echo "stages: 0 passed, 1 failed"; exit 1; }

passed=0
failed=0
stage() {
  echo "=== $1"
  if "${@:2}"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "=== FAILED: $1"; fi
}

stage "tests" ctest --test-dir build --output-on-failure -j2
for extra in scripts/test-*.sh; do
  [ -e "$extra" ] && stage "$(basename "$extra" .sh)" bash "$extra"
done

echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
