#!/usr/bin/env bash
# The game-script programs of bench_knl_programs beside the same programs in Lua 5.4
# (bench/lua/programs.lua), run alternately ROUNDS times (default 5). Prints, per program,
# the median CPU milliseconds of one run on each side with the spread (lowest-highest), and
# how many times faster Kilnary is (Lua's median over ours): first the runner's figures (the
# program run once a frame in a running game, BM_Runner<Program>), then the figures of the
# same programs run back to back in process (BM_<Program>). The last line of each table is the
# geometric mean of its ratios. Installs lua5.4 (scripts/setup.sh bench) when it is missing; builds the benchmark
# when it is not built. SCALE (default 1) shrinks every program's n on both sides; BENCH
# names another benchmark binary and BENCH_ARGS adds arguments (e.g. --benchmark_filter=).
# CPU=N runs both sides on that one CPU (taskset): on a virtual machine the same program can take
# half again as long on one CPU as on another, so only ratios taken on the same CPU compare.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${ROUNDS:-5}"
scale="${SCALE:-1}"
bench="${BENCH:-$root/build/release/bench/bench_knl_programs}"

if ! command -v lua5.4 >/dev/null; then
  "$root/scripts/setup.sh" bench
fi
if [ ! -x "$bench" ]; then
  TARGETS=bench_knl_programs "$root/scripts/build.sh" release >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pin=()
if [ -n "${CPU:-}" ]; then pin=(taskset -c "$CPU"); fi
for ((r = 1; r <= rounds; ++r)); do
  "${pin[@]}" "$bench" --n_scale="$scale" ${BENCH_ARGS:-} --benchmark_out="$work/knl.csv" --benchmark_out_format=csv >/dev/null 2>&1
  # name,iterations,real_time,cpu_time,time_unit,...: keep the program name and CPU ms, the
  # runner's figures apart (BM_RunnerFillSum is the runner's BM_FillSum).
  awk -F, '/^"BM_Runner/ { gsub(/"/, "", $1); split($1, p, "/"); sub(/^BM_Runner/, "BM_", p[1]); print p[1], $4 }' \
    "$work/knl.csv" >>"$work/runner.txt"
  awk -F, '/^"BM_/ && !/^"BM_Runner/ { gsub(/"/, "", $1); split($1, p, "/"); print p[1], $4 }' \
    "$work/knl.csv" >>"$work/knl.txt"
  "${pin[@]}" lua5.4 "$root/bench/lua/programs.lua" "$scale" >>"$work/lua.txt"
done

median_and_spread() {  # program file -> "median lowest highest"
  awk -v p="$1" '$1 == p { print $2 }' "$2" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "- - -"; exit }
          m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'
}

# One table: kilnary's figures from file $1 under the title $2 beside Lua's.
table() {
  printf '%s\n%-16s %22s %22s %9s\n' "$2" program "kilnary ms (spread)" "lua ms (spread)" "faster"
  local log_sum=0 count=0 km klo khi lm llo lhi line
  for program in $(awk '{ print $1 }' "$work/lua.txt" | awk '!seen[$0]++'); do
    read -r km klo khi <<<"$(median_and_spread "$program" "$1")"
    read -r lm llo lhi <<<"$(median_and_spread "$program" "$work/lua.txt")"
    if [ "$km" = "-" ]; then
      printf '%-16s %22s %22s %9s\n' "$program" "missing" "$lm" "-"
      continue
    fi
    line="$(awk -v km="$km" -v klo="$klo" -v khi="$khi" -v lm="$lm" -v llo="$llo" -v lhi="$lhi" -v p="$program" \
      'BEGIN { printf "%-16s %9.3f (%.3f-%.3f) %9.3f (%.3f-%.3f) %8.2fx\n", p, km, klo, khi, lm, llo, lhi, lm / km }')"
    echo "$line"
    log_sum="$(awk -v s="$log_sum" -v km="$km" -v lm="$lm" 'BEGIN { print s + log(lm / km) }')"
    count=$((count + 1))
  done
  awk -v s="$log_sum" -v n="$count" -v r="$rounds" \
    'BEGIN { if (n > 0) printf "geometric mean: %.2fx faster than Lua 5.4 (%d programs, %d rounds)\n", exp(s / n), n, r }'
}

table "$work/runner.txt" "In the runner (once a frame in a running game):"
echo
table "$work/knl.txt" "In process (back to back, collected between runs):"
