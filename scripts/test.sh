#!/usr/bin/env bash
# Sets up a fresh Debian machine as needed, builds everything and runs every test.
# Env: JOBS, compile jobs at once (default one per core); TEST_JOBS, tests at once (default two
# per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# What each stage took, printed at the end whatever the outcome, with the slowest tests: the
# run has to fit a small machine, and this says where its time goes.
stages=()
stage_start=$(date +%s)
run_start=$stage_start
end_stage() {
  local now
  now=$(date +%s)
  stages+=("$(printf '%-34s %5d s' "$1" $((now - stage_start)))")
  stage_start=$now
}
report_times() {
  local code=$?
  echo
  echo "test.sh: times"
  for line in "${stages[@]}"; do echo "  $line"; done
  printf '  %-34s %5d s\n' "whole run" $(($(date +%s) - run_start))
  # ctest keeps each test's last time; the slowest ten, in seconds.
  local costs="$root/build/release/Testing/Temporary/CTestCostData.txt"
  if [ -f "$costs" ]; then
    echo "  slowest tests:"
    awk '$1 == "---" { exit } NF == 3 { printf "    %8.1f s  %s\n", $3, $1 }' "$costs" | sort -rn | sed -n 1,10p || true
  fi
  exit "$code"
}
trap report_times EXIT

"$root/scripts/setup.sh"
end_stage "set-up"
# The check build carries no debug information: it is most of the build's size on disk.
"$root/scripts/build.sh" release -DKILNARY_DEBUG_INFO=OFF
end_stage "build"
# One fuzz target built with clang, as scripts/fuzz.sh builds them: code that only GCC accepts
# is seen here rather than when someone next fuzzes.
FUZZ_BUILD_ONLY=1 FUZZ_TARGET=qoi FUZZ_BUILD_DIR="$root/build/fuzz-check" "$root/scripts/fuzz.sh"
end_stage "clang fuzz target (fuzz_qoi)"
cd "$root/build/release"
# Under a virtual X display, so the tests that open real windows run instead of skipping. The
# tests that type and click into a game's window run afterwards, alone, so no other test's load
# or window takes their keys. The server is kept from resetting itself whenever its last client
# leaves: while it resets it turns new connections away (about one in ten when tests come and
# go), and a test that has just started then finds no display.
# Twice as many tests run at once as there are cores: many of them wait much of their time on a
# game process, a peer or the display, and on two cores the run took a quarter less this way.
display_tests='^(InputOnADisplay|WindowOnADisplay|KilnaryWindow)\.'
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --output-on-failure -j "${TEST_JOBS:-$((2 * $(nproc)))}" --timeout 600 -E "$display_tests"
end_stage "tests"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --output-on-failure --timeout 600 -R "$display_tests"
end_stage "display tests, alone"
