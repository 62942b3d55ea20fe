#!/bin/sh
# Redraws every picture and icon of velmora from resources/generator:
#   resources/generate.sh [BUILD_DIR]          write resources/pictures and resources/icons
#   resources/generate.sh --check [BUILD_DIR]  only compare a fresh drawing with them
# The generator is configured on its own, so nothing else of velmora needs to build.
set -eu

resources=$(cd "$(dirname "$0")" && pwd)
check=no
if [ "${1:-}" = "--check" ]; then
    check=yes
    shift
fi
build=${1:-${TMPDIR:-/tmp}/velmora-pictures}

cmake -S "$resources/generator" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 >/dev/null

if [ "$check" = no ]; then
    "$build/velmora-pictures" "$resources"
    exit 0
fi

fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$build/velmora-pictures" "$fresh"
status=0
for file in pictures/algorithm.jpg pictures/decorative.jpg pictures/dated.jpg \
            icons/window-icon.png icons/velmora.ico \
            icons/hicolor/16x16/apps/velmora.png icons/hicolor/24x24/apps/velmora.png \
            icons/hicolor/32x32/apps/velmora.png icons/hicolor/48x48/apps/velmora.png \
            icons/hicolor/64x64/apps/velmora.png icons/hicolor/128x128/apps/velmora.png \
            icons/hicolor/256x256/apps/velmora.png icons/hicolor/scalable/apps/velmora.svg; do
    if ! cmp -s "$fresh/$file" "$resources/$file"; then
        echo "differs from a fresh drawing: resources/$file" >&2
        status=1
    fi
done
exit $status
