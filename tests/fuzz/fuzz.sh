#!/usr/bin/env bash
# Builds the fuzz target with clang, libFuzzer, the address and
# undefined-behaviour sanitizers and the asserts (VELMORA_FUZZ leaves NDEBUG
# undefined) in a build directory of its own, then fuzzes
# for a bounded time from the committed corpus. Any crash, leak or sanitizer
# report fails the run; the input that caused it is left in the build directory.
#
#   fuzz.sh SOURCE_DIR BUILD_DIR      (VELMORA_FUZZ_SECONDS, default 120)
set -euo pipefail
source_dir=${1:?source directory}
build_dir=${2:?build directory}
seconds=${VELMORA_FUZZ_SECONDS:-120}

generator=()
[[ -f $build_dir/CMakeCache.txt ]] || generator=(-G Ninja)
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" "${generator[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DBUILD_TESTING=ON \
  -DVELMORA_BUILD_UI=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target velmora_fuzz -j2

# New inputs go to a scratch corpus; the committed one is only read.
work="$build_dir/fuzz-corpus"
mkdir -p "$work"
cd "$build_dir"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ./tests/fuzz/velmora_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" "$source_dir/tests/fuzz/corpus"
