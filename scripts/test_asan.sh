#!/usr/bin/env bash
# Runs the tests under AddressSanitizer and UndefinedBehaviorSanitizer, with the global
# allocation operators left to the C++ runtime, and with leak detection on: a block of ours
# still allocated at exit fails the test. Mesa's OpenGL and EGL libraries keep allocations
# until the process ends; scripts/lsan.supp lists those libraries and nothing else.
# Extra arguments go to ctest (a label filter: -L core; a name filter: -R '^App').
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" asan -DKILNARY_SANITIZE=address -DKILNARY_BUILD_BENCH=OFF
cd "$root/build/asan"
# The options reach the kilnary and datapack processes the tests start as well.
# The sanitizer's own record of the thread-local blocks of loaded libraries can go stale when a
# library is unloaded and its slot reused (the leak checker then reads a range of garbage and
# dies at exit, after the test passed). The engine's thread-local data lives in the program's
# own block, which the checker scans regardless, so that record is left off.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
# As the check build's tests run: on a virtual display, the tests that type and click into a
# game's window afterwards and alone (on a whole run: a filtered one runs what it names).
# Sanitized code runs a few times slower, hence the time-out. As there, the display server
# does not reset when its last client leaves (it would turn new connections away meanwhile).
display_tests='^(InputOnADisplay|WindowOnADisplay|KilnaryWindow)\.'
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 1800 -E "$display_tests" "$@"
if [ $# -eq 0 ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --output-on-failure --timeout 1800 -R "$display_tests"
fi
