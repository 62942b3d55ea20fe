#!/usr/bin/env bash
# Sets up, builds the window alone and starts it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/configure.sh" -DVELMORA_BUILD_UI=ON
cmake --build "$top/build" -j "$(nproc)" --target velmora
exec "$top/build/ui/velmora"
