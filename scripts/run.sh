#!/usr/bin/env bash
# Sets up, builds and starts the window.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/build.sh"
exec "$top/build/ui/velmora"
