#!/usr/bin/env bash
# Builds the fuzz targets in fuzz/ with clang, libFuzzer, AddressSanitizer and UBSan in build-fuzz/,
# and runs each for FUZZ_SECONDS (60 by default) from its seeds in fuzz/corpus/<target>/. A crash,
# a sanitizer report or a broken check fails the stage; the input is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"

command -v clang++ >/dev/null || { echo "clang++ is missing: run scripts/setup.sh test"; exit 1; }
[ -f build-fuzz/build.ninja ] ||
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DSTAPELO_FUZZ=ON -DSTAPELO_SANITIZE=ON \
    -DBUILD_TESTING=OFF -DSTAPELO_BENCH=OFF >/dev/null
targets=()
for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build build-fuzz -j2 --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export SDL_AUDIODRIVER=dummy
mkdir -p build-fuzz/artifacts
status=0
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  # Absolute paths: the targets work in a folder of their own. What the runs find stays out of the seeds.
  work="$PWD/build-fuzz/corpus/$name"
  log="$PWD/build-fuzz/$target.log"
  mkdir -p "$work"
  if build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$PWD/build-fuzz/artifacts/$target-" "$work" "$PWD/fuzz/corpus/$name" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: $runs inputs in ${seconds} s, no crash; corpus $(ls "$work" | wc -l) files"
  else
    status=1
    echo "$target: FAILED, see $log"
    tail -n 40 "$log"
  fi
done
exit $status
