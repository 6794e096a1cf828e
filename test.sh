#!/usr/bin/env bash
# The tests, in stages. Each stage runs even when an earlier one failed; the last line counts them.
#   ./test.sh        after a change, a few minutes on a warm build: set-up (what is missing, the
#                    build with warnings as errors), the unit, end-to-end and gamepad tests, the rules,
#                    and last that no stage touched build/stapelo.hsc or a file of the source folder
#   ./test.sh --all  all of that, then the long stages, which build elsewhere or change the machine:
#                    the robot's soak, the Debian package (installed with apt and purged again), the
#                    sanitizers, fuzzing, the Windows build under Wine, the browser build in Chromium,
#                    Firefox and WebKit, and the quick stages again in a Debian 13 root, on its SDL 2.32
#                    and on SDL 3 through sdl2-compat
set -uo pipefail
cd "$(dirname "$0")" || exit

all=0
case "${1:-}" in
  "") ;;
  --all) all=1 ;;
  -h | --help) sed -n '2,10s/^# \?//p' "$0"; exit 0 ;;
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

# No stage may touch the player's table in build/ (where ./play.sh keeps it) or a file of the
# source folder: both are taken down now and compared after the last stage, as a stage of its own.
# A missing table is seeded with known bytes first (ten places of "Probe", 9 points down to 0, which
# any game beats), and removed at the end.
table=build/stapelo.hsc
seeded=0
if [ ! -e "$table" ] && [ ! -L "$table" ]; then
  mkdir -p build
  for points in 9 8 7 6 5 4 3 2 1 0; do printf 'Probe\0\0\0\0\0\0\0%b\0\0\0' "\\x0$points"; done >"$table"
  seeded=1
fi
trap '[ "$seeded" = 0 ] || rm -f "$table"' EXIT
table_state() {
  stat -c '%F, mode %a, owner %u:%g, inode %i, changed %Y' "$table" 2>&1
  readlink "$table"
  sha256sum <"$table" 2>&1
}
# What differs from the last commit, with the contents, and the files git does not know of.
source_state() {
  git status --porcelain --untracked-files=all
  git diff HEAD --binary | sha256sum
  git ls-files --others --exclude-standard -z | xargs -0 -r sha256sum
}
table_before="$(table_state)"
source_before="$(source_state 2>&1)"
untouched() {
  local result=0
  if [ "$(table_state)" != "$table_before" ]; then
    echo "FAIL: $table changed: it was"$'\n'"$table_before"$'\n'"and is"$'\n'"$(table_state)"
    result=1
  fi
  if [ "$(source_state 2>&1)" != "$source_before" ]; then
    echo "FAIL: the source folder changed (< before, > after):"
    diff <(echo "$source_before") <(source_state 2>&1)
    result=1
  fi
  return "$result"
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
  stage trixie bash scripts/test-trixie.sh
fi
stage untouched untouched

echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
