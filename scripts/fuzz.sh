#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the whole engine instrumented for coverage, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and fuzzes one of them: by default the whole
# headless start-up, seeded with datapack-built games. Usage:
#   scripts/fuzz.sh [SECONDS] [libFuzzer options...]                  (default 600 seconds)
#   FUZZ_TARGET=NAME scripts/fuzz.sh [SECONDS] [libFuzzer options...]
# where NAME is startup or a reader target: jpeg, gif, ogg, json, ini, zip (seeded with files
# the libraries' encoders make), png, qoi, datafile, seqn, vector, rollback_state, debugger,
# net_unpack, net_ws_frames, net_ws_upgrade, net_udp_unwrap, net_ws_url.
# The build goes to build/fuzz, or to FUZZ_BUILD_DIR when set; findings are written to
# <build>/findings/<NAME>/. FUZZ_BUILD_ONLY=1 builds the target alone and stops (the test
# command does so with one small target, so a change clang cannot compile is seen at once).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" fuzz
seconds="${1:-600}"; shift || true
target="${FUZZ_TARGET:-startup}"
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
extra_targets="datapack"
case "$target" in
  jpeg|gif|json|ini|zip) extra_targets="datapack fuzz_make_reader_seeds" ;;
esac
# A finding's stack names files and lines, so a fuzzing build keeps its debug information;
# the check build leaves it out, as the test command's own build does.
debug_info=ON
if [ "${FUZZ_BUILD_ONLY:-0}" = 1 ]; then extra_targets=""; debug_info=OFF; fi
CC=clang CXX=clang++ BUILD_DIR="$build" TARGETS="fuzz_$target $extra_targets" "$root/scripts/build.sh" fuzz \
  -DKILNARY_FUZZ=ON -DKILNARY_SANITIZE=address -DKILNARY_BUILD_BENCH=OFF -DKILNARY_DEBUG_INFO=$debug_info \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >&2
if [ "${FUZZ_BUILD_ONLY:-0}" = 1 ]; then exit 0; fi
corpus="$build/corpus_$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
case "$target" in
  startup|datafile|seqn)
    for manifest in "$root/tests/fixtures/sweep/world.json" "$root/tests/fixtures/app/layered_room.json" \
                    "$root/tests/fixtures/datafile/fixture_manifest.json" "$root/content/manifest.json"; do
      "$build/tools/datapack" build "$manifest" "$corpus/$(basename "$manifest" .json).win"
    done ;;
  jpeg|gif|json|ini|zip)
    seeds="$build/reader_seeds"
    mkdir -p "$seeds"
    "$build/tests/fuzz/fuzz_make_reader_seeds" "$seeds"
    cp "$seeds/$target"/* "$corpus/" ;;
  ogg)
    "$build/tools/datapack" ogg-tone 440 0.25 22050 1 "$corpus/mono.ogg"
    "$build/tools/datapack" ogg-tone 1000 0.1 44100 2 "$corpus/stereo.ogg" ;;
esac
cd "$findings"
log="$build/fuzz_$target.log"
ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=30 \
  -print_final_stats=1 "$@" "$corpus" 2>"$log" || {
    echo "fuzz: a finding; see $log and $findings" >&2
    tail -40 "$log" >&2
    exit 1
  }
tail -12 "$log"
