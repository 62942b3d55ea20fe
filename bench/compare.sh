#!/usr/bin/env bash
# velmora-cli beside its peers on the cube root of 2, in one run:
#   GMP      mpz_rootrem on 2 * 1000^N, the limit for this job (peers/gmp_cube_root.cpp)
#   python   the decimal module, Newton's method, truncated  (peers/decimal_cube_root.py)
#   bc       GNU bc, integer Newton's method                 (peers/cube_root.bc)
#
#   bench/compare.sh [DIGITS...]        default: 1000 3000 10000 30000 100000
#
# Builds velmora-cli and the GMP peer (Release) in its own build directory,
# checks every program's digits against GMP's at each size, and only then
# takes the median wall time of each program with hyperfine. Each time is a
# whole process, start-up included. A program whose checking run exceeds
# TIME_LIMIT is shown as "> TIME_LIMIT s" and not timed further.
#
# Environment:
#   VELMORA_BENCH_BUILD  build directory (default: <source>/build-bench)
#   TIME_LIMIT           seconds one run may take (default: 120)
#   PYTHON               the Python interpreter (default: python3)
#   JOBS                 parallel build jobs (default: 2)
# Runs per median follow the checking run's time t: 10 below 0.5 s, 5 below
# 5 s, 3 above (RUNS_FAST, RUNS_MID, RUNS_SLOW). The table shows each count.
set -euo pipefail

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$bench_dir")
build_dir=${VELMORA_BENCH_BUILD:-$source_dir/build-bench}
time_limit=${TIME_LIMIT:-120}
jobs=${JOBS:-2}
runs_fast=${RUNS_FAST:-10}
runs_mid=${RUNS_MID:-5}
runs_slow=${RUNS_SLOW:-3}
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1000 3000 10000 30000 100000)

for tool in cmake hyperfine bc timeout; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (scripts/debian-packages.txt lists it)" >&2; exit 1; }
done
# The interpreter itself, not a launcher script in front of it, whose start-up
# would count as Python's time.
python=$("${PYTHON:-python3}" -c 'import sys; print(sys.executable)')

# --- build -------------------------------------------------------------------
configure=(-S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
           -DVELMORA_BUILD_UI=OFF -DBUILD_TESTING=OFF -DVELMORA_BUILD_BENCH=ON)
if [[ ! -f $build_dir/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  configure+=(-G Ninja)
fi
echo "Building velmora-cli, gmp-cube-root and velmora_bench in $build_dir ..." >&2
cmake "${configure[@]}" >/dev/null
cmake --build "$build_dir" -j "$jobs" --target velmora-cli gmp-cube-root velmora_bench >/dev/null

velmora=$build_dir/cli/velmora-cli
[[ -x $velmora ]] || velmora=$(find "$build_dir" -type f -name velmora-cli -perm -u+x | head -n 1)
[[ -n $velmora && -x $velmora ]] || { echo "compare.sh: velmora-cli was not built" >&2; exit 1; }
gmp=$build_dir/bench/gmp-cube-root

work=$build_dir/compare
mkdir -p "$work"
export BC_LINE_LENGTH=0  # one line of digits, as the others print

# --- helpers -----------------------------------------------------------------
# The command line of peer $1 at $2 digits, one word per element.
command_of() {
  local n=$2
  case $1 in
    velmora) cmd=("$velmora" --precision "$n" 2) ;;
    gmp)     cmd=("$gmp" "$n" 2) ;;
    python)  cmd=("$python" "$bench_dir/peers/decimal_cube_root.py" "$n" 2) ;;
    bc)      printf 'r = root(2, %d)\nquit\n' "$n" >"$work/call-$n.bc"
             cmd=(bc -q "$bench_dir/peers/cube_root.bc" "$work/call-$n.bc") ;;
  esac
}

now() { date +%s.%N; }
group() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }  # 100000 -> 100,000
# Seconds as a short text: "52.3 ms", "1.23 s".
show_time() {
  awk -v t="$1" 'BEGIN { if (t < 1) printf "%.1f ms", t * 1000; else if (t < 100) printf "%.2f s", t; else printf "%.0f s", t }'
}

declare -A median runs status note
# status: ok, wrong (digits differ from GMP's), slow (over the time limit), failed

# --- measure -----------------------------------------------------------------
for n in "${sizes[@]}"; do
  dir=$work/$n
  mkdir -p "$dir"
  for peer in gmp velmora python bc; do
    key=$peer/$n
    command_of "$peer" "$n"
    echo "  $n digits: $peer ..." >&2
    # The checking run: its output must be GMP's, byte for byte.
    start=$(now)
    set +e
    timeout "$time_limit" "${cmd[@]}" >"$dir/$peer.txt" 2>"$dir/$peer.err" </dev/null
    rc=$?
    set -e
    elapsed=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
    if ((rc == 124)); then
      status[$key]=slow; continue
    elif ((rc != 0)); then
      status[$key]=failed; note[$key]="exit code $rc: $(head -c 200 "$dir/$peer.err")"; continue
    elif [[ $peer != gmp ]] && ! cmp -s "$dir/gmp.txt" "$dir/$peer.txt"; then
      status[$key]=wrong; note[$key]=$(cmp "$dir/gmp.txt" "$dir/$peer.txt" 2>&1 | head -n 1); continue
    fi
    status[$key]=ok
    # Short runs get one unmeasured run first, for hyperfine's own start-up.
    if awk -v t="$elapsed" 'BEGIN { exit !(t < 0.5) }'; then r=$runs_fast w=1
    elif awk -v t="$elapsed" 'BEGIN { exit !(t < 5) }'; then r=$runs_mid w=0
    else r=$runs_slow w=0; fi
    runs[$key]=$r
    if ! hyperfine --shell=none --style none --warmup "$w" --runs "$r" \
        --export-json "$dir/$peer.json" --command-name "$peer" -- "$(printf '%q ' "${cmd[@]}")" \
        >/dev/null 2>"$dir/$peer.hyperfine.log"; then
      status[$key]=failed; note[$key]="a timed run failed, see $dir/$peer.hyperfine.log"; continue
    fi
    median[$key]=$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$dir/$peer.json")
  done
done

# --- report ------------------------------------------------------------------
cell() {  # the table cell of peer $1 at $2 digits
  local key=$1/$2
  case ${status[$key]:-} in
    ok)     printf '%s (%s)' "$(show_time "${median[$key]}")" "${runs[$key]}" ;;
    slow)   printf '> %s s' "$time_limit" ;;
    wrong)  printf 'WRONG' ;;
    failed) printf 'FAILED' ;;
    *)      printf -- '-' ;;
  esac
}
speedup() {  # bc's time over velmora's at $1 digits, as a text; empty when unknown
  local v=velmora/$1 b=bc/$1
  [[ ${status[$v]:-} == ok ]] || return 0
  case ${status[$b]:-} in
    ok)   awk -v b="${median[$b]}" -v v="${median[$v]}" 'BEGIN { printf "%.1fx", b / v }' ;;
    slow) awk -v b="$time_limit" -v v="${median[$v]}" 'BEGIN { printf "> %.0fx", b / v }' ;;
  esac
}

echo
echo "Cube root of 2, median wall time per run (runs in the median), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Peers: GMP $(pkg-config --modversion gmp 2>/dev/null || echo '?'), $("$python" --version 2>&1), $(bc --version | head -n 1), $(hyperfine --version)"
echo
printf '| %9s | %-15s | %-15s | %-15s | %-15s | %-10s |\n' digits velmora GMP python bc velmora/bc
printf '|%s|%s|%s|%s|%s|%s|\n' ----------- ----------------- ----------------- ----------------- ----------------- ------------
for n in "${sizes[@]}"; do
  printf '| %9s | %-15s | %-15s | %-15s | %-15s | %-10s |\n' "$(group "$n")" \
    "$(cell velmora "$n")" "$(cell gmp "$n")" "$(cell python "$n")" "$(cell bc "$n")" "$(speedup "$n")"
done
for key in "${!note[@]}"; do
  echo "  $key: ${note[$key]}"
done

# --- targets -----------------------------------------------------------------
echo
verdict() { if awk "BEGIN { exit !($1) }"; then echo met; else echo "NOT met"; fi; }
has() { [[ ${status[velmora/$1]:-} == ok ]]; }
if has 10000 && [[ ${status[bc/10000]:-} == ok ]]; then
  x=$(awk -v b="${median[bc/10000]}" -v v="${median[velmora/10000]}" 'BEGIN { print b / v }')
  printf '10,000 digits at least 5× faster than bc: %.1f× — %s\n' "$x" "$(verdict "$x >= 5")"
fi
slower=()
for n in "${sizes[@]}"; do
  has "$n" || { slower+=("$n (velmora ${status[velmora/$n]:-missing})"); continue; }
  case ${status[bc/$n]:-} in
    ok) awk -v b="${median[bc/$n]}" -v v="${median[velmora/$n]}" 'BEGIN { exit !(v < b) }' || slower+=("$n") ;;
    slow) awk -v v="${median[velmora/$n]}" -v l="$time_limit" 'BEGIN { exit !(v < l) }' || slower+=("$n") ;;
  esac
done
if ((${#slower[@]} == 0)); then echo "Faster than bc at every size: met"
else echo "Faster than bc at every size: NOT met at ${slower[*]}"; fi
if has 100000; then
  printf '100,000 digits under 30 s: %s — %s\n' "$(show_time "${median[velmora/100000]}")" \
    "$(verdict "${median[velmora/100000]} < 30")"
fi
if has 3000 && has 30000; then
  g=$(awk -v a="${median[velmora/30000]}" -v b="${median[velmora/3000]}" 'BEGIN { print a / b }')
  printf 'Growth t(30,000)/t(3,000) for velmora, whole processes: %.1f (at most 150) — %s\n' "$g" "$(verdict "$g <= 150")"
  # A process start-up of a few milliseconds hides much of the 3,000-digit
  # run, so the extraction alone is timed too, in process, by CPU time (less
  # disturbed by other work on the machine than wall time).
  "$build_dir/bench/velmora_bench" --benchmark_filter='^BM_Extract/(3000|30000)$' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$work/extract.json" 2>/dev/null
  "$python" - "$work/extract.json" <<'PY'
import json, sys
cpu = {b["run_name"]: b["cpu_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
       if b.get("aggregate_name") == "median"}
a, b = cpu["BM_Extract/3000"], cpu["BM_Extract/30000"]
g = b / a
print(f"Growth t(30,000)/t(3,000) for velmora, extraction alone (velmora_bench, CPU time, "
      f"median of 5: {a:.2f} ms and {b:.1f} ms): {g:.1f} (at most 150) — {'met' if g <= 150 else 'NOT met'}")
PY
fi
