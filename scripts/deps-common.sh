# shellcheck shell=bash
# Sourced by windows-deps.sh and web-deps.sh: what their library caches share and what does not
# decide how a library is built: where the cache lies and its lock, Debian's source packages, the
# logs, and which sets are kept. The recipe is scripts/deps-recipe.sh, whose text keys the caches;
# a change here rebuilds neither.
# The caller sets DEPS_NAME (for its messages) and sources the recipe, which names SOURCES.

say() { echo "$DEPS_NAME: $*" >&2; }
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

# deps_open_cache FOLDER [GIVEN]: sets CACHE to GIVEN, else /var/cache/FOLDER for root or FOLDER in
# the user's cache, and holds its lock (one build of a cache at a time) until the script ends.
deps_open_cache() {
  if [ -n "${2:-}" ]; then CACHE="$2"
  elif [ "$(id -u)" -eq 0 ]; then CACHE="/var/cache/$1"
  else CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/$1"
  fi
  mkdir -p "$CACHE"
  exec 9>"$CACHE/lock"
  flock 9
}

# The source packages apt-get would fetch now, as .dsc file names (name and version).
source_versions() {
  apt-get source --print-uris -qq "${SOURCES[@]}" 2>/dev/null | awk '$2 ~ /\.dsc$/ { print $2 }'  || true
}

# deb-src lines for the distribution's own suites, made from its deb entries (one-line and deb822).
deb_src_lines() {
  local codename
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  {
    grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list || true
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -e "$file" ] || continue
      awk 'function emit(   n, s, i) {
             if (types ~ /(^| )deb( |$)/ && enabled != "no")
               { n = split(suites, s, " "); for (i = 1; i <= n; i++) print "deb " key uris " " s[i] " " comps }
             types = uris = suites = comps = key = enabled = "" }
           /^[ \t]*$/ { emit(); next }
           { field = tolower($1); $1 = ""; sub(/^ /, "") }
           field == "types:" { types = $0 } field == "uris:" { uris = $0 } field == "suites:" { suites = $0 }
           field == "components:" { comps = $0 } field == "enabled:" { enabled = $0 }
           field == "signed-by:" && $0 ~ /^\// { key = "[signed-by=" $0 "] " }
           END { emit() }' "$file"
    done
  } | awk -v c="$codename" '{
        i = 1
        if ($2 ~ /^\[/) { i = 2; while ($i !~ /\]$/ && i < NF) i++ }
        i += 2  # past the options and the URI: the suite
        if ($i ~ ("^" c "(-|$)")) { sub(/^deb /, "deb-src "); print }
      }' | sort -u
}

# Adds them when apt-get source cannot find the sources, and reads the lists again.
add_deb_src() {
  local list=/etc/apt/sources.list.d/stapelo-deb-src.list lines
  if [ ! -e "$list" ]; then
    lines="$(deb_src_lines)"
    [ -n "$lines" ] || lines="deb-src http://deb.debian.org/debian $(. /etc/os-release && echo "$VERSION_CODENAME") main"
    say "adding to $list:"$'\n'"$lines"
    echo "$lines" | $sudo tee "$list" >/dev/null
  fi
  $sudo apt-get update -qq
}

# Sets VERSIONS to the .dsc names of all SOURCES, adding deb-src entries when apt-get knows none.
deps_versions() {
  VERSIONS="$(source_versions)"
  if [ "$(wc -l <<<"$VERSIONS")" -ne ${#SOURCES[@]} ]; then
    add_deb_src
    VERSIONS="$(source_versions)"
    [ "$(wc -l <<<"$VERSIONS")" -eq ${#SOURCES[@]} ] || { say "apt-get source cannot find: ${SOURCES[*]}"; exit 1; }
  fi
}

# Empties PREFIX and the work folder WORK, and fetches the sources into WORK.
deps_fetch() {
  # shellcheck disable=SC2086  # the versions on one line
  say "building into $PREFIX:" $VERSIONS
  rm -rf "$PREFIX" "$CACHE/work"
  mkdir -p "$PREFIX" "$CACHE/work"
  WORK="$CACHE/work"
  cd "$WORK" || exit
  local start=$SECONDS
  apt-get source -qq "${SOURCES[@]}" >"$WORK/fetch.log" 2>&1 || { cat "$WORK/fetch.log" >&2; exit 1; }
  say "sources fetched and unpacked: $((SECONDS - start)) s"
}

source_dir() { find "$WORK" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

# step NAME COMMAND...: runs a build step with its output in a log, shown when it fails.
step() {
  local name="$1" start=$SECONDS
  shift
  if ! "$@" >"$WORK/$name.log" 2>&1; then
    tail -n 40 "$WORK/$name.log" >&2
    say "$name failed (log: $WORK/$name.log)"
    exit 1
  fi
  say "$name: $((SECONDS - start)) s"
}

# deps_cached: when PREFIX is complete, marks it used and prints it; else false.
deps_cached() {
  [ -e "$PREFIX/.complete" ] || return 1
  touch "$PREFIX/.complete"
  echo "$PREFIX"
}

# Marks PREFIX complete, drops the work folder and the sets unused for a month, and prints PREFIX.
# Other sets stay: checkouts of other versions of the recipe (branches, older releases) use them.
deps_finish() {
  echo "$VERSIONS" > "$PREFIX/VERSIONS"
  touch "$PREFIX/.complete"
  cd "$CACHE" || exit
  rm -rf "$WORK"
  local set
  for set in "$CACHE"/deps-*; do
    if [ "$set" = "$PREFIX" ] || [ ! -d "$set" ]; then continue; fi
    # Holding the lock, no other set is being built: one without the mark was left by a failed build.
    if [ ! -e "$set/.complete" ] || [ -n "$(find "$set/.complete" -mtime +30)" ]; then rm -rf "$set"; fi
  done
  echo "$PREFIX"
}
