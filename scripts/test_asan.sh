#!/usr/bin/env bash
# Runs the tests under AddressSanitizer and UndefinedBehaviorSanitizer, with the global
# allocation operators left to the C++ runtime. Optional ctest label filter: -L core.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" asan -DKILNARY_SANITIZE=address -DKILNARY_BUILD_BENCH=OFF
cd "$root/build/asan"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
