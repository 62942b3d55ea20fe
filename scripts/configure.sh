#!/usr/bin/env bash
# Configures build/ (Release) with the options given. A new build folder gets
# Ninja (or the generator CMAKE_GENERATOR names); an existing one keeps the
# generator it was made with. What it needs is installed by scripts/setup.sh.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"
generator=()
[ -f "$build/CMakeCache.txt" ] || [ -n "${CMAKE_GENERATOR:-}" ] || generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "$@"
