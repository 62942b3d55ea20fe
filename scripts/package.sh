#!/usr/bin/env bash
# Builds the Debian package from debian/ as Debian builds its packages, and
# checks it as a packager would:
#   scripts/package.sh [DIR]      (default: build-package/)
# dpkg-buildpackage -us -uc -b runs on a copy of the tree (what git tracks,
# and the new files it does not ignore) in DIR/source; debhelper builds it
# with the hardening flags of dpkg-buildflags, strips the programs into the
# -dbgsym package and compresses the manual pages and the changelog. The
# packages, .buildinfo and .changes are left in DIR. Then hardening-check
# reads the programs (the window's worker among them), each program a user
# starts answers --version, and lintian must find no error and no warning;
# the exit status is 0 only when every check passed.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out=$(realpath -m "${1:-$top/build-package}")
"$top/scripts/setup.sh" test

version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
source="$out/source/velmora-$version"
rm -rf "$out/source" "$out"/velmora*_"$version"_*
mkdir -p "$source"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$top" && git ls-files -z --cached --others --exclude-standard) |
    tar -C "$top" --null --files-from=- --ignore-failed-read -cf - | tar -C "$source" -xf -
else
  tar -C "$top" --exclude='./build*' -cf - . | tar -C "$source" -xf -
fi
(cd "$source" &&
  DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" dpkg-buildpackage -us -uc -b)
mv "$out/source"/velmora*_"$version"_* "$out/"
rm -rf "$out/source"
package=$(echo "$out/velmora_${version}_"*.deb)
echo "package: $package"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
status=0
echo "hardening-check:"
# Every feature debian/rules asks for. Debian 12's dpkg-buildflags gives no
# -fcf-protection (Debian 13's does): control-flow protection is checked only
# where it was asked for.
skip=()
[[ " $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) " == *" -fcf-protection"* ]] ||
  skip=(--nocfprotection)
hardening-check "${skip[@]}" "$unpacked/usr/bin/velmora" "$unpacked/usr/bin/velmora-cli" \
  "$unpacked/usr/libexec/velmora/velmora-worker" || status=1
for program in velmora velmora-cli; do
  # The window answers without a display, as a terminal user calls it.
  if ! version_text=$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/usr/bin/$program" --version) ||
     [[ $version_text != "$program "* ]]; then
    echo "$program --version does not answer: $version_text"
    status=1
  fi
done
echo "lintian:"
# Informational tags are shown but pass; an error or a warning fails.
lintian --display-info --fail-on error,warning "$out/velmora_${version}_"*.changes || status=1
exit "$status"
