#!/usr/bin/env bash
# The Debian package built twice by scripts/package.sh, which checks each
# build (hardening, --version, lintian), in two folders of different names:
# both builds give the same bytes, the -dbgsym package included.
#   debian_package_test.sh TOP DIR
set -euo pipefail
top=$1 dir=$2
rm -rf "$dir"
bash "$top/scripts/package.sh" "$dir/first"
bash "$top/scripts/package.sh" "$dir/second-build"
status=0
debs=("$dir"/first/*.deb)
(( ${#debs[@]} == 2 )) || { echo "expected the package and its -dbgsym: ${debs[*]}"; status=1; }
for deb in "${debs[@]}"; do
  cmp "$deb" "$dir/second-build/${deb##*/}" || { echo "two builds differ: ${deb##*/}"; status=1; }
done
exit "$status"
