#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything in build/
# (Release): the programs, every test suite and the benchmarks.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh" test
"$top/scripts/configure.sh" -DVELMORA_BUILD_UI=ON -DBUILD_TESTING=ON -DVELMORA_BUILD_BENCH=ON "$@"
cmake --build "$top/build" -j "$(nproc)"
