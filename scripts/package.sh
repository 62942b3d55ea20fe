#!/usr/bin/env bash
# Builds the Debian package as a distribution builds its packages and checks
# it as a packager would:
#   scripts/package.sh [BUILD_DIR]      (default: build-package/)
# The programs are compiled with the hardening flags of dpkg-buildflags
# (_FORTIFY_SOURCE=2, -fstack-protector-strong, -z relro, -z now; PIE is
# Debian's compiler default), on top of the project's Release optimisation.
# Then hardening-check reads the programs of the package (the window's worker
# among them), each program a user starts answers --version, and lintian must find no error and no warning. The
# package is left in BUILD_DIR; the exit status is 0 only when every check
# passed.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$(realpath -m "${1:-$top/build-package}")
"$top/scripts/setup.sh"

# From the top of the tree, so that -ffile-prefix-map names it ".".
cd "$top"
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
# CMake reads no CPPFLAGS: they go with the compiler's flags, as debhelper
# passes them.
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DVELMORA_BUILD_BENCH=OFF -DVELMORA_BUILD_UI=ON \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(echo "$build"/velmora_*.deb)
echo "package: $package"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
status=0
echo "hardening-check:"
# Every feature the flags above ask for. Debian 12's dpkg-buildflags gives no
# -fcf-protection (Debian 13's does): control-flow protection is checked only
# where it was asked for.
skip=()
[[ " $CXXFLAGS " == *" -fcf-protection"* ]] || skip=(--nocfprotection)
hardening-check "${skip[@]}" "$unpacked/usr/bin/velmora" "$unpacked/usr/bin/velmora-cli" \
  "$unpacked/usr/libexec/velmora/velmora-worker" || status=1
for program in velmora velmora-cli; do
  # The window answers without a display, as a terminal user calls it.
  if ! version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$unpacked/usr/bin/$program" --version) ||
     [[ $version != "$program "* ]]; then
    echo "$program --version does not answer: $version"
    status=1
  fi
done
echo "lintian:"
# Informational tags are shown but pass; an error or a warning fails.
lintian --display-info --fail-on error,warning "$package" || status=1
exit "$status"
