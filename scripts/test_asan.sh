#!/usr/bin/env bash
# Runs the tests under AddressSanitizer and UndefinedBehaviorSanitizer, with the global
# allocation operators left to the C++ runtime, and with leak detection on: a block of ours
# still allocated at exit fails the test. Mesa's OpenGL and EGL libraries keep allocations
# until the process ends; scripts/lsan.supp lists those libraries and nothing else.
# Optional ctest label filter: -L core.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" asan -DKILNARY_SANITIZE=address -DKILNARY_BUILD_BENCH=OFF
cd "$root/build/asan"
# The options reach the kilnary and datapack processes the tests start as well.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
