#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt that are
# missing: the set "run", and each set named.
#   scripts/setup.sh [SET...]    (none named: test, which is everything)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="$here/debian-packages.txt"
sets=(run "$@")
[ $# -gt 0 ] || sets=(run test)
for set in "${sets[@]}"; do
  grep -qxF "[$set]" "$list" || { echo "setup.sh: no set [$set] in $list" >&2; exit 2; }
done
mapfile -t wanted < <(awk -v sets=" ${sets[*]} " '
  /^[[:space:]]*(#|$)/ { next }
  /^\[.*\]$/ { set = substr($0, 2, length($0) - 2); next }
  index(sets, " " set " ") { print $1 }' "$list")
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
