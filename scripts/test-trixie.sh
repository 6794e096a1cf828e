#!/usr/bin/env bash
# The Debian 13 stage of ./test.sh: a contributor's ./test.sh in a Debian 13 (trixie) root, twice:
# against its SDL 2.32, and against SDL 3 through sdl2-compat, as Fedora, Arch and Debian's next
# release give it to every SDL2 program. The root is made once with debootstrap from the mirror
# apt uses here and kept in /var/cache/stapelo-trixie, keyed by the packages below; each run brings
# it up to date, clones the committed sources into it (HEAD, as CI's fresh clone has them) and
# builds there with warnings as errors. Its mounts live in a mount namespace of the stage's own, so
# they vanish with it whatever happens. Needs root (through sudo when not).
#   scripts/test-trixie.sh [sdl2|compat]...       (both when none is named)
#   scripts/test-trixie.sh --shell [COMMAND...]   a shell, or the command, in the root's clone of the
#                                                 last run (mounts made), e.g. to measure there
set -euo pipefail
cd "$(dirname "$0")/.."

runs=()
shell=()
if [ "${1:-}" = --shell ]; then
  shell=(bash -c 'cd /root/stapelo 2>/dev/null || cd /root; exec "${@:-bash}"' shell "${@:2}")
else
  for arg in "$@"; do
    case "$arg" in
      sdl2 | compat) runs+=("$arg") ;;
      *) echo "usage: scripts/test-trixie.sh [sdl2|compat]... | --shell [COMMAND...]" >&2; exit 2 ;;
    esac
  done
fi
((${#runs[@]})) || runs=(sdl2 compat)
[ "$(id -u)" -eq 0 ] || exec sudo bash "$PWD/scripts/test-trixie.sh" "$@"

source scripts/install-missing.sh
install_missing debootstrap git

# What the quick stages install (scripts/setup.sh), the measurement's X headers, git for the clone
# and sdl2-compat. A change of this list makes a new root.
PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libsndfile1-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils openbox python3 imagemagick
  clang libclang-rt-dev clang-format-19 desktop-file-utils appstream man-db
  weston libegl-mesa0 libgl1-mesa-dri
  libx11-dev libxext-dev libxdamage-dev libxtst-dev
  git ca-certificates libsdl2-compat)
COMPAT=/usr/lib/x86_64-linux-gnu/sdl2-compat

DEPS_NAME=trixie
source scripts/deps-common.sh
deps_open_cache stapelo-trixie
ROOT="$CACHE/root-$(echo "${PACKAGES[*]}" | sha256sum | cut -c1-16)"

# The mirror (and security mirror) apt uses on this machine, for the same archive's other release.
mirror() {
  apt-cache policy | awk -v suite="$1" '$2 ~ /^https?:/ && $3 ~ ("^" suite "/main$") { print $2; exit }'
}
codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
MIRROR="$(mirror "$codename")"
SECURITY="$(mirror "$codename-security")"
MIRROR="${MIRROR:-http://deb.debian.org/debian}"
SECURITY="${SECURITY:-http://deb.debian.org/debian-security}"

# in_root COMMAND...: runs COMMAND in the root with its mounts made, in a mount namespace of its own.
in_root() {
  unshare --mount --propagation private bash -euo pipefail -c '
    root="$1"; shift
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
  ' in_root "$ROOT" "$@"
}

if [ ! -e "$ROOT/.complete" ]; then
  start=$SECONDS
  say "making $ROOT from $MIRROR"
  rm -rf "$ROOT"
  debootstrap --variant=minbase trixie "$ROOT" "$MIRROR" >"$CACHE/debootstrap.log" 2>&1 ||
    { tail -n 30 "$CACHE/debootstrap.log" >&2; exit 1; }
  cat >"$ROOT/etc/apt/sources.list" <<EOF
deb $MIRROR trixie main
deb $MIRROR trixie-updates main
deb $SECURITY trixie-security main
EOF
  in_root apt-get update -qq
  in_root apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >"$CACHE/install.log" 2>&1 ||
    { tail -n 30 "$CACHE/install.log" >&2; exit 1; }
  touch "$ROOT/.complete"
  say "root made: $((SECONDS - start)) s"
  # Roots of other package lists: holding the lock, none is in use.
  for other in "$CACHE"/root-*; do
    [ "$other" = "$ROOT" ] || rm -rf "$other"
  done
fi

start=$SECONDS
in_root bash -c 'apt-get update -qq && apt-get upgrade -y -qq >/dev/null'
say "root brought up to date: $((SECONDS - start)) s"

if ((${#shell[@]})); then
  in_root "${shell[@]}"
  exit
fi

# A fresh clone of the committed sources, inside the root: a bind mount would build in this folder.
rm -rf "$ROOT/root/stapelo"
git clone -q --no-hardlinks "$PWD" "$ROOT/root/stapelo"
git -C "$ROOT/root/stapelo" checkout -q --detach "$(git rev-parse HEAD)"

# The versions, SDL's as a program linked against it sees it.
cat >"$ROOT/root/sdl_version.c" <<'EOF'
#include <SDL.h>
#include <stdio.h>
int main(void) {
    SDL_version v;
    SDL_GetVersion(&v);
    printf("%d.%d.%d\n", v.major, v.minor, v.patch);
    return 0;
}
EOF
in_root bash -c 'cd /root && gcc -o sdl_version sdl_version.c $(pkg-config --cflags --libs sdl2)'
say "$(in_root gcc --version | head -n 1); SDL 2: $(in_root /root/sdl_version);" \
  "through sdl2-compat $(in_root dpkg-query -W -f='${Version}' libsdl2-compat): $(in_root env LD_LIBRARY_PATH=$COMPAT /root/sdl_version)," \
  "SDL 3 $(in_root dpkg-query -W -f='${Version}' libsdl3-0)"

status=0
for run in "${runs[@]}"; do
  start=$SECONDS
  library=()
  [ "$run" = compat ] && library=(LD_LIBRARY_PATH="$COMPAT")
  say "./test.sh with $( [ "$run" = compat ] && echo "SDL 3 through sdl2-compat" || echo "SDL 2")"
  in_root env "${library[@]}" bash -c 'cd /root/stapelo && ./test.sh' || status=1
  say "$run: $((SECONDS - start)) s"
done
exit "$status"
