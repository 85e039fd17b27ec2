#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the whole engine instrumented for coverage, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and fuzzes the whole headless start-up,
# seeded with datapack-built games. Usage: scripts/fuzz.sh [SECONDS] [libFuzzer options...]
# (default 600 seconds). Findings are written to build/fuzz/findings/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" fuzz
seconds="${1:-600}"; shift || true
CC=clang CXX=clang++ TARGETS="fuzz_startup datapack" "$root/scripts/build.sh" fuzz -DKILNARY_FUZZ=ON \
  -DKILNARY_SANITIZE=address -DKILNARY_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >&2
build="$root/build/fuzz"
corpus="$build/corpus_startup"
mkdir -p "$corpus" "$build/findings"
for manifest in "$root/tests/fixtures/sweep/world.json" "$root/tests/fixtures/app/layered_room.json" \
                "$root/tests/fixtures/datafile/fixture_manifest.json" "$root/content/manifest.json"; do
  "$build/tools/datapack" build "$manifest" "$corpus/$(basename "$manifest" .json).win"
done
cd "$build/findings"
ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  "$build/tests/fuzz/fuzz_startup" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=30 \
  -print_final_stats=1 "$@" "$corpus" 2>"$build/fuzz_startup.log" || {
    echo "fuzz: a finding; see $build/fuzz_startup.log and $build/findings" >&2
    tail -40 "$build/fuzz_startup.log" >&2
    exit 1
  }
tail -12 "$build/fuzz_startup.log"
