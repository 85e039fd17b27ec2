#!/usr/bin/env bash
# Weighs ways of drawing the board against each other on a shared machine: bench_card_screen run
# under Xvfb at 1920x1080 on a few cores, each way once a round and the rounds in turn, so that
# the machine's load falls on every way alike; each run's CPU a frame, frames a second and
# fragments a pixel are printed with the load average it ran at, then each way's median and range.
# Usage: scripts/screen_cpu.sh [way ...]   (default: one way, the build's data file as it is)
# A way is NAME=[DATA][,VAR=value...]: DATA a data file to start in place of the one beside
# kilnary (empty for that one), each VAR=value set for the run, e.g.
#   scripts/screen_cpu.sh base= mips=/tmp/mips/data.win 'nearest=/tmp/mips/data.win,SOME_VAR=1'
# Env: CORES (taskset list, default 0,1), THREADS (the rasteriser's, default the cores listed),
#      ROUNDS (default 3), FILTER (benchmarks, default BM_BoardScreenFrame),
#      BENCH (default build/release/bench/bench_card_screen).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
ways=("$@")
[ ${#ways[@]} -gt 0 ] || ways=("build=")
cores="${CORES:-0,1}"
threads="${THREADS:-$(echo "$cores" | tr ',' '\n' | awk -F- '{ n += NF == 2 ? $2 - $1 + 1 : 1 } END { print n }')}"
rounds="${ROUNDS:-3}"
filter="${FILTER:-BM_BoardScreenFrame}"
bench="${BENCH:-$root/build/release/bench/bench_card_screen}"
[ -x "$bench" ] || { echo "screen_cpu: no benchmark at $bench" >&2; exit 1; }
for way in "${ways[@]}"; do
  [[ "$way" == *=* ]] || { echo "screen_cpu: a way is NAME=[DATA][,VAR=value...], not '$way'" >&2; exit 1; }
  data="${way#*=}"; data="${data%%,*}"
  [ -z "$data" ] || [ -f "$data" ] || { echo "screen_cpu: no data file at $data" >&2; exit 1; }
done

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
for ((r = 1; r <= rounds; ++r)); do
  for way in "${ways[@]}"; do
    name="${way%%=*}" rest="${way#*=}"
    data="${rest%%,*}" settings=()
    [[ "$rest" != *,* ]] || IFS=',' read -r -a settings <<<"${rest#*,}"
    load="$(cut -d' ' -f1 /proc/loadavg)"
    # The words are split on purpose: each is one VAR=value for env.
    env ${settings[@]+"${settings[@]}"} KILNARY_SCREEN_DATA="$data" LP_NUM_THREADS="$threads" \
      taskset -c "$cores" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$bench" --benchmark_filter="$filter" 2>/dev/null |
      awk -v way="$name" -v round="$r" -v load="$load" '
        /^BM_/ {
          split($1, b, "/"); cpu = fps = fpp = "?"
          for (i = 2; i <= NF; ++i) {
            split($i, kv, "=")
            if (kv[1] == "cpu_ms_per_frame") cpu = kv[2]
            else if (kv[1] == "fps") { fps = kv[2]; sub(/\/s$/, "", fps) }
            else if (kv[1] == "fragments_per_pixel") fpp = kv[2]
          }
          printf "round %d  %-12s %-22s cpu_ms %7.2f  fps %6.2f  fragments/px %.4f  load %s\n", round, way, b[1], cpu, fps, fpp, load
        }' | tee -a "$results"
  done
done

# Each way's median and range of CPU a frame and of frames a second, benchmark by benchmark.
echo "median [range] over $rounds rounds on cores $cores:"
awk '{ key = $3 " " $4; cpu[key] = cpu[key] " " $6; fps[key] = fps[key] " " $8; if (!(key in seen)) { seen[key] = 1; order[++n] = key } }
  function stat(list,   v, k, i, j, t) {
    k = split(list, v, " ")
    for (i = 2; i <= k; ++i) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return sprintf("%7.2f [%.2f-%.2f]", k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2, v[1], v[k])
  }
  END { for (i = 1; i <= n; ++i) printf "  %-36s cpu_ms %s  fps %s\n", order[i], stat(cpu[order[i]]), stat(fps[order[i]]) }' "$results"
