#!/usr/bin/env bash
# Under any address-space limit (ulimit -v), velmora-cli either finishes with
# the right digits or says "Out of memory." and exits 1: GMP never meets a
# failed allocation, so the program never aborts (exit 134).
#   memory_limits_test.sh VELMORA_CLI short|long
set -uo pipefail
cli=$1 tier=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# case: arguments of one run; limits swept, in KB.
if [[ $tier == long ]]; then
  cases=("-p 60000 2" "-p 99997 2" "--state -p 99997 2" "-p 1000000 2")
  limits=$(seq 7000 250 60000; seq 60000 2000 200000)
else
  cases=("-p 99997 2" "--state -p 60000 2")
  limits=$(seq 7000 1500 40000)
fi

status=0 runs=0
for args in "${cases[@]}"; do
  # shellcheck disable=SC2086
  "$cli" $args > "$work/expected" || { echo "unlimited run failed: $args"; exit 1; }
  for kb in $limits; do
    # shellcheck disable=SC2086
    (ulimit -v "$kb"; exec "$cli" $args) > "$work/out" 2> "$work/err"
    rc=$?
    runs=$((runs + 1))
    if [[ $rc -eq 0 ]]; then
      cmp -s "$work/out" "$work/expected" || { echo "ulimit -v $kb, $args: wrong output"; status=1; }
    elif [[ $rc -eq 1 ]]; then
      grep -q 'Out of memory\.' "$work/err" ||
        { echo "ulimit -v $kb, $args: exit 1 with: $(head -c 200 "$work/err")"; status=1; }
    elif [[ $rc -eq 127 ]] && grep -q 'error while loading shared libraries' "$work/err"; then
      : # too little to load the program at all: nothing of ours has run
    else
      echo "ulimit -v $kb, $args: exit $rc: $(head -c 200 "$work/err")"
      status=1
    fi
  done
done
echo "$runs runs under limits"
exit "$status"
