#!/usr/bin/env bash
# Installs what is missing and configures build/ (Release) with the options
# given. A new build folder gets Ninja (or the generator CMAKE_GENERATOR
# names); an existing one keeps the generator it was made with.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"
"$top/scripts/setup.sh"
generator=()
[ -f "$build/CMakeCache.txt" ] || [ -n "${CMAKE_GENERATOR:-}" ] || generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "$@"
