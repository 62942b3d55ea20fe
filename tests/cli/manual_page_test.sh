#!/usr/bin/env bash
# The manual page renders without a warning and documents every long option
# that velmora-cli --help lists.
#   manual_page_test.sh PAGE VELMORA_CLI
set -euo pipefail
page=$1 cli=$2
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[[ -z $warnings ]] || { echo "$warnings"; exit 1; }
status=0
for option in $("$cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  # In roff a minus sign is written \-.
  grep -qF -- "${option//-/\\-}" "$page" || { echo "not in the manual page: $option"; status=1; }
done
exit "$status"
