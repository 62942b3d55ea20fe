#!/usr/bin/env bash
# The Windows build under wine:
#   wine_test.sh SOURCE_DIR WINDOWS_BUILD_DIR LINUX_VELMORA_CLI
# scripts/windows-build.sh cross-builds velmora-cli.exe, velmora-worker.exe
# and the engine's and CLI's suites into WINDOWS_BUILD_DIR; the suites then
# pass under wine, and whole runs give the bytes that the Linux build's
# velmora-cli gives.
set -euo pipefail
source_dir=$1
build=$(realpath -m "$2")
linux_cli=$3
"$source_dir/scripts/windows-build.sh" "$build"

# A wine of its own, made on first use, quiet.
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
windows_cli="$build/cli/velmora-cli.exe"
wine "$windows_cli" --version >/dev/null

failed=0
# Each suite whole, in one process: a wine process for each of its tests, as
# ctest would start, costs more than most tests.
for suite in arith/velmora_arith_tests engine/velmora_engine_tests cli/velmora_cli_tests; do
  echo "wine $suite.exe"
  (cd "$build/tests/$(dirname $suite)" && wine "./$(basename $suite).exe" --gtest_brief=1) || failed=1
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# same NAME INPUT ARGUMENT...: both builds' standard output and status, byte
# for byte, with INPUT on standard input.
same() {
  local name=$1 input=$2
  shift 2
  local linux_status=0 windows_status=0
  "$linux_cli" "$@" <"$input" >"$work/$name.linux" 2>/dev/null || linux_status=$?
  wine "$windows_cli" "$@" <"$input" >"$work/$name.windows" 2>/dev/null || windows_status=$?
  if cmp -s "$work/$name.linux" "$work/$name.windows" && [ "$linux_status" = "$windows_status" ]; then
    echo "same: $name ($(wc -c <"$work/$name.linux") bytes, status $linux_status)"
  else
    echo "DIFFERENT: $name (status $linux_status on Linux, $windows_status on Windows)"
    cmp "$work/$name.linux" "$work/$name.windows" | head -1 || true
    failed=1
  fi
}
printf '2\n8\n,5\n3,14159\n\n1000000000000000000000000000001\n-1\n7\r\n' >"$work/radicands"
none=/dev/null
same hundred-thousand $none -p 100000 2
same ten-million $none -p 10000000 2
same radicands "$work/radicands" -p 50
same radicands-state "$work/radicands" --state -p 30
same state $none --state -p 100000 3
same steps $none --steps=40 -p 40 2
same point $none --point -p 1000 10

# Ctrl+C: wine turns SIGINT into the console's Ctrl+C event, in the middle of
# a long run (ninety million digits: the most the Windows build takes is
# about 97 million).
status=0
wine "$windows_cli" -p 90000000 2 >/dev/null 2>"$work/interrupt.err" &
sleep 3
kill -INT $!
wait $! || status=$?
if [ "$status" = 130 ] && [ "$(cat "$work/interrupt.err")" = "velmora-cli: interrupted" ]; then
  echo "Ctrl+C: status 130, velmora-cli: interrupted"
else
  echo "Ctrl+C: status $status, $(cat "$work/interrupt.err")"
  failed=1
fi
exit "$failed"
