#!/usr/bin/env bash
# The full boundary-value sweep: every aligned word of three datapack-built games set in turn to
# 0, -1, 0x7FFFFFFF, 0x80000000 and NaN bits, each run through kilnary -headless built with
# AddressSanitizer and UndefinedBehaviorSanitizer (float-cast-overflow included). Every run
# must end with exit code 0, or exit code 1 and one line on stderr, within 512 MB resident.
# Extra arguments go to boundary_sweep (e.g. --jobs 3, --keep DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="kilnary datapack boundary_sweep" "$root/scripts/build.sh" asan -DKILNARY_SANITIZE=address \
  -DKILNARY_BUILD_BENCH=OFF >&2
build="$root/build/asan"
"$build/tests/boundary_sweep" --kilnary "$build/game/kilnary" --datapack "$build/tools/datapack" \
  --jobs "${JOBS:-3}" "$@" \
  "$root/tests/fixtures/sweep/world.json" "$root/tests/fixtures/app/layered_room.json" \
  "$root/content/manifest.json"
