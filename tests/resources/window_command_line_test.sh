#!/usr/bin/env bash
# velmora --help and --version answer on the terminal and end, with no display
# to open a window on; anything else is a usage error. Without a display, the
# window says so in one line and ends with status 1.
#   window_command_line_test.sh VELMORA VERSION
set -uo pipefail
velmora=$1 version=$2
# Without a display, a window could not open: Qt's xcb platform would fail.
export -n DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
status=0
check() {  # what, expected, got
  [[ $2 == "$3" ]] || { printf '%s:\nexpected: %q\ngot:      %q\n' "$1" "$2" "$3"; status=1; }
}
licence="Copyright (C) 2026 velmora project.
License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
out=$(timeout 10 "$velmora" --version 2>&1); code=$?
check "--version" "0 velmora $version
$licence" "$code $out"
out=$(timeout 10 "$velmora" -v 2>/dev/null); code=$?
check "-v" "0 velmora $version
$licence" "$code $out"
out=$(timeout 10 "$velmora" --help 2>&1); code=$?
check "--help exit code" 0 "$code"
for text in "Usage: velmora [options]" "-h, --help" "-v, --version" "velmora-cli"; do
  [[ $out == *"$text"* ]] || { echo "--help does not say: $text"; status=1; }
done
out=$(timeout 10 "$velmora" --bogus 2>&1 >/dev/null); code=$?
check "--bogus" "2 velmora: Unknown option 'bogus'.
Try 'velmora --help'." "$code $out"
out=$(timeout 10 "$velmora" file.txt 2>&1 >/dev/null); code=$?
check "a file name" "2 velmora: Unexpected argument 'file.txt'.
Try 'velmora --help'." "$code $out"
out=$(timeout 10 "$velmora" --version 2>&1 >/dev/full); code=$?
check "--version to a full disk" "1 velmora: write error: No space left on device" "$code $out"
# No display: one line, status 1, on Qt's default platform and on xcb named.
no_display="velmora: no display to open the window on (DISPLAY is not set); xvfb-run velmora gives it a virtual one"
out=$(env -u QT_QPA_PLATFORM timeout 10 "$velmora" 2>&1); code=$?
check "no display" "1 $no_display" "$code $out"
out=$(timeout 10 "$velmora" 2>&1); code=$?
check "no display, xcb" "1 $no_display" "$code $out"
# A display that nobody serves.
out=$(DISPLAY=:65000 timeout 10 "$velmora" 2>&1); code=$?
check "display :65000" "1 velmora: cannot reach the display ':65000' to open the window on" "$code $out"
out=$(QT_QPA_PLATFORM=nonesuch timeout 10 "$velmora" 2>&1); code=$?
check "platform nonesuch" "1 velmora: the Qt platform 'nonesuch' could not start to open the window on" "$code $out"
exit "$status"
