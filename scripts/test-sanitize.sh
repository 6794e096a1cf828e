#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and assertions in build-asan/ and
# runs every test but the end-to-end ones, the robot's soak included. Any report ends its process with an error,
# so any report fails the stage.
set -euo pipefail
cd "$(dirname "$0")/.."

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="report_objects=1"
export SDL_AUDIODRIVER=dummy

[ -f build-asan/build.ninja ] ||
  cmake -S . -B build-asan -G Ninja -DSTAPELO_SANITIZE=ON -DSTAPELO_BENCH=OFF -DSTAPELO_WERROR=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" >/dev/null  # with assertions: they check every call
cmake --build build-asan -j2
ctest --test-dir build-asan --output-on-failure -j2 -E '^e2e\.'
