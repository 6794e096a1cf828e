#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the game in build/ (beside its sound files), with the
# arguments given: ./play.sh --help.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh play
cd build
exec ./stapelo "$@"
