#!/usr/bin/env bash
# Configures and builds into build/<name> (default build/release), or into BUILD_DIR when set.
# Usage: scripts/build.sh [name] [extra cmake options...] ; env TARGETS limits what is built,
# JOBS sets how many compile jobs run at once (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="${1:-release}"; shift || true
dir="${BUILD_DIR:-$root/build/$name}"
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
jobs="${JOBS:-$(nproc)}"
cmake --build "$dir" -j "$jobs" ${TARGETS:+--target $TARGETS}
echo "$dir"
