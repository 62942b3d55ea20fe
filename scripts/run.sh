#!/usr/bin/env bash
# Installs what building and running the window needs (the set "run" of
# scripts/debian-packages.txt), builds the window alone and starts it. On a
# machine without a display it starts on a virtual one under xvfb-run when
# that is installed, and otherwise says how to have one.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh" run
"$top/scripts/configure.sh" -DVELMORA_BUILD_UI=ON
cmake --build "$top/build" -j "$(nproc)" --target velmora
window="$top/build/ui/velmora"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    echo "run.sh: no display; the window starts on a virtual one that nobody sees (xvfb-run)" >&2
    exec xvfb-run -a "$window"
  fi
  echo "run.sh: no display to open the window on. For a virtual one:" >&2
  echo "  apt-get install xvfb xauth && xvfb-run -a $window" >&2
  exit 1
fi
exec "$window"
