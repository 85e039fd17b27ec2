#!/usr/bin/env bash
# Measures what the title screen costs standing still: kilnary on a fresh save area at its own
# pacing under Xvfb at 1920x1080, the process's CPU read from /proc over a span after start-up,
# in cores, with its threads' shares by name (the rasteriser's workers, Mesa's GL thread, the
# game's main thread) and the machine's load average beside it.
# Usage: scripts/title_cpu.sh [kilnary ...]   (default: build/release/game/kilnary)
# Env: CORES (taskset list, default 2-9), ROUNDS (default 1: each binary once, taken in turn),
#      WARM (seconds of start-up left out, default 14), SPAN (seconds measured, default 20),
#      GAME (data file, default the data.win beside the first binary, else the release build's),
#      SETTINGS (environment settings each binary is also taken under, in turn, separated by ';',
#      each a list of VAR=value words, an empty one standing for the environment as it is: e.g.
#      SETTINGS='; mesa_glthread=false; LP_NUM_THREADS=4' takes each binary three ways a round).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bins=("$@")
[ "${1:-}" != "--inside" ] || bins=("$2")
[ ${#bins[@]} -gt 0 ] || bins=("$root/build/release/game/kilnary")
cores="${CORES:-2-9}"
rounds="${ROUNDS:-1}"
warm="${WARM:-14}"
span="${SPAN:-20}"
game="${GAME:-$(dirname "${bins[0]}")/data.win}"
[ -n "${GAME:-}" ] || [ -f "$game" ] || game="$root/build/release/game/data.win"
[ -f "$game" ] || { echo "title_cpu: no data file at $game" >&2; exit 1; }

# Runs inside the X server: starts the game, waits out start-up, reads every thread's CPU ticks
# at both ends of the span and prints one line per thread group, then ends the game it started.
measure() {
  local bin="$1" save
  save="$(mktemp -d)"
  XDG_DATA_HOME="$save" "$bin" -game "$game" >"$save/out.txt" 2>&1 &
  local pid=$!
  sleep "$warm"
  snapshot() {
    local f
    for f in /proc/"$pid"/task/*/stat; do
      # The name sits in parentheses and may hold spaces; utime and stime are fields 14 and 15.
      sed -E 's/^[0-9]+ \((.*)\) (.*)$/\1|\2/' "$f" 2>/dev/null |
        awk -F'|' '{ split($2, a, " "); n = $1; sub(/[-:]?[0-9]+$/, "", n); print n, a[12] + a[13] }'
    done
  }
  local before after t0 t1
  t0=$(date +%s.%N)
  before="$(snapshot)"
  sleep "$span"
  after="$(snapshot)"
  t1=$(date +%s.%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local hz
  hz=$(getconf CLK_TCK)
  awk -v hz="$hz" -v t0="$t0" -v t1="$t1" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
    FNR == 1 { file++ }
    file == 1 { b[$1] += $2; next }
    { a[$1] += $2; names[$1] = 1 }
    END {
      secs = t1 - t0; total = 0
      for (n in names) { d[n] = (a[n] - b[n]) / hz / secs; total += d[n] }
      line = sprintf("cores %.3f  load %s ", total, load)
      for (n in names) if (d[n] >= 0.005) line = line sprintf(" %s %.3f", n, d[n])
      print line
    }' <(echo "$before") <(echo "$after")
  rm -rf "$save"
}
# xvfb-run's shell drops exported functions, so the script runs itself inside the server.
if [ "${1:-}" = "--inside" ]; then
  measure "$2"
  exit 0
fi

settings=("")
if [ -n "${SETTINGS:-}" ]; then
  IFS=';' read -r -a settings <<<"$SETTINGS"
  # read drops an empty last field: "a;" stands for a and the environment as it is.
  [ "${SETTINGS: -1}" != ";" ] || settings+=("")
fi
for ((r = 1; r <= rounds; ++r)); do
  for bin in "${bins[@]}"; do
    for setting in "${settings[@]}"; do
      # The words are split on purpose: each is one VAR=value for env.
      # shellcheck disable=SC2086
      set -- $setting
      if [ $# -gt 0 ]; then printf '%s [%s]  ' "$bin" "$*"; else printf '%s  ' "$bin"; fi
      GAME="$game" env "$@" taskset -c "$cores" xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --inside "$bin"
    done
  done
done
