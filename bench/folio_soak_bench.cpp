// The text library's clean-up under load: the library's fixture game (headless, on the fixed
// clock) makes a model that owns a vertex buffer every frame and drops it, for 600 frames,
// with the clean-up running each frame as element draws run it. Reports frames per second and
// the vertex buffers still registered after a full collection and clean-up, beyond those at
// the start.
#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/game/folio_fixture.h"

namespace {

constexpr int k_frames = 600;

void BM_FolioSoak(benchmark::State& state)
{
    double seconds = 0, frames = 0, live = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scenario::Scenario s{folio_fixture::Options()};
        if (!s.started()) {
            state.SkipWithError(s.error().c_str());
            return;
        }
        folio_fixture::StartSoak(s);
        const int baseline = folio_fixture::LiveVertexBuffers(s);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < k_frames; ++n) folio_fixture::SoakFrame(s, n);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += k_frames;
        state.PauseTiming();
        live = folio_fixture::LiveVertexBuffers(s) - baseline;
        state.ResumeTiming();
    }
    state.counters["frames_per_second"] = seconds > 0 ? frames / seconds : 0;
    state.counters["live_vertex_buffers"] = live;
}
BENCHMARK(BM_FolioSoak)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
