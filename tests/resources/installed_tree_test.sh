#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a package would hold,
# as a packager's tools and a desktop see it.
#   installed_tree_test.sh BUILD_DIR CONFIG SCRATCH_ROOT VERSION WORKER
# WORKER: the worker program as the installed window finds it, from the root.
set -euo pipefail
build=$1 config=$2 root=$3 version=$4 worker=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$root"
cmake --install "$build" --config "$config" --prefix "$root/usr" >/dev/null
metainfo=usr/share/metainfo/io.github.velmora.velmora.metainfo.xml
icons=usr/share/icons/hicolor
sizes=(16 24 32 48 64 128 256)
missing=0
for file in usr/bin/velmora usr/bin/velmora-cli usr/share/applications/velmora.desktop \
            "$metainfo" usr/share/man/man1/velmora.1 usr/share/man/man1/velmora-cli.1 \
            "$icons/scalable/apps/velmora.svg"; do
  [[ -f $root/$file ]] || { echo "not installed: $file"; missing=1; }
done
[[ -x $root/$worker ]] || { echo "no worker program where the window looks: $worker"; missing=1; }
for size in "${sizes[@]}"; do
  png=$icons/${size}x$size/apps/velmora.png
  [[ -f $root/$png ]] || { echo "not installed: $png"; missing=1; continue; }
  file -b "$root/$png" | grep -q "^PNG image data, $size x $size," ||
    { echo "$png is not $size x $size: $(file -b "$root/$png")"; missing=1; }
done
(( missing == 0 ))
appstreamcli validate-tree --no-net --pedantic "$root"
grep -q "<release version=\"$version\"" "$root/$metainfo" ||
  { echo "the metainfo's releases do not name version $version"; exit 1; }
for page in velmora velmora-cli; do
  head -1 "$root/usr/share/man/man1/$page.1" | grep -q "\"velmora $version\"" ||
    { echo "the manual page of $page does not name version $version"; exit 1; }
done

# The icon cache that the hicolor theme's trigger builds on installation,
# and what a desktop finds in it for the name the desktop entry gives.
cp /usr/share/icons/hicolor/index.theme "$root/$icons/"
gtk-update-icon-cache --force --quiet "$root/$icons"
expected=$(for size in "${sizes[@]}"; do echo "${size}x$size/apps png"; done; echo "scalable/apps svg")
seen=$(python3 "$here/icon_cache_view.py" "$root/$icons/icon-theme.cache" \
         "$(sed -n 's/^Icon=//p' "$root/usr/share/applications/velmora.desktop")" | sort -V)
[[ $seen == "$expected" ]] ||
  { printf 'the icon cache lists:\n%s\nexpected:\n%s\n' "$seen" "$expected"; exit 1; }
