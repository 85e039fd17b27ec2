#!/usr/bin/env bash
# Sets up a fresh Debian machine as needed, builds the game and runs it. Arguments go to kilnary.
# The build's progress (and any error) shows on stderr.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
echo "run: building kilnary in build/game" >&2
if ! TARGETS="kilnary" "$root/scripts/build.sh" game -DKILNARY_BUILD_TESTS=OFF -DKILNARY_BUILD_BENCH=OFF >&2; then
  echo "run: the build failed (see above)" >&2
  exit 1
fi
exe="$root/build/game/game/kilnary"
# The default game is data.win beside kilnary; a run that names no game needs it.
names_game=0
for arg in "$@"; do
  case "$arg" in -game|--help|-h|-version|--version) names_game=1 ;; esac
done
if [ "$names_game" = 0 ] && [ ! -f "$(dirname "$exe")/data.win" ]; then
  echo "run: there is no default game ($(dirname "$exe")/data.win is missing); give one with: scripts/run.sh -game FILE" >&2
  exit 1
fi
exec "$exe" "$@"
