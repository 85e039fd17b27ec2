#!/usr/bin/env bash
# Plays the player bot over many seeds in parallel, each from the title to its end (victory,
# defeat, stuck, or the day limit), with the board's invariants checked every day, and writes a
# table of seed, witch, outcome, day reached, frames and CPU time, with the win rate and the
# median day of victory, and a contact sheet of a few mornings of each run.
# Usage: scripts/botsweep.sh SEED...
# Env: JOBS (runs at once, default 4), DAYS (last day, default 130), OUT (output folder, default
# build/botsweep), BUILD_DIR (default build/release), TRIP_EVERY (days between save round trips,
# default 1), WITCH (1 to 4 for every seed; unset gives each witch a quarter of the seeds), EXE
# (a tests_game binary to run as it is, unbuilt: a sweep keeps one binary while the tree changes),
# SAVE_DAYS (mornings whose save area each run keeps as OUT/seedS/save_dayD, e.g. "30,40": boards
# that scripts/roadsweep.sh plays on from).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || { echo "usage: $0 SEED..." >&2; exit 2; }
dir="${BUILD_DIR:-$root/build/release}"
out="${OUT:-$root/build/botsweep}"
jobs="${JOBS:-4}"
exe="${EXE:-$dir/tests/tests_game}"
"$root/scripts/setup.sh" bot
[ -n "${EXE:-}" ] || TARGETS=tests_game BUILD_DIR="$dir" "$root/scripts/build.sh" >/dev/null
mkdir -p "$out"

run_one() {
  local seed="$1" runs="$out/seed$1"
  mkdir -p "$runs"
  env KILNARY_BOT_SEED="$seed" KILNARY_BOT_DAYS="${DAYS:-130}" KILNARY_BOT_OUT="$runs" KILNARY_BOT_SAVE_DAYS="${SAVE_DAYS:-}" \
    KILNARY_BOT_TRIP_EVERY="${TRIP_EVERY:-1}" KILNARY_BOT_WITCH="${WITCH:-0}" KILNARY_SOURCE_DIR="$root" \
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$exe" --gtest_filter=BotSweep.OneSeed \
    >"$runs/log.txt" 2>&1 || true
  grep '^bot: seed' "$runs/log.txt" || echo "bot: seed $seed witch ? outcome crashed day 0 frames 0 cpu 0"
}
export -f run_one
export out exe root DAYS SAVE_DAYS TRIP_EVERY WITCH

printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'run_one {}' >"$out/lines.txt"

# The table, in seed order.
{
  printf '| seed | witch | outcome | day | frames | CPU s |\n|---|---|---|---|---|---|\n'
  sort -t' ' -k3,3n "$out/lines.txt" | awk '{
    split("", v); for (i = 1; i <= NF; ++i) if (!($i in v)) v[$i] = $(i + 1)
    printf "| %s | %s | %s | %s | %s | %s |\n", v["seed"], v["witch"], v["outcome"], v["day"], v["frames"], v["cpu"]
  }'
  runs=$(wc -l <"$out/lines.txt")
  awk '{ split("", v); for (i = 1; i <= NF; ++i) if (!($i in v)) v[$i] = $(i + 1); if (v["outcome"] == "victory") print v["day"] }' \
    "$out/lines.txt" | sort -n | awk -v n="$runs" '{ d[++w] = $1 }
    END {
      printf "\n%d runs, %d victories (%.0f%%)", n, w, n ? 100 * w / n : 0
      if (w) printf ", median day of victory %s", (w % 2) ? d[(w + 1) / 2] : (d[w / 2] + d[w / 2 + 1]) / 2
      printf "\n"
    }'
} >"$out/table.md"
cat "$out/table.md"

# The contact sheet: each run's mornings side by side, a row per seed.
if command -v montage >/dev/null; then
  rows=()
  for s in "$@"; do
    shots=$(ls "$out/seed$s"/day*.ppm "$out/seed$s"/last.ppm 2>/dev/null | sort -V || true)
    [ -n "$shots" ] || continue
    montage -font DejaVu-Sans -label "seed $s %t" $shots -tile x1 -geometry 240x135+2+2 "$out/row$s.png" 2>/dev/null &&
      rows+=("$out/row$s.png")
  done
  if [ ${#rows[@]} -gt 0 ]; then
    montage "${rows[@]}" -tile 1x -geometry +0+4 "$out/contact_sheet.png" && echo "$out/contact_sheet.png"
  fi
fi
