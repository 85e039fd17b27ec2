#!/usr/bin/env bash
# Configures and builds into build/<name> (default build/release).
# Usage: scripts/build.sh [name] [extra cmake options...] ; env TARGETS limits what is built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="${1:-release}"; shift || true
dir="$root/build/$name"
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
jobs="${JOBS:-$(nproc)}"
cmake --build "$dir" -j "$jobs" ${TARGETS:+--target $TARGETS}
echo "$dir"
