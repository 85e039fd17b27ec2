#!/usr/bin/env bash
# Sets up a fresh Debian machine as needed, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
# The check build carries no debug information: it is most of the build's size on disk.
"$root/scripts/build.sh" release -DKILNARY_DEBUG_INFO=OFF
cd "$root/build/release"
# Under a virtual X display, so the tests that open real windows run instead of skipping. The
# tests that type and click into a game's window run afterwards, alone, so no other test's load
# or window takes their keys.
display_tests='^(InputOnADisplay|WindowOnADisplay|KilnaryWindow)\.'
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600 -E "$display_tests"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --timeout 600 -R "$display_tests"
