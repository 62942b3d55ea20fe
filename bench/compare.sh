#!/usr/bin/env bash
# velmora-cli beside its peers on the cube root of 2, in one run:
#   GMP      mpz_rootrem on 2 * 1000^N and its decimal output (peers/gmp_cube_root.cpp)
#   PARI/GP  sqrtn(2, 3) at a real precision a little above N, truncated (peers/cube_root.gp)
#   qalc     libqalculate: trunc(cbrt(2) 10^N) at a precision a little above N
#   python   the decimal module, Newton's method, truncated  (peers/decimal_cube_root.py)
#   bc       GNU bc, integer Newton's method                 (peers/cube_root.bc)
#
#   bench/compare.sh [DIGITS...]
#       default: 1000 3000 10000 30000 100000 300000 1000000 3000000 10000000
#
# Builds velmora-cli and the GMP peer (Release) in its own build directory,
# checks every program's digits against GMP's at each size, and only then
# takes the median wall time of each program with hyperfine. Each time is a
# whole process, start-up included; the checking run also gives each
# program's peak memory (maximum resident set). A program whose checking run
# exceeds TIME_LIMIT is shown as "> TIME_LIMIT s" and not run at larger sizes.
# PARI/GP and qalc print the root's digits without the comma; their digits are
# compared with the comma taken out of GMP's.
#
# Last, velmora_bench times a continuation from 1,000,000 to 2,000,000 digits
# in process beside a fresh run to 2,000,000.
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
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1000 3000 10000 30000 100000 300000 1000000 3000000 10000000)
peers=(gmp velmora gp qalc python bc)

for tool in cmake hyperfine bc gp qalc timeout /usr/bin/time; do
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
    gp)      printf 'n = %d; read("%s")\n' "$n" "$bench_dir/peers/cube_root.gp" >"$work/call-$n.gp"
             cmd=(gp -q -f -s 4000000000 "$work/call-$n.gp") ;;
    qalc)    cmd=(qalc -defaults -t -set "precision $((n + 20))" "trunc(cbrt(2) * 10^$n)") ;;
  esac
}
# Whether peer $1 prints the digits without their comma.
bare_digits() { [[ $1 == gp || $1 == qalc ]]; }

now() { date +%s.%N; }
group() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }  # 100000 -> 100,000
# Seconds as a short text: "52.3 ms", "1.23 s".
show_time() {
  awk -v t="$1" 'BEGIN { if (t < 1) printf "%.1f ms", t * 1000; else if (t < 100) printf "%.2f s", t; else printf "%.0f s", t }'
}

declare -A median runs status note peak
# status: ok, wrong (digits differ from GMP's), slow (over the time limit), failed
declare -A gave_up  # peers past the time limit at a smaller size

# --- measure -----------------------------------------------------------------
for n in "${sizes[@]}"; do
  dir=$work/$n
  mkdir -p "$dir"
  for peer in "${peers[@]}"; do
    key=$peer/$n
    if [[ -n ${gave_up[$peer]:-} ]]; then status[$key]=slow; continue; fi
    command_of "$peer" "$n"
    echo "  $n digits: $peer ..." >&2
    # The checking run: its output must be GMP's, byte for byte.
    start=$(now)
    set +e
    /usr/bin/time -f '%M' -o "$dir/$peer.peak" \
      timeout "$time_limit" "${cmd[@]}" >"$dir/$peer.txt" 2>"$dir/$peer.err" </dev/null
    rc=$?
    set -e
    elapsed=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
    expected=$dir/gmp.txt
    if bare_digits "$peer"; then
      tr -d , <"$dir/gmp.txt" >"$dir/gmp-bare.txt"
      expected=$dir/gmp-bare.txt
    fi
    if ((rc == 124)); then
      status[$key]=slow; gave_up[$peer]=1; continue
    elif ((rc != 0)); then
      status[$key]=failed; note[$key]="exit code $rc: $(head -c 200 "$dir/$peer.err")"; continue
    elif [[ $peer != gmp ]] && ! cmp -s "$expected" "$dir/$peer.txt"; then
      status[$key]=wrong; note[$key]=$(cmp "$expected" "$dir/$peer.txt" 2>&1 | head -n 1); continue
    fi
    peak[$key]=$(tail -n 1 "$dir/$peer.peak")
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
ratio() {  # peer $2's time over peer $1's at $3 digits; empty when unknown
  local a=$1/$3 b=$2/$3
  [[ ${status[$a]:-} == ok ]] || return 0
  case ${status[$b]:-} in
    ok)   awk -v b="${median[$b]}" -v a="${median[$a]}" 'BEGIN { printf "%.2f", b / a }' ;;
    slow) awk -v b="$time_limit" -v a="${median[$a]}" 'BEGIN { printf "> %.0f", b / a }' ;;
  esac
}

echo
echo "Cube root of 2, median wall time per run (runs in the median), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Peers: GMP $(pkg-config --modversion gmp 2>/dev/null || echo '?'), PARI/GP $(echo 'print(version())' | gp -q -f 2>/dev/null | tr -d '[] ' | tr , .), $(qalc -v 2>/dev/null | head -n 1 | sed 's/^/qalc /'), $("$python" --version 2>&1), $(bc --version | head -n 1), $(hyperfine --version)"
echo
printf '| %10s | %-13s | %-13s | %-13s | %-13s | %-13s | %-13s |\n' digits velmora GMP PARI/GP qalc python bc
printf '|%s|%s|%s|%s|%s|%s|%s|\n' ------------ --------------- --------------- --------------- --------------- --------------- ---------------
for n in "${sizes[@]}"; do
  printf '| %10s | %-13s | %-13s | %-13s | %-13s | %-13s | %-13s |\n' "$(group "$n")" \
    "$(cell velmora "$n")" "$(cell gmp "$n")" "$(cell gp "$n")" "$(cell qalc "$n")" \
    "$(cell python "$n")" "$(cell bc "$n")"
done
echo
echo "Each peer's time over velmora's (above 1: velmora is faster), and peak memory (maximum resident set):"
echo
printf '| %10s | %-8s | %-8s | %-8s | %-8s | %-8s | %-12s | %-12s |\n' digits GMP PARI/GP qalc python bc "velmora MB" "GMP MB"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|\n' ------------ ---------- ---------- ---------- ---------- ---------- -------------- --------------
mb() { [[ -n ${peak[$1]:-} ]] && awk -v k="${peak[$1]}" 'BEGIN { printf "%.1f", k / 1024 }'; }
for n in "${sizes[@]}"; do
  printf '| %10s | %-8s | %-8s | %-8s | %-8s | %-8s | %-12s | %-12s |\n' "$(group "$n")" \
    "$(ratio velmora gmp "$n")" "$(ratio velmora gp "$n")" "$(ratio velmora qalc "$n")" \
    "$(ratio velmora python "$n")" "$(ratio velmora bc "$n")" "$(mb "velmora/$n")" "$(mb "gmp/$n")"
done
for key in "${!note[@]}"; do
  echo "  $key: ${note[$key]}"
done

# --- targets -----------------------------------------------------------------
echo
verdict() { if awk "BEGIN { exit !($1) }"; then echo met; else echo "NOT met"; fi; }
has() { [[ ${status[velmora/$1]:-} == ok ]]; }
# Whether velmora is faster than peer $1 (or no slower, with $2 = 1) at $3 digits.
beats() {
  local v=velmora/$3 p=$1/$3
  has "$3" || return 1
  case ${status[$p]:-} in
    ok)   awk -v p="${median[$p]}" -v v="${median[$v]}" -v eq="$2" 'BEGIN { exit !(eq ? v <= p : v < p) }' ;;
    slow) awk -v v="${median[$v]}" -v l="$time_limit" 'BEGIN { exit !(v < l) }' ;;
    *)    return 1 ;;
  esac
}
check_from() {  # $1 smallest size, $2 peer, $3 1 for "no slower", $4 label
  local missed=()
  for n in "${sizes[@]}"; do
    ((n >= $1)) || continue
    beats "$2" "$3" "$n" || missed+=("$(group "$n")")
  done
  if ((${#missed[@]} == 0)); then echo "$4: met"; else echo "$4: NOT met at ${missed[*]}"; fi
}
check_from 10000 python 0 "From 10,000 digits up, faster than Python's decimal"
check_from 10000 qalc 0 "From 10,000 digits up, faster than qalc"
check_from 10000 bc 0 "From 10,000 digits up, faster than bc"
check_from 100000 gp 1 "From 100,000 digits up, no slower than PARI/GP"
within=()
for n in "${sizes[@]}"; do
  ((n >= 100000)) || continue
  if has "$n" && [[ ${status[gmp/$n]:-} == ok ]]; then
    awk -v g="${median[gmp/$n]}" -v v="${median[velmora/$n]}" 'BEGIN { exit !(v <= 1.5 * g) }' || within+=("$(group "$n")")
  else
    within+=("$(group "$n") (missing)")
  fi
done
if ((${#within[@]} == 0)); then echo "From 100,000 digits up, within 1.5× of the GMP program: met"
else echo "From 100,000 digits up, within 1.5× of the GMP program: NOT met at ${within[*]}"; fi
if has 1000000 && has 10000000; then
  g=$(awk -v a="${median[velmora/10000000]}" -v b="${median[velmora/1000000]}" 'BEGIN { print a / b }')
  printf 'Growth t(10,000,000)/t(1,000,000), whole processes: %.1f (at most 15) — %s\n' "$g" "$(verdict "$g <= 15")"
fi
if [[ -n ${peak[velmora/10000000]:-} && -n ${peak[gmp/10000000]:-} ]]; then
  m=$(awk -v v="${peak[velmora/10000000]}" -v g="${peak[gmp/10000000]}" 'BEGIN { print v / g }')
  printf 'Peak memory at 10,000,000 digits over the GMP program'"'"'s: %.2f (at most 2) — %s\n' "$m" "$(verdict "$m <= 2")"
fi

# A continuation from 1,000,000 to 2,000,000 digits beside a fresh run to
# 2,000,000, in process: each continuation starts from a state just made, so
# that it pays for the remainder it reads as the window's would.
"$build_dir/bench/velmora_bench" --benchmark_filter='^BM_(ContinueRoot/1000000/2000000|Extract/fresh/2000000)$' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$work/continue.json" 2>/dev/null
"$python" - "$work/continue.json" <<'PY'
import json, sys
real = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
c, f = real["BM_ContinueRoot/1000000/2000000"], real["BM_Extract/fresh/2000000"]
print(f"Continuation 1,000,000 -> 2,000,000 digits over a fresh run to 2,000,000 (velmora_bench, wall time, "
      f"median of 3: {c:.0f} ms and {f:.0f} ms): {c / f:.2f} (at most 0.75) — {'met' if c / f <= 0.75 else 'NOT met'}")
PY
