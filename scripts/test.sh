#!/usr/bin/env bash
# Sets up, builds and runs every test of the default tier (the long tier has
# the ctest label "long": ctest --test-dir build -L long).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/build.sh"
ctest --test-dir "$top/build" -LE long --no-tests=error --output-on-failure -j "$(nproc)"
