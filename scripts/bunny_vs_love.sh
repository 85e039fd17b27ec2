#!/usr/bin/env bash
# The bunnymark beside LOVE's, measured one way: bench_bunnymark and bench/love/bunnymark each
# in an 800 x 600 window on its own Xvfb server (1280x1024x24), no frame wait and no vertical
# sync on either side, the same sprite count, 20 warm-up frames and then the same number of
# measured frames. Each side reads every thread's CPU ticks (utime + stime of
# /proc/<pid>/task/<tid>/stat) itself where the measured frames begin and end, and prints them
# with the threads' names; this script sorts them into the main thread, Mesa's threads (the GL
# thread "<name>:gl0", the rasteriser's "llvmpipe-N", the other queues "<name>:<queue>") and the
# rest, and prints the main thread's CPU milliseconds a frame on each side, their ratio (ours
# over LOVE's) and Mesa's share of each process's CPU time.
#
# Both sides get the same mesa_glthread setting (GLTHREAD, default true, which the game asks
# for itself when the environment does not say): a comparison of main threads means little if
# the driver moves its work off one of them and not off the other. LOVE 11.4's context does
# take a GL thread when asked, but its GL thread stays idle: its calls run on its main thread
# either way.
#
# Usage: scripts/bunny_vs_love.sh
# Env: ROUNDS (default 3; the two sides take turns going first), SIZES (default
#      "2000 20000 50000"), FRAMES (measured frames at every size; default 300 at 2,000, 94
#      at 20,000, 60 at 50,000), GLTHREAD (true or
#      false), CORES (a taskset list for both sides, default none), BENCH (default
#      build/release/bench/bench_bunnymark, built when missing). Installs LOVE when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${ROUNDS:-3}"
sizes="${SIZES:-2000 20000 50000}"
glthread="${GLTHREAD:-true}"
bench="${BENCH:-$root/build/release/bench/bench_bunnymark}"
hz="$(getconf CLK_TCK)"

command -v love >/dev/null || "$root/scripts/setup.sh" bench
[ -x "$bench" ] || TARGETS=bench_bunnymark "$root/scripts/build.sh" release >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The measured frames at n sprites: 300 at 2,000, falling as the square root of n grows (94 at
# 20,000, 60 at 50,000), so that each side's main thread runs some tens of clock ticks or more
# while LOVE's run stays within half a minute.
frames_for() {
  if [ -n "${FRAMES:-}" ]; then echo "$FRAMES"; else
    awk -v n="$1" 'BEGIN { f = int(300 * sqrt(2000 / n)); print f < 20 ? 20 : f }'
  fi
}

# Runs one side at one size; prints its thread lines ("threads ..." then "thread tid ticks
# main|- name").
run_side() {
  local side="$1" n="$2" frames="$3"
  local pin=()
  [ -z "${CORES:-}" ] || pin=(taskset -c "$CORES")
  if [ "$side" = ours ]; then
    mesa_glthread="$glthread" "${pin[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
      "$bench" --benchmark_filter="BM_Bunnymark/$n/" --measure_s=0 --measure_frames="$frames"
  else
    mesa_glthread="$glthread" "${pin[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
      love "$root/bench/love/bunnymark" "$n" 0 "$frames"
  fi 2>>"$work/stderr.txt" | grep -E '^threads? ' || {
    echo "bunny_vs_love: $side at $n sprites printed no thread lines:" >&2
    tail -5 "$work/stderr.txt" >&2
    exit 1
  }
}

# One result line from a side's thread lines: side size round, then milliseconds a frame of the
# main thread, Mesa's GL thread, its rasteriser threads (and how many), its other threads, the
# rest, the whole process, and the frames a second.
summarise() {
  awk -v side="$1" -v round="$2" -v hz="$hz" '
    $1 == "threads" { n = $3; frames = $5; secs = $7; next }
    $1 == "thread" {
      ms = $3 * 1000 / hz
      name = $0; sub(/^thread [0-9]+ -?[0-9]+ [^ ]+ /, "", name)
      if ($4 == "main") main += ms
      else if (name ~ /:gl[0-9]+$/) gl += ms
      else if (name ~ /^llvmpipe-[0-9]+$/) { lp += ms; lpn++ }
      else if (name ~ /:/) mesa += ms
      else rest += ms
      total += ms
    }
    END {
      printf "%s %d %d %.4f %.4f %.4f %d %.4f %.4f %.4f %.2f %d\n", side, n, round, main / frames,
             gl / frames, lp / frames, lpn, mesa / frames, rest / frames, total / frames, frames / secs, frames
    }'
}

printf 'mesa_glthread=%s on both sides; %s rounds; CPU from /proc stat ticks (%s a second)\n' "$glthread" "$rounds" "$hz"
for ((r = 1; r <= rounds; ++r)); do
  printf 'round %d: %s\n' "$r" "$(uptime | sed 's/^.*load/load/')"
  for n in $sizes; do
    frames="$(frames_for "$n")"
    order=(ours love)
    [ $((r % 2)) = 1 ] || order=(love ours)
    for side in "${order[@]}"; do
      run_side "$side" "$n" "$frames" | summarise "$side" "$r" >>"$work/results.txt"
      tail -1 "$work/results.txt" | awk '{
        printf "  %-4s %6d sprites %4d frames: main %7.3f ms  gl0 %7.3f  llvmpipe x%-2d %8.3f  mesa other %6.3f  rest %6.3f  process %8.3f ms a frame  %7.2f fps\n",
               $1, $2, $12, $4, $5, $7, $6, $8, $9, $10, $11 }'
    done
  done
done

# Per size: the medians over the rounds of each side's figures and of the rounds' ratios.
echo
echo "medians over $rounds rounds (main thread CPU ms a frame; Mesa's share of the process's CPU time):"
awk '
  function median(list,   a, k, i, j, t) {
    k = split(list, a, " ")
    for (i = 2; i <= k; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  {
    key = $2; sizes[key] = 1
    main[$1, key, $3] = $4
    mains[$1, key] = mains[$1, key] " " $4
    gls[$1, key] = gls[$1, key] " " $5
    share[$1, key] = share[$1, key] " " ($10 > 0 ? ($5 + $6 + $8) / $10 * 100 : 0)
    fps[$1, key] = fps[$1, key] " " $11
    rounds[key] = rounds[key] " " $3
  }
  END {
    printf "%8s %10s %10s %8s %12s %12s %10s %10s %9s %9s\n", "sprites", "ours main", "LOVE main", "ratio",
           "ratio range", "ours gl0", "ours mesa", "LOVE mesa", "ours fps", "LOVE fps"
    for (key in sizes) order[++count] = key + 0
    for (i = 2; i <= count; ++i) for (j = i; j > 1 && order[j - 1] > order[j]; --j) { t = order[j]; order[j] = order[j - 1]; order[j - 1] = t }
    for (i = 1; i <= count; ++i) {
      key = order[i]; ratios = ""; lo = ""; hi = ""
      k = split(rounds[key], rs, " ")
      for (m = 1; m <= k; ++m) {
        r = rs[m]
        if ((("ours", key, r) in main) && (("love", key, r) in main) && main["love", key, r] > 0 && !seen[key, r]++) {
          q = main["ours", key, r] / main["love", key, r]
          ratios = ratios " " q
          if (lo == "" || q < lo) lo = q
          if (hi == "" || q > hi) hi = q
        }
      }
      printf "%8d %10.3f %10.3f %8.3f %5.3f-%-6.3f %12.3f %9.1f%% %9.1f%% %9.1f %9.1f\n", key,
             median(mains["ours", key]), median(mains["love", key]), median(ratios), lo, hi,
             median(gls["ours", key]), median(share["ours", key]), median(share["love", key]),
             median(fps["ours", key]), median(fps["love", key])
    }
  }' "$work/results.txt"
