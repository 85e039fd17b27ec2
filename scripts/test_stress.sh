#!/usr/bin/env bash
# Runs the core tests in the stress build, where the collector marks at every allocation
# point. Only the core test program is built (TARGETS overrides). Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="${TARGETS:-tests_core}" "$root/scripts/build.sh" stress -DKILNARY_GC_STRESS=ON -DKILNARY_BUILD_BENCH=OFF
cd "$root/build/stress"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" -L core "$@"
