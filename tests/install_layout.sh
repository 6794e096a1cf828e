#!/usr/bin/env bash
# `cmake --install` into a staging folder with prefix /usr: exactly the files of the install layout,
# a desktop entry and metadata that validate and name the same id, icons as large as their folders
# say, a manual page that man reads without a warning, and the sound files the build composed.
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
grep -q "^✔\|Validation was successful" <<<"$out" && ! grep -q '^[EWIP]:' <<<"$out" || fail "appstreamcli validate: $out"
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
# The folder the game was built for, which need not be the staging prefix.
prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$BUILD/CMakeCache.txt")"
grep -qx "\.I $prefix/share/games/stapelo/" "$ROOT/share/man/man6/stapelo.6" ||
  fail "the manual page does not name the sound folder $prefix/share/games/stapelo/"

[ "$failures" -eq 0 ] || exit 1
echo "install layout: ok ($(wc -l <<<"$actual") files)"
