#!/usr/bin/env bash
# `cmake --install` into a staging folder with prefix /usr: exactly the files of the install layout,
# a desktop entry and metadata that validate and name the same id, icons as large as their folders
# say, a manual page that man reads without a warning and that names the files of its build (this
# one, and one configured to be installed elsewhere), and the sound files the build composed.
# Usage: install_layout.sh BUILD_DIR
set -euo pipefail
BUILD="$(cd "${1:-build}" && pwd)"
STAGE="$(mktemp -d)"
trap 'rm -rf "$STAGE"' EXIT
ID=org.example.stapelo
ICON_SIZES=(16 22 24 32 48 64 128 256)
mapfile -t SOUNDS < <(grep '^[^#]' "$(dirname "$0")/../data/sounds.txt")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR="$STAGE" cmake --install "$BUILD" --prefix /usr >"$STAGE.log" 2>&1 || { cat "$STAGE.log"; rm -f "$STAGE.log"; exit 1; }
rm -f "$STAGE.log"
ROOT="$STAGE/usr"

expected="$(
  echo /usr/games/stapelo
  for sound in "${SOUNDS[@]}"; do echo "/usr/share/games/stapelo/$sound"; done
  echo "/usr/share/applications/$ID.desktop"
  echo "/usr/share/metainfo/$ID.metainfo.xml"
  echo /usr/share/man/man6/stapelo.6
  for size in "${ICON_SIZES[@]}"; do echo "/usr/share/icons/hicolor/${size}x${size}/apps/$ID.png"; done
)"
actual="$(cd "$STAGE" && find . ! -type d | sed 's|^\.||')"
diff <(sort <<<"$expected") <(sort <<<"$actual") >"$STAGE/diff" ||
  fail "installed files differ from the layout (< missing, > extra):"$'\n'"$(grep '^[<>]' "$STAGE/diff")"

[ -x "$ROOT/games/stapelo" ] || fail "/usr/games/stapelo is not executable"
for sound in "${SOUNDS[@]}"; do
  cmp -s "$BUILD/$sound" "$ROOT/share/games/stapelo/$sound" || fail "$sound is not the composed one"
done

desktop="$ROOT/share/applications/$ID.desktop"
out="$(desktop-file-validate "$desktop" 2>&1)" && [ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx "Icon=$ID" "$desktop" || fail "the desktop entry's icon is not $ID"
grep -qx "Exec=stapelo" "$desktop" || fail "the desktop entry does not start stapelo"
grep -qx "Categories=Game;BlocksGame;" "$desktop" || fail "the desktop entry's categories"
for key in Name Comment Keywords; do
  grep -q "^$key=" "$desktop" && grep -q "^$key\[de\]=" "$desktop" || fail "the desktop entry lacks ${key} or ${key}[de]"
done

metainfo="$ROOT/share/metainfo/$ID.metainfo.xml"
out="$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)" || fail "appstreamcli validate: $out"
# AppStream 1.0 (Debian 13) wants the developer as <developer>, which AppStream 0.16 (Debian 12)
# does not know yet and names as its one remark: the metadata follows the newer rules.
issues="$(grep '^[EWIP]:' <<<"$out" || true)"
if [ "$(appstreamcli --version | awk '{ split($NF, v, "."); print v[1] }')" -lt 1 ]; then
  issues="$(grep -v '^I: [^ ]* unknown-tag developer$' <<<"$issues" || true)"
fi
grep -q "^✔\|Validation was successful" <<<"$out" && [ -z "$issues" ] || fail "appstreamcli validate: $out"
grep -q "<id>$ID</id>" "$metainfo" || fail "the metadata's id is not $ID"
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$metainfo" || fail "the metadata launches another desktop id"
# The whole tree as software centres see it: metadata, desktop entry and icons together.
out="$(appstreamcli validate-tree --no-net "$STAGE" 2>&1)" || fail "appstreamcli validate-tree: $out"

# Width and height from the PNG header: bytes 16 to 23, big-endian.
for size in "${ICON_SIZES[@]}"; do
  icon="$ROOT/share/icons/hicolor/${size}x${size}/apps/$ID.png"
  [ -f "$icon" ] || continue
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { fail "$icon is no PNG"; continue; }
  read -r width height < <(od -An -j16 -N8 -tu1 "$icon" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [ "$width x $height" = "$size x $size" ] || fail "the ${size}x${size} icon is $width x $height"
done

# man reports its formatter's complaints on standard error.
man_errors="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$ROOT/share/man/man6/stapelo.6" 2>&1 >/dev/null)"
[ -z "$man_errors" ] || fail "man: $man_errors"
grep -q '^\.TH STAPELO 6 ' "$ROOT/share/man/man6/stapelo.6" || fail "the manual page is not in section 6"

# The FILES section as a reader sees it at 100 columns: what this build does. Every path whole on
# its line, never hyphenated.
files_section() { LC_ALL=C.UTF-8 MANWIDTH=100 man -E UTF-8 -l "$1" 2>/dev/null | sed -n '/^FILES$/,/^[A-Z]/p'; }
# check_page NAME PAGE 'LINE'... '!TEXT'...: each LINE is a whole line of the FILES section; no
# TEXT appears anywhere on the page.
check_page() {
  local name="$1" page="$2" section whole
  section="$(files_section "$page")"
  whole="$(LC_ALL=C.UTF-8 MANWIDTH=100 man -E UTF-8 -l "$page" 2>/dev/null)"
  for expected in "${@:3}"; do
    if [ "${expected:0:1}" = '!' ]; then
      ! grep -qF -- "${expected:1}" <<<"$whole" || fail "$name manual page names ${expected:1}"
    else
      grep -qxF -- "       $expected" <<<"$section" || fail "$name manual page lacks '$expected' in:"$'\n'"$section"
    fi
  done
}
# This build, as installed above: one that is not installed reads and writes in its working directory.
check_page "the working-directory build's" "$ROOT/share/man/man6/stapelo.6" \
  "This build of the game is not installed: it reads and writes in the working directory." \
  "stapelo.hsc" '!/share/games/stapelo' '!XDG_DATA_HOME'
# A build for installing under another prefix: configured only, which makes the page.
INSTALLED="$STAGE/installed-build"
cmake -S "$(dirname "$0")/.." -B "$INSTALLED" -G Ninja -DSTAPELO_INSTALLED=ON -DCMAKE_INSTALL_PREFIX=/opt/stapelo-games \
  -DBUILD_TESTING=OFF -DSTAPELO_BENCH=OFF >"$STAGE/configure.log" 2>&1 || fail "configure: $(cat "$STAGE/configure.log")"
check_page "an installed build's" "$INSTALLED/stapelo.6" /opt/stapelo-games/share/games/stapelo/ \
  '$XDG_DATA_HOME/stapelo/stapelo.hsc' '~/.local/share/stapelo/stapelo.hsc' '!/usr/local' '!working directory'
grep -q '^       XDG_DATA_HOME$' <(LC_ALL=C.UTF-8 MANWIDTH=100 man -E UTF-8 -l "$INSTALLED/stapelo.6" 2>/dev/null) ||
  fail "an installed build's manual page does not name XDG_DATA_HOME"
[ "$failures" -eq 0 ] || exit 1
echo "install layout: ok ($(wc -l <<<"$actual") files)"
