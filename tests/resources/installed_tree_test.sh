#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a package would hold.
#   installed_tree_test.sh BUILD_DIR CONFIG SCRATCH_ROOT VERSION WORKER
# WORKER: the worker program as the installed window finds it, from the root.
set -euo pipefail
build=$1 config=$2 root=$3 version=$4 worker=$5
rm -rf "$root"
cmake --install "$build" --config "$config" --prefix "$root/usr" >/dev/null
metainfo=usr/share/metainfo/io.github.velmora.velmora.metainfo.xml
missing=0
for file in usr/bin/velmora usr/bin/velmora-cli usr/share/applications/velmora.desktop \
            usr/share/icons/hicolor/32x32/apps/velmora.png "$metainfo" \
            usr/share/man/man1/velmora-cli.1.gz; do
  [[ -f $root/$file ]] || { echo "not installed: $file"; missing=1; }
done
[[ -x $root/$worker ]] || { echo "no worker program where the window looks: $worker"; missing=1; }
(( missing == 0 ))
appstreamcli validate-tree --no-net --pedantic "$root"
grep -q "<release version=\"$version\"" "$root/$metainfo" ||
  { echo "the metainfo's releases do not name version $version"; exit 1; }
