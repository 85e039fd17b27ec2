#!/usr/bin/env bash
# Walks the screen tour (tests/game/screen_tour_test.cpp) at every window size a player is likely
# to have and writes each size's screenshots, its contact sheet and its list of faults under
# build/<name>/screen_tour/<W>x<H>/ (or TOUR_DIR). Open the contact_sheet.png files and look.
# Usage: scripts/screen_tour.sh [WxH ...]   (default: the six sizes below)
# Builds tests_game first (into build/release unless BUILD_DIR is set).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${BUILD_DIR:-$root/build/release}"
sizes="${*:-1280x720 1920x1080 1366x768 2560x1440 1280x1024 2560x1080}"
out="${TOUR_DIR:-$dir/screen_tour}"
TARGETS="tests_game kilnary" BUILD_DIR="$dir" "$root/scripts/build.sh" >/dev/null
mkdir -p "$out"
status=0
KILNARY_SOURCE_DIR="$root" KILNARY_TOUR_DIR="$out" KILNARY_TOUR_SIZES="$sizes" \
  KILNARY_TOUR_LONG="${KILNARY_TOUR_LONG:-1}" "$dir/tests/tests_game" --gtest_filter='ScreenTour.AtTheSizesAsked' || status=$?
for size in $sizes; do
  echo "$out/$size/contact_sheet.png ($(grep -c . "$out/$size/faults.txt" 2>/dev/null || echo 0) faults: $out/$size/faults.txt)"
done
exit $status
