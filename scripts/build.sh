#!/usr/bin/env bash
# Configures and builds velmora in build/ (Release), after installing what is missing.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$top/build" -j "$(nproc)"
