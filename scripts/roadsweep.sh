#!/usr/bin/env bash
# Plays the player bot on from saved boards of the long run, in parallel, each loaded from the
# title and played to its end (victory, defeat, stuck, or the day limit), and writes a table of
# chapter, first day, outcome, day reached, frames and CPU time. A chapter whose save area is not
# in the tree is taken from the history, where all ninety-three were kept before they left it.
# A folder holding a save area (the bot's own, kept by botsweep.sh's SAVE_DAYS) is played on the
# same way, named in the table by its path.
# Usage: scripts/roadsweep.sh CHAPTER|FOLDER...   (e.g. scripts/roadsweep.sh 40 59 75 82 86 88 90 92)
# Env: JOBS (runs at once, default 3), DAYS (last day, default 200), OUT (output folder, default
# build/roadsweep), BUILD_DIR (default build/release), EXE (a tests_game binary to run as it is),
# SAVE_DAYS (mornings whose save area each run keeps in its output folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || { echo "usage: $0 CHAPTER..." >&2; exit 2; }
dir="${BUILD_DIR:-$root/build/release}"
out="${OUT:-$root/build/roadsweep}"
jobs="${JOBS:-3}"
exe="${EXE:-$dir/tests/tests_game}"
# The last commit that still held every chapter's save area.
history="9605e65e^"
[ -n "${EXE:-}" ] || TARGETS=tests_game BUILD_DIR="$dir" "$root/scripts/build.sh" >/dev/null
mkdir -p "$out/saves"

for c in "$@"; do
  [ -d "$c/Kilnary" ] && continue
  [ -d "$root/tests/game/victory_run/chapter$c" ] || [ -d "$out/saves/tests/game/victory_run/chapter$c" ] ||
    git -C "$root" archive "$history" "tests/game/victory_run/chapter$c" | tar -x -C "$out/saves" ||
    { echo "no save area for chapter $c" >&2; exit 1; }
done

run_one() {
  local c="$1" runs="$out/chapter$1" save="$root/tests/game/victory_run/chapter$1"
  [ -d "$save" ] || save="$out/saves/tests/game/victory_run/chapter$c"
  # A save area of the bot's own: its output goes beside the others, named by its path.
  if [ -d "$c/Kilnary" ]; then save="$(cd "$c" && pwd)"; runs="$out/$(echo "$c" | tr -c 'A-Za-z0-9_\n' '_')"; fi
  mkdir -p "$runs"
  env KILNARY_BOT_SAVE="$save" KILNARY_BOT_DAYS="${DAYS:-200}" KILNARY_BOT_OUT="$runs" KILNARY_BOT_SAVE_DAYS="${SAVE_DAYS:-}" KILNARY_SOURCE_DIR="$root" \
    "$exe" --gtest_filter=BotRoad.FromSave >"$runs/log.txt" 2>&1 || true
  local line
  line=$(grep '^road:' "$runs/log.txt" || echo "road: save $save day0 ? outcome crashed day 0 frames 0 cpu 0")
  echo "chapter $c $line"
}
export -f run_one
export out exe root DAYS SAVE_DAYS

printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'run_one {}' >"$out/lines.txt"

{
  printf '| chapter | first day | outcome | day | frames | CPU s |\n|---|---|---|---|---|---|\n'
  sort -t' ' -k2,2n "$out/lines.txt" | awk '{
    split("", v); for (i = 1; i <= NF; ++i) if (!($i in v)) v[$i] = $(i + 1)
    printf "| %s | %s | %s | %s | %s | %s |\n", v["chapter"], v["day0"], v["outcome"], v["day"], v["frames"], v["cpu"]
  }'
} >"$out/table.md"
cat "$out/table.md"
