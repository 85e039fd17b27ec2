#!/usr/bin/env bash
# Draws content/art/contact-sheet.png: every sprite of the default game as its art recipes draw
# it, with its index and name. Builds datapack first (into build/release unless BUILD_DIR is set).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${BUILD_DIR:-$root/build/release}"
TARGETS=datapack BUILD_DIR="$dir" "$root/scripts/build.sh" >/dev/null
"$dir/tools/datapack" contact-sheet "$root/content/manifest.json" "$root/content/art/contact-sheet.png"
echo "$root/content/art/contact-sheet.png"
