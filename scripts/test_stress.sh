#!/usr/bin/env bash
# Runs the core tests and the data-structure tests (whose structures keep stored arrays and
# structs alive through their collector proxies) in the stress build, where the collector marks
# at every allocation point. Only those test programs are built (TARGETS overrides). Extra
# arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="${TARGETS:-tests_core tests_io}" "$root/scripts/build.sh" stress -DKILNARY_GC_STRESS=ON -DKILNARY_BUILD_BENCH=OFF
cd "$root/build/stress"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" -L '^(core|io)$' "$@"
