#!/usr/bin/env bash
# Sets up a fresh Debian machine as needed, builds the game and runs it. Arguments go to kilnary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="kilnary" "$root/scripts/build.sh" game -DKILNARY_BUILD_TESTS=OFF -DKILNARY_BUILD_BENCH=OFF >/dev/null
exec "$root/build/game/game/kilnary" "$@"
