#!/usr/bin/env bash
# Sets up a fresh Debian machine as needed, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
cd "$root/build/release"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600
