#!/usr/bin/env bash
# The Debian package stage of ./test.sh: ./build-deb.sh, lintian without an error or a warning,
# the package installed with apt, the installed game played under Xvfb (tests/deb/installed_game.sh),
# then the package purged and none of its files left. Installs what is missing; installing the
# package needs root (sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

source scripts/install-missing.sh
install_missing lintian xvfb xdotool x11-utils imagemagick
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

./build-deb.sh
version="$(dpkg-parsechangelog -S Version)"
arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
deb="build-deb/stapelo_${version}_${arch}.deb"

# The source and the binary package, through the .changes of the build. Informational tags are
# shown but pass.
lintian --display-info "build-deb/stapelo_${version}_${arch}.changes" >build-deb/lintian.log 2>&1 || true
grep -v '^running with root privileges' build-deb/lintian.log || true
if grep -q '^[EW]: ' build-deb/lintian.log; then
  echo "FAIL: lintian reports errors or warnings"
  exit 1
fi

installed() { dpkg-query -W -f='${db:Status-Status}' stapelo 2>/dev/null | grep -qx installed; }
purge() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq stapelo >/dev/null; }
# A package from an earlier run would make apt keep it instead of installing this one.
if dpkg-query -W stapelo >/dev/null 2>&1; then purge; fi
trap 'installed && purge' EXIT
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$deb" >build-deb/apt.log 2>&1 ||
  { cat build-deb/apt.log; echo "FAIL: apt could not install $deb"; exit 1; }
installed || { echo "FAIL: stapelo is not installed"; exit 1; }
files="$(dpkg-query -L stapelo)"

status=0
# The game runs on the distribution's shared libraries.
# (ldd's output is read whole: grep -q leaving a pipe early would fail it under pipefail.)
libraries="$(ldd /usr/games/stapelo)"
missing_libs="$(grep 'not found' <<<"$libraries" || true)"
[ -z "$missing_libs" ] || { echo "FAIL: libraries not found: $missing_libs"; status=1; }
for lib in libSDL2-2.0.so.0 libsndfile.so.1; do
  grep -q "$lib => /" <<<"$libraries" || { echo "FAIL: /usr/games/stapelo is not linked to $lib"; status=1; }
done
bash tests/deb/installed_game.sh /usr/games/stapelo || status=1

purge
trap - EXIT
! dpkg-query -W -f='${db:Status-Status}' stapelo 2>/dev/null | grep -qv '^not-installed$' ||
  { echo "FAIL: stapelo is still known to dpkg after the purge"; status=1; }
# Every file of the package is gone, and so is every folder of its own.
left=""
while IFS= read -r path; do
  [ -n "$path" ] && [ "$path" != /. ] || continue
  if [ -e "$path" ] || [ -L "$path" ]; then
    if [ ! -d "$path" ] || [[ "$path" == *stapelo* ]]; then left+="$path"$'\n'; fi
  fi
done <<<"$files"
[ -z "$left" ] || { echo "FAIL: left after the purge:"; echo -n "$left"; status=1; }

echo "deb stage: $deb, $((SECONDS - start)) s"
exit $status
