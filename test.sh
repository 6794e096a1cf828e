#!/usr/bin/env bash
# Sets up what is missing, builds with warnings as errors, and runs every test, end-to-end included.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh -DSTAPELO_WERROR=ON
ctest --test-dir build --output-on-failure -j2
