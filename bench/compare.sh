#!/usr/bin/env bash
# velmora-cli beside its peers on the cube root of 2, in one run:
#   GMP      mpz_rootrem on 2 * 1000^N and its decimal output (peers/gmp_cube_root.cpp)
#   MPFR     mpfr_cbrt(2) toward zero at N log2(10) bits and a word more,
#            truncated, its truncation checked    (peers/mpfr_cube_root.cpp)
#   PARI/GP  sqrtn(2, 3) at a real precision a little above N, truncated (peers/cube_root.gp)
#   qalc     libqalculate: trunc(cbrt(2) 10^N) at a precision a little above N
#   python   the decimal module, Newton's method, truncated  (peers/decimal_cube_root.py)
#   bc       GNU bc, integer Newton's method                 (peers/cube_root.bc)
#
#   bench/compare.sh [--billion] [DIGITS...]
#       default: 1000 3000 10000 30000 100000 300000 1000000 3000000 10000000
#       the long sizes: bench/compare.sh 10000000 30000000 100000000
#
# Builds velmora-cli and the GMP and MPFR peers (Release) in its own build
# directory, checks every program's digits against GMP's at each size, and
# only then takes the median wall time of each program with hyperfine. Each
# time is a whole process, start-up included; the checking run also gives
# each program's peak memory (maximum resident set), shown beside its bytes
# per root digit. From ONE_CORE_FROM digits up, every program runs a second
# time pinned to one core (taskset -c 0), checked and timed the same way:
# velmora-cli uses two threads otherwise, the peers one. A program whose
# checking run exceeds TIME_LIMIT is shown as "> TIME_LIMIT s" and not run at
# larger sizes. A program that fails, or prints other digits than GMP's,
# stops the run with a message that names it; its output is kept. The GMP
# program past the time limit ends the measuring there (its digits check the
# others): the tables show the sizes before it. Each table names the
# processor, its vector width and the cores used.
# PARI/GP and qalc print the root's digits without the comma; their digits are
# compared with the comma taken out of GMP's.
#
# After the tables: each peer's time over velmora's and the best peer's, on
# two cores and on one; the targets; and velmora_bench timing a continuation
# from 1,000,000 to 2,000,000 digits in process beside a fresh run to
# 2,000,000.
#
# --billion adds the billion-digit run, which takes minutes (given without
# sizes, it is the only run): `velmora-cli -p 1000000000 2 > root.txt`, timed
# with its peak memory, its first and last 50 digits, its first hundredth
# checked against the GMP program's; then the GMP program and the MPFR
# program once each at the same size, when the memory available holds their
# peak (their peak at a hundredth of the size, scaled up, and a quarter
# more), their files compared with velmora's.
#
# Environment:
#   VELMORA_BENCH_BUILD  build directory (default: <source>/build-bench)
#   TIME_LIMIT           seconds one run may take (default: 120)
#   ONE_CORE_FROM        smallest size also run on one core (default: 1000000)
#   BILLION_DIGITS       size of the --billion run (default: 1000000000)
#   BILLION_TIME_LIMIT   seconds one program may take there (default: 3600)
#   MEM_AVAILABLE_KB     memory the --billion peers are planned against
#                        (default: MemAvailable of /proc/meminfo, read before each)
#   PYTHON               the Python interpreter (default: python3)
#   JOBS                 parallel build jobs (default: 2)
#   PEERS                the programs to run, GMP first (default: gmp velmora
#                        mpfr gp qalc python bc); the long sizes leave out
#                        qalc, python and bc, which take minutes there
# Runs per median follow the checking run's time t: 10 below 0.5 s, 5 below
# 5 s, 3 above (RUNS_FAST, RUNS_MID, RUNS_SLOW). The table shows each count.
set -euo pipefail

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$bench_dir")
build_dir=${VELMORA_BENCH_BUILD:-$source_dir/build-bench}
time_limit=${TIME_LIMIT:-120}
one_core_from=${ONE_CORE_FROM:-1000000}
billion_digits=${BILLION_DIGITS:-1000000000}
billion_limit=${BILLION_TIME_LIMIT:-3600}
jobs=${JOBS:-2}
runs_fast=${RUNS_FAST:-10}
runs_mid=${RUNS_MID:-5}
runs_slow=${RUNS_SLOW:-3}
billion=0
sizes=()
for arg in "$@"; do
  case $arg in
    --billion)    billion=1 ;;
    '' | *[!0-9]*) echo "usage: bench/compare.sh [--billion] [DIGITS...]" >&2; exit 2 ;;
    *)            sizes+=("$arg") ;;
  esac
done
((${#sizes[@]} > 0 || billion)) || sizes=(1000 3000 10000 30000 100000 300000 1000000 3000000 10000000)
# shellcheck disable=SC2206
peers=(${PEERS:-gmp velmora mpfr gp qalc python bc})  # GMP first: its digits are the reference
[[ ${peers[0]} == gmp && " ${peers[*]} " == *" velmora "* ]] ||
  { echo "compare.sh: PEERS must start with gmp and take in velmora" >&2; exit 1; }
columns=(velmora gmp mpfr gp qalc python bc)
declare -A name=([velmora]=velmora [gmp]=GMP [mpfr]=MPFR [gp]=PARI/GP [qalc]=qalc [python]=python [bc]=bc)

for tool in cmake hyperfine bc gp qalc timeout taskset /usr/bin/time; do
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
echo "Building velmora-cli, gmp-cube-root, mpfr-cube-root and velmora_bench in $build_dir ..." >&2
cmake "${configure[@]}" >/dev/null
cmake --build "$build_dir" -j "$jobs" --target velmora-cli gmp-cube-root mpfr-cube-root velmora_bench >/dev/null

velmora=$build_dir/cli/velmora-cli
[[ -x $velmora ]] || velmora=$(find "$build_dir" -type f -name velmora-cli -perm -u+x | head -n 1)
[[ -n $velmora && -x $velmora ]] || { echo "compare.sh: velmora-cli was not built" >&2; exit 1; }
gmp=$build_dir/bench/gmp-cube-root
mpfr=$build_dir/bench/mpfr-cube-root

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
    mpfr)    cmd=("$mpfr" "$n" 2) ;;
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

die() { echo "compare.sh: $*" >&2; exit 1; }
# The processor every table was measured on: its name with its family and
# model numbers (the name alone may say no more than "AMD EPYC"; family 26 is
# Zen 5, family 6 Intel's), the widest vector extension it offers, the one the
# transform's kernels then take, and the cores this run may use.
machine() {
  local model family number flags width cores
  model=$(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
  family=$(grep -m1 '^cpu family' /proc/cpuinfo | cut -d: -f2 | tr -d ' ')
  number=$(grep -m1 '^model[[:space:]]*:' /proc/cpuinfo | cut -d: -f2 | tr -d ' ')
  flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
  if [[ $flags == *' avx512f '* && $flags == *' avx512dq '* && $flags == *' avx512vl '* && $flags == *' avx512bw '* ]]; then
    width="AVX-512 (512-bit vectors)"
  elif [[ $flags == *' avx2 '* && $flags == *' fma '* ]]; then
    width="AVX2 (256-bit vectors)"
  else
    width="no AVX2 (the plain kernels)"
  fi
  cores="$(nproc) cores"
  (($(nproc) == $(nproc --all))) || cores+=" of $(nproc --all)"
  echo "${model:-unknown processor} (family ${family:-?}, model ${number:-?}), $width, $cores"
}
now() { date +%s.%N; }
group() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }  # 100000 -> 100,000
# Seconds as a short text: "52.3 ms", "1.23 s".
show_time() {
  awk -v t="$1" 'BEGIN { if (t < 1) printf "%.1f ms", t * 1000; else if (t < 100) printf "%.2f s", t; else printf "%.0f s", t }'
}
# A peak of $1 kB in decimal units ("98.9 MB"), and per root digit of a root
# of 2 with $2 digits after the comma, $2 + 1 in all ("9.9").
show_bytes() { awk -v k="$1" 'BEGIN { b = k * 1024; if (b < 1e9) printf "%.1f MB", b / 1e6; else printf "%.2f GB", b / 1e9 }'; }
per_digit() { awk -v k="$1" -v d="$(($2 + 1))" 'BEGIN { b = k * 1024 / d; printf (b < 100 ? "%.1f" : "%.0f"), b }'; }
show_memory() { printf '%s (%s)' "$(show_bytes "$1")" "$(per_digit "$1" "$2")"; }
# What /usr/bin/time said besides the figures, and the first lines of standard
# error, for a run that failed: $1 the time file, $2 the error file.
why() { { grep -v '^[0-9. ]*$' "$1" || true; head -c 300 "$2"; } | tr '\n' ' '; }

declare -A median runs status peak
# status: ok, or slow (over the time limit); a failure or wrong digits stop the run
declare -A gave_up  # peers past the time limit at a smaller size, on two cores or on one
reference_over=     # the size at which the GMP program went past the time limit, if it did

# --- measure -----------------------------------------------------------------
# Checks peer $1 at $2 digits against the GMP program's digits, then times it;
# with $3 = 1core, pinned to the first core. Its results go under the key
# peer/digits or peer/digits/1core.
measure() {
  local peer=$1 n=$2 cores=${3:-}
  local key=$peer/$n${cores:+/$cores} tag=$peer${cores:+-$cores}
  local where pin=() start elapsed rc expected r w
  where="$(group "$n") digits${cores:+ on one core}"
  [[ -z $cores ]] || pin=(taskset -c 0)
  if [[ -n ${gave_up[$tag]:-} ]]; then status[$key]=slow; return; fi
  command_of "$peer" "$n"
  echo "  $n digits${cores:+, one core}: $peer ..." >&2
  # The checking run: its output must be GMP's, byte for byte.
  start=$(now)
  set +e
  /usr/bin/time -f '%M' -o "$dir/$tag.peak" \
    timeout "$time_limit" "${pin[@]}" "${cmd[@]}" >"$dir/$tag.txt" 2>"$dir/$tag.err" </dev/null
  rc=$?
  set -e
  elapsed=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
  if ((rc == 124)); then
    # Without the GMP program's digits nothing at this size can be checked:
    # the run ends here, and what it measured at the smaller sizes is shown.
    if [[ $tag == gmp ]]; then
      echo "compare.sh: the GMP program took more than TIME_LIMIT=$time_limit s at $where;" \
        "reporting the sizes measured before it" >&2
      reference_over=$n
    fi
    status[$key]=slow; gave_up[$tag]=1; return
  elif ((rc != 0)); then
    die "${name[$peer]} failed at $where (exit code $rc): $(why "$dir/$tag.peak" "$dir/$tag.err")
  the command: ${pin[*]}${pin[*]:+ }${cmd[*]}
  its output: $dir/$tag.txt"
  fi
  if [[ $tag == gmp ]]; then
    tr -d , <"$dir/gmp.txt" >"$dir/gmp-bare.txt"
  else
    expected=$dir/gmp.txt
    if bare_digits "$peer"; then expected=$dir/gmp-bare.txt; fi
    cmp -s "$expected" "$dir/$tag.txt" ||
      die "${name[$peer]} printed other digits than the GMP program at $where: $(cmp "$expected" "$dir/$tag.txt" 2>&1 | head -n 1)
  the command: ${pin[*]}${pin[*]:+ }${cmd[*]}
  both outputs are kept in $dir"
    rm -f "$dir/$tag.txt"  # checked; the long ones are hundreds of megabytes
  fi
  peak[$key]=$(tail -n 1 "$dir/$tag.peak")
  status[$key]=ok
  # Short runs get one unmeasured run first, for hyperfine's own start-up.
  if awk -v t="$elapsed" 'BEGIN { exit !(t < 0.5) }'; then r=$runs_fast w=1
  elif awk -v t="$elapsed" 'BEGIN { exit !(t < 5) }'; then r=$runs_mid w=0
  else r=$runs_slow w=0; fi
  runs[$key]=$r
  hyperfine --shell=none --style none --warmup "$w" --runs "$r" \
      --export-json "$dir/$tag.json" --command-name "$tag" -- "$(printf '%q ' "${pin[@]}" "${cmd[@]}")" \
      >/dev/null 2>"$dir/$tag.hyperfine.log" ||
    die "a timed run of ${name[$peer]} failed at $where, see $dir/$tag.hyperfine.log"
  median[$key]=$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$dir/$tag.json")
}

# --- report ------------------------------------------------------------------
cell() {  # the table cell of the run under key $1
  case ${status[$1]:-} in
    ok)   printf '%s (%s)' "$(show_time "${median[$1]}")" "${runs[$1]}" ;;
    slow) printf '> %s s' "$time_limit" ;;
    *)    printf -- '-' ;;
  esac
}
ratio() {  # the time under key $2 over the time under key $1; empty when unknown
  [[ ${status[$1]:-} == ok ]] || return 0
  case ${status[$2]:-} in
    ok)   awk -v b="${median[$2]}" -v a="${median[$1]}" 'BEGIN { printf "%.2f", b / a }' ;;
    slow) awk -v b="$time_limit" -v a="${median[$1]}" 'BEGIN { printf "> %.0f", b / a }' ;;
  esac
}
best() {  # the fastest peer at $1 digits, on two cores ($2 empty) or on one ($2 = /1core)
  local peer fastest=
  for peer in "${peers[@]}"; do
    [[ $peer != velmora && ${status[$peer/$1$2]:-} == ok ]] || continue
    if [[ -z $fastest ]] ||
       awk -v a="${median[$peer/$1$2]}" -v b="${median[$fastest/$1$2]}" 'BEGIN { exit !(a < b) }'; then
      fastest=$peer
    fi
  done
  echo "$fastest"
}
best_cell() {  # the best peer's time over velmora's at $1 digits, and its name: "1.35 PARI/GP"
  local fastest r
  fastest=$(best "$1" "$2")
  [[ -n $fastest ]] || return 0
  r=$(ratio "velmora/$1$2" "$fastest/$1$2")
  [[ -z $r ]] || printf '%s %s' "$r" "${name[$fastest]}"
}
row() {  # a table row: the size $2, then cells $3... of width $1
  local width=$1
  printf '| %10s |' "$2"
  shift 2
  printf " %-${width}s |" "$@"
  echo
}
rule() {  # the rule under a header of $2 cells of width $1
  local dashes i
  dashes=$(printf '%*s' $(($1 + 2)) '' | tr ' ' -)
  printf '|------------|'
  for ((i = 0; i < $2; i++)); do printf '%s|' "$dashes"; done
  echo
}
mib() { [[ -n ${peak[$1]:-} ]] && awk -v k="${peak[$1]}" 'BEGIN { printf "%.1f", k / 1024 }'; }

report() {
  local n peer heads=() cells one_core=()
  for peer in "${columns[@]}"; do heads+=("${name[$peer]}"); done
  for n in "${sizes[@]}"; do ((n < one_core_from)) || one_core+=("$n"); done
  echo
  echo "Cube root of 2, median wall time per run (runs in the median), $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "Machine: $(machine); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  if [[ -n $reference_over ]]; then
    echo "The GMP program, whose digits the others are checked against, took more than TIME_LIMIT=$time_limit s at" \
      "$(group "$reference_over") digits: the tables end at the size before, and $(group "$reference_over") digits and up were not measured."
  fi
  echo "Peers: GMP $(pkg-config --modversion gmp 2>/dev/null || echo '?'), MPFR $(pkg-config --modversion mpfr 2>/dev/null || echo '?'), PARI/GP $(echo 'print(version())' | gp -q -f 2>/dev/null | tr -d '[] ' | tr , .), $(qalc -v 2>/dev/null | head -n 1 | sed 's/^/qalc /'), $("$python" --version 2>&1), $(bc --version | head -n 1), $(hyperfine --version)"
  echo
  row 13 digits "${heads[@]}"
  rule 13 ${#columns[@]}
  for n in "${sizes[@]}"; do
    cells=()
    for peer in "${columns[@]}"; do cells+=("$(cell "$peer/$n")"); done
    row 13 "$(group "$n")" "${cells[@]}"
  done
  if ((${#one_core[@]} > 0)); then
    echo
    echo "The same programs on one core (taskset -c 0), from $(group "$one_core_from") digits up:"
    echo
    row 13 digits "${heads[@]}"
    rule 13 ${#columns[@]}
    for n in "${one_core[@]}"; do
      cells=()
      for peer in "${columns[@]}"; do cells+=("$(cell "$peer/$n/1core")"); done
      row 13 "$(group "$n")" "${cells[@]}"
    done
  fi
  echo
  echo "Each peer's time over velmora's (above 1: velmora is faster), and the best peer's on two cores and on one:"
  echo
  row 13 digits "${heads[@]:1}" "best, 2 cores" "best, 1 core"
  rule 13 $((${#columns[@]} + 1))
  for n in "${sizes[@]}"; do
    cells=()
    for peer in "${columns[@]:1}"; do cells+=("$(ratio "velmora/$n" "$peer/$n")"); done
    row 13 "$(group "$n")" "${cells[@]}" "$(best_cell "$n" '')" "$(best_cell "$n" /1core)"
  done
  echo
  echo "Peak memory (maximum resident set) on two cores, and in brackets the bytes per root digit:"
  echo
  row 16 digits "${heads[@]}"
  rule 16 ${#columns[@]}
  for n in "${sizes[@]}"; do
    cells=()
    for peer in "${columns[@]}"; do
      if [[ -n ${peak[$peer/$n]:-} ]]; then cells+=("$(show_memory "${peak[$peer/$n]}" "$n")"); else cells+=(-); fi
    done
    row 16 "$(group "$n")" "${cells[@]}"
  done
}

# --- targets -----------------------------------------------------------------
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
  local missed=() n
  if [[ " ${peers[*]} " != *" $2 "* ]]; then echo "$4: not measured (not in PEERS)"; return; fi
  for n in "${sizes[@]}"; do
    ((n >= $1)) || continue
    beats "$2" "$3" "$n" || missed+=("$(group "$n")")
  done
  if ((${#missed[@]} == 0)); then echo "$4: met"; else echo "$4: NOT met at ${missed[*]}"; fi
}
# The best peer's time over velmora's, at least $2 at each size $4...,
# on two cores ($1 empty) or on one ($1 = /1core); $3 the label. A size that
# this run did not measure counts as not met, unless it measured none of them.
check_best() {
  local cores=$1 least=$2 label=$3 n fastest r met=met seen=
  shift 3
  for n in "$@"; do
    fastest=$(best "$n" "$cores")
    r=
    [[ -z $fastest ]] || r=$(ratio "velmora/$n$cores" "$fastest/$n$cores")
    if [[ -z $r ]]; then
      seen+="${seen:+; }$(group "$n"): not measured"; met="NOT met"
    else
      seen+="${seen:+; }$(group "$n"): $r (${name[$fastest]})"
      awk -v r="$r" -v l="$least" 'BEGIN { exit !(r >= l) }' || met="NOT met"
    fi
  done
  [[ $seen == *[0-9].[0-9]* ]] || met="not measured"  # no size of it in this run
  echo "$label: $met ($seen)"
}

targets() {
  local within=() n g m
  echo
  check_from 10000 python 0 "From 10,000 digits up, faster than Python's decimal"
  check_from 10000 qalc 0 "From 10,000 digits up, faster than qalc"
  check_from 10000 bc 0 "From 10,000 digits up, faster than bc"
  check_from 100000 gp 1 "From 100,000 digits up, no slower than PARI/GP"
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
  check_best '' 2.0 "At least 2.0× faster than the best peer on two cores at 10,000,000, 30,000,000 and 100,000,000 digits" \
    10000000 30000000 100000000
  check_best /1core 1.2 "At least 1.2× faster than the best peer on one core at 10,000,000 and 100,000,000 digits" \
    10000000 100000000
  if has 1000000 && has 10000000; then
    g=$(awk -v a="${median[velmora/10000000]}" -v b="${median[velmora/1000000]}" 'BEGIN { print a / b }')
    printf 'Growth t(10,000,000)/t(1,000,000), whole processes: %.1f (at most 15) — %s\n' "$g" "$(verdict "$g <= 15")"
  fi
  if [[ -n ${peak[velmora/10000000]:-} && -n ${peak[gmp/10000000]:-} ]]; then
    m=$(awk -v v="${peak[velmora/10000000]}" -v g="${peak[gmp/10000000]}" 'BEGIN { print v / g }')
    printf 'Peak memory at 10,000,000 digits over the GMP program'"'"'s: %.2f (at most 2) — %s\n' "$m" "$(verdict "$m <= 2")"
  fi
}

# A continuation from 1,000,000 to 2,000,000 digits beside a fresh run to
# 2,000,000, in process: each continuation starts from a state just made, so
# that it pays for the remainder it reads as the window's would.
continuation() {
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
}

# --- the billion-digit run -----------------------------------------------------
# Runs $2... once, its output into the file $1, within BILLION_TIME_LIMIT;
# sets wall (seconds) and kb (peak). Returns 1 past the time limit; a failure
# stops the script.
run_once() {
  local out=$1 rc
  shift
  set +e
  /usr/bin/time -f '%e %M' -o "$out.time" timeout "$billion_limit" "$@" >"$out" 2>"$out.err" </dev/null
  rc=$?
  set -e
  ((rc != 124)) || return 1
  ((rc == 0)) || die "$* failed (exit code $rc): $(why "$out.time" "$out.err")"
  read -r wall kb < <(tail -n 1 "$out.time")
}
memory_available() {  # kB
  if [[ -n ${MEM_AVAILABLE_KB:-} ]]; then echo "$MEM_AVAILABLE_KB"
  else awk '/^MemAvailable:/ { print $2 }' /proc/meminfo; fi
}
show_wall() { awk -v t="$1" 'BEGIN { if (t < 100) printf "%.2f s", t; else printf "%.0f s (%d min %02d s)", t, t / 60, t % 60 }'; }

billion_run() {
  local n=$billion_digits dir=$work/billion-$billion_digits probe peer program estimate available k
  local root=$dir/root.txt wall kb first last disk byte lines=() agreeing=() differing=()
  probe=$((n / 100 > 0 ? n / 100 : 1))
  mkdir -p "$dir"
  rm -f "$dir"/*.txt
  # velmora's file and one peer's at a time: "1," and the digits and a newline each.
  disk=$(df -Pk "$dir" | awk 'NR == 2 { print $4 }')
  ((disk > 2 * (n + 3) / 1024 + 1024)) ||
    die "$dir has $((disk / 1024)) MB free; the run to $(group "$n") digits writes two files of $(((n + 3) / 1000000)) MB"
  echo "  velmora-cli -p $n 2 > $root ..." >&2
  run_once "$root" "$velmora" -p "$n" 2 || die "velmora-cli took more than BILLION_TIME_LIMIT=$billion_limit s at $(group "$n") digits"
  [[ $(stat -c %s "$root") == $((n + 3)) ]] ||
    die "velmora-cli's result $root has $(stat -c %s "$root") bytes, not the $((n + 3)) of \"1,\", $(group "$n") digits and a newline"
  lines+=("$(printf '| %-11s | %-20s | %-9s | %-6s | %-36s |' velmora-cli "$(show_wall "$wall")" "$(show_bytes "$kb")" \
    "$(per_digit "$kb" "$n")" "its own check passed (exit status 0)")")
  local velmora_kb=$kb

  # The peers at a hundredth of the size: velmora's first digits checked
  # against them, and their peak memory to plan the full size by.
  declare -A probe_kb
  for peer in gmp mpfr; do
    command_of "$peer" "$probe"
    echo "  ${name[$peer]} at $probe digits ..." >&2
    run_once "$dir/$peer-probe.txt" "${cmd[@]}" ||
      die "the ${name[$peer]} program took more than BILLION_TIME_LIMIT=$billion_limit s at $(group "$probe") digits"
    probe_kb[$peer]=$kb
  done
  cmp -s "$dir/gmp-probe.txt" "$dir/mpfr-probe.txt" ||
    die "MPFR printed other digits than the GMP program at $(group "$probe") digits: $(cmp "$dir/gmp-probe.txt" "$dir/mpfr-probe.txt" 2>&1 | head -n 1); both are kept in $dir"
  cmp -s -n $((probe + 2)) "$dir/gmp-probe.txt" "$root" ||
    die "velmora-cli's first $(group "$probe") digits differ from the GMP program's: $(cmp -n $((probe + 2)) "$dir/gmp-probe.txt" "$root" 2>&1 | head -n 1); both are kept in $dir"
  rm -f "$dir"/*-probe.txt

  for peer in gmp mpfr; do
    program="the ${name[$peer]} program"
    estimate=$(awk -v k="${probe_kb[$peer]}" -v n="$n" -v p="$probe" 'BEGIN { printf "%.0f", k * (n + 1) / (p + 1) * 1.25 }')
    available=$(memory_available)
    if ((estimate > available)); then
      lines+=("$(printf '| %-11s | not run: it would need about %s (its peak at %s digits, scaled up, and a quarter more), %s are available |' \
        "${name[$peer]}" "$(show_bytes "$estimate")" "$(group "$probe")" "$(show_bytes "$available")")")
      continue
    fi
    command_of "$peer" "$n"
    echo "  $program at $n digits ..." >&2
    if ! run_once "$dir/$peer.txt" "${cmd[@]}"; then
      lines+=("$(printf '| %-11s | > %-18s | %-9s | %-6s | %s |' "${name[$peer]}" "$billion_limit s" - - "over BILLION_TIME_LIMIT")")
      rm -f "$dir/$peer.txt"
      continue
    fi
    # A peer that disagrees is reported, not trusted over the others: its
    # file is kept beside velmora's for a look.
    if ! cmp -s "$root" "$dir/$peer.txt"; then
      byte=$(cmp "$root" "$dir/$peer.txt" 2>&1 | awk '/differ/ { sub(",", "", $5); print $5; exit }')
      differing+=("${name[$peer]}")
      lines+=("$(printf '| %-11s | %-20s | %-9s | %-6s | %-36s |' "${name[$peer]}" "$(show_wall "$wall")" "$(show_bytes "$kb")" \
        "$(per_digit "$kb" "$n")" "OTHER digits from byte ${byte:-?}: $(head -c 14 "$dir/$peer.txt")…")")
      continue
    fi
    rm -f "$dir/$peer.txt"
    agreeing+=("${name[$peer]}")
    lines+=("$(printf '| %-11s | %-20s | %-9s | %-6s | %-36s |' "${name[$peer]}" "$(show_wall "$wall")" "$(show_bytes "$kb")" \
      "$(per_digit "$kb" "$n")" "equal to velmora's")")
  done

  k=$((n < 50 ? n : 50))
  first=$(head -c $((k + 2)) "$root" | tail -c "$k")
  last=$(tail -c $((k + 1)) "$root" | head -c "$k")
  echo
  echo "The cube root of 2 to $(group "$n") digits (--billion), each program once, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "Machine: $(machine), $(awk '/^MemTotal:/ { printf "%.1f GB", $2 * 1024 / 1e9 }' /proc/meminfo) of memory; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  printf '| %-11s | %-20s | %-9s | %-6s | %-36s |\n' program "wall time" peak "B/dig." digits
  echo "|-------------|----------------------|-----------|--------|--------------------------------------|"
  printf '%s\n' "${lines[@]}"
  echo
  echo "First $k digits after the comma: $first"
  echo "Last $k digits:                  $last"
  echo "The first $(group "$probe") digits equal the GMP program's at that size; velmora's digits are in $root"
  printf 'Peak memory at most 6.6 bytes per root digit: %s bytes — %s\n' "$(per_digit "$velmora_kb" "$n")" \
    "$(verdict "$velmora_kb * 1024 <= 6.6 * ($n + 1)")"
  if ((${#differing[@]} > 0)); then
    echo "Printed other digits than velmora-cli: ${differing[*]} (kept in $dir); equal to velmora-cli's: ${agreeing[*]:-none}"
    ((${#agreeing[@]} > 0)) || die "no peer that ran at $(group "$n") digits agrees with velmora-cli"
  fi
}

# --- run -----------------------------------------------------------------------
if ((${#sizes[@]} > 0)); then
  measured=()
  for n in "${sizes[@]}"; do
    dir=$work/$n
    mkdir -p "$dir"
    for peer in "${peers[@]}"; do
      measure "$peer" "$n"
      [[ -z $reference_over ]] || break 2
      ((n >= one_core_from)) || continue
      # Over the time limit on two cores, it would be over it on one.
      if [[ ${status[$peer/$n]} == slow ]]; then status[$peer/$n/1core]=slow; else measure "$peer" "$n" 1core; fi
    done
    measured+=("$n")
  done
  sizes=("${measured[@]}")
  report
  targets
  continuation
fi
if ((billion)); then billion_run; fi
