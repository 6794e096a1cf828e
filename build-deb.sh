#!/usr/bin/env bash
# Builds the Debian package build-deb/stapelo_<version>_<arch>.deb from debian/ and prints its path.
# dpkg-buildpackage writes beside the folder it builds, so it builds a copy of the sources in
# build-deb/ and the source tree stays clean. Installs what is missing (sudo only when not root).
# Extra arguments go to dpkg-buildpackage.
set -euo pipefail
cd "$(dirname "$0")"

source scripts/install-missing.sh
# dpkg-buildpackage's tools and debian/control's Build-Depends, which it checks itself.
install_missing dpkg-dev debhelper fakeroot g++ cmake ninja-build pkg-config libsdl2-dev libsndfile1-dev zlib1g-dev

OUT=build-deb
version="$(dpkg-parsechangelog -S Version)"
arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
copy="$OUT/stapelo-$version"

# The files git knows or would add, as they are now: no build folders, nothing git ignores.
rm -rf "$OUT"
mkdir -p "$copy"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$copy"
else
  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$copy"
fi

# Two jobs unless told otherwise: the machines this is built on have few cores.
case " ${DEB_BUILD_OPTIONS:-} " in
  *" parallel="*) ;;
  *) export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=2" ;;
esac
(cd "$copy" && dpkg-buildpackage -us -uc "$@") >"$OUT/build.log" 2>&1 ||
  { tail -n 60 "$OUT/build.log"; echo "dpkg-buildpackage failed (log: $OUT/build.log)"; exit 1; }

deb="$OUT/stapelo_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "no $deb was built (log: $OUT/build.log)"; exit 1; }
echo "Built $deb ($(stat -c %s "$deb") bytes)"
