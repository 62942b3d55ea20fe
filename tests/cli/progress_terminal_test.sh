#!/usr/bin/env bash
# On a terminal, a long run shows its progress on standard error: redrawn in
# place with control sequences where TERM names a terminal that has them, as
# plain lines without any where TERM is "dumb" or unset; Ctrl+C then clears
# the line only where one was redrawn. script(1) gives the program a terminal.
#   progress_terminal_test.sh VELMORA_CLI
set -uo pipefail
cli=$1
status=0
for term in xterm dumb unset; do
  # A run far longer than the three seconds it is given on any machine (three
  # hundred million digits take half a minute on a fast one), then Ctrl+C.
  command="timeout -s INT 3 $(printf %q "$cli") -p 300000000 2 >/dev/null"
  if [[ $term == unset ]]; then
    seen=$(env -u TERM script -qec "$command" /dev/null)
  else
    seen=$(TERM=$term script -qec "$command" /dev/null)
  fi
  [[ $seen == *"digits after the comma"* ]] ||
    { echo "TERM=$term: no progress shown: $(printf %q "$seen")"; status=1; }
  [[ $seen == *"velmora-cli: interrupted"* ]] ||
    { echo "TERM=$term: not interrupted: $(printf %q "$seen")"; status=1; }
  escape=no
  [[ $seen == *$'\e['* ]] && escape=yes
  expected=no
  [[ $term == xterm ]] && expected=yes
  [[ $escape == "$expected" ]] ||
    { echo "TERM=$term: control sequences: $escape, expected $expected: $(printf %q "$seen")"; status=1; }
done
exit "$status"
