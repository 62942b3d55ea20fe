#!/usr/bin/env bash
# Cross-builds velmora-cli.exe, velmora-worker.exe and the engine's and CLI's
# test programs for 64-bit Windows with MinGW-w64:
#   scripts/windows-build.sh [BUILD_DIR]      (default: build-windows/)
# GMP comes from Debian's own source package, the version that the Linux
# build links, fetched with a private list of deb-src sources (the machine's
# apt sources are left alone) and built for x86_64-w64-mingw32; GoogleTest
# from Debian's googletest sources. Both are kept in BUILD_DIR/deps, so a
# second run only builds what changed. The tests then run under wine:
#   ctest --test-dir BUILD_DIR
# Runs the mirror of VELMORA_DEBIAN_MIRROR names (default deb.debian.org).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$(realpath -m "${1:-$top/build-windows}")
"$top/scripts/setup.sh" windows

host=x86_64-w64-mingw32
deps="$build/deps"
prefix="$deps/prefix"
jobs=$(nproc)
mkdir -p "$prefix"

# GMP, from the source package of the libgmp-dev this machine builds with.
gmp_version=$(dpkg-query -W -f='${source:Version}' libgmp-dev)
if [ "$(cat "$deps/gmp.built" 2>/dev/null)" != "$gmp_version" ]; then
  apt_dir="$deps/apt"
  mirror="${VELMORA_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources.list" <<SOURCES
deb-src [signed-by=$keyring] $mirror bookworm main
deb-src [signed-by=$keyring] $mirror bookworm-updates main
deb-src [signed-by=$keyring] ${mirror%/debian}/debian-security bookworm-security main
SOURCES
  apt_options=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
               -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
               -o APT::Sandbox::User=root -qq)
  apt-get "${apt_options[@]}" update
  rm -rf "$deps/gmp-source" && mkdir -p "$deps/gmp-source"
  (cd "$deps/gmp-source" && apt-get "${apt_options[@]}" source "gmp=$gmp_version" >/dev/null)
  source_dir=$(find "$deps/gmp-source" -mindepth 1 -maxdepth 1 -type d -name 'gmp-*')
  # Debian's source leaves the manual out and patches the build files to
  # match: they are made again, as Debian's build does (dh_autoreconf).
  (cd "$source_dir" && autoreconf -fi >/dev/null 2>&1)
  rm -rf "$deps/gmp-build" && mkdir -p "$deps/gmp-build"
  echo "Building GMP $gmp_version for $host"
  # As Debian builds it for amd64: every processor's assembly in one library
  # (--enable-fat), chosen when the program starts; static, for the .exe to
  # run alone; with the C++ class interface the engine uses.
  (cd "$deps/gmp-build" &&
   "$source_dir/configure" --host=$host --prefix="$prefix" --enable-fat --enable-cxx \
     --disable-shared --enable-static \
     CC=$host-gcc-posix CXX=$host-g++-posix >configure.log &&
   make -j"$jobs" >make.log && make install >install.log)
  echo "$gmp_version" >"$deps/gmp.built"
fi

toolchain="$top/cmake/windows-x86_64.cmake"
# GoogleTest, from Debian's googletest sources.
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
if [ "$(cat "$deps/googletest.built" 2>/dev/null)" != "$gtest_version" ]; then
  cmake -S /usr/src/googletest -B "$deps/googletest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$deps/googletest-build" -j "$jobs" >/dev/null
  cmake --install "$deps/googletest-build" >/dev/null
  echo "$gtest_version" >"$deps/googletest.built"
fi

generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMORA_WINDOWS_DEPS="$prefix" \
  -DVELMORA_BUILD_UI=OFF -DVELMORA_BUILD_WORKER=ON -DBUILD_TESTING=ON -DVELMORA_BUILD_BENCH=OFF \
  >/dev/null
cmake --build "$build" -j "$jobs" --target velmora-cli velmora-worker velmora_arith_tests velmora_engine_tests \
  velmora_cli_tests
