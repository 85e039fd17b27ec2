#!/usr/bin/env bash
# Runs the core tests, the tests of the async request list, of HTTP requests and of zip archives (producers
# and job workers on other threads), and the audio stream, sync-group and capture tests, under
# ThreadSanitizer, with the global allocation operators left to the C++ runtime. Extra
# arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="${TARGETS:-tests_core tests_io tests_audio}" "$root/scripts/build.sh" tsan -DKILNARY_SANITIZE=thread -DKILNARY_BUILD_BENCH=OFF
cd "$root/build/tsan"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" -L core "$@"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" -R '^(AsyncRequestsTest|HttpTest|ZipTest|BufferAsyncTest|OggStreamTest|OggThreadsTest|RecordingTest)\.' "$@"
