// A pile of 1,000 cards laid on one spot of the board, as a save of overlapping cards leaves it:
// the default game (kilnary's data file and code) in its board room through the scenario
// harness, on the null graphics device and the fixed clock. Each iteration is one frame of the
// board while the pile pushes itself apart, from the first frame after the pile is laid; the
// counters give that first frame (which also runs every new card's first step), the mean of the
// frames after it and the slowest of them, and which frame that was. A frame's budget at game
// speed 60 is 16.7 ms.
//
// The collector's step is held to its budget as in the game: the harness's clock stands still
// within a frame, so without the collector's own work clock each step would run its collection
// to the end, and the frame in which a collection of the older generations falls (some twenty
// thousand objects of the pile's making, about frame 104) would take half as long again as the
// frames around it, a cost the game spreads over many frames a tenth of a millisecond each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "bench/card_bench_board.h"
#include "engine/gfx/batcher.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using knl::Value;
namespace object = knl_asset::object;

constexpr int k_pile = 1000;
constexpr int k_frames = 120;

// The pile's first frame and the frames after it, each kept out of line (and not a tail call) so
// that an instruction count can be taken over either alone: valgrind --tool=callgrind
// --toggle-collect='*later_frame*'.
[[gnu::noipa]] int first_frame(scenario::Scenario& s) { return s.step(1); }
[[gnu::noipa]] int later_frame(scenario::Scenario& s) { return s.step(1); }

// The thread's CPU time: on a busy machine a frame's wall time also counts the time slices other
// processes took, which this leaves out.
double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_CardPileFrame(benchmark::State& state)
{
    scenario::Options options = scenario::ShippedGame(KILNARY_DEFAULT_GAME_DIR, k_knl_game);
    options.collector_work_clock = true;
    auto s = std::make_unique<scenario::Scenario>(options);
    if (!card_bench::enter_board(*s, state)) return;
    s->mouse_move(10, 10);
    for (int i = 0; i < k_pile; ++i) card_bench::make_card(*s, i % 2 ? "cForest" : "cMountain", 3600, 2800);
    // What making the cards left for the collector is taken up before the pile's first frame.
    card_bench::call(*s, "gc_collect");
    double first = -1, slowest = 0, slowest_cpu = 0, later = 0, later_cpu = 0;
    int frame = 0, slowest_at = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = thread_seconds();
        const int stepped = first < 0 ? first_frame(*s) : later_frame(*s);
        benchmark::DoNotOptimize(stepped);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu_seconds = thread_seconds() - cpu_start;
        // The pile's first frame also runs every new card's first step; the push-apart is what
        // the frames after it cost.
        if (first < 0) first = seconds;
        else {
            if (seconds > slowest) slowest = seconds, slowest_at = frame;
            slowest_cpu = std::max(slowest_cpu, cpu_seconds);
            later += seconds;
            later_cpu += cpu_seconds;
        }
        state.SetIterationTime(seconds);
        ++frame;
    }
    state.counters["first_frame_ms"] = first * 1000;
    state.counters["slowest_later_frame_ms"] = slowest * 1000;
    state.counters["slowest_later_frame_cpu_ms"] = slowest_cpu * 1000;
    // Which frame the slowest in wall time was, counted from the pile's first frame, 0.
    state.counters["slowest_later_frame_at"] = slowest_at;
    // The mean of the frames after the first: the steady cost of the pile, which the first frame's
    // hundreds of milliseconds would otherwise hide in the mean of all of them.
    if (state.iterations() > 1) {
        state.counters["later_frame_mean_ms"] = later * 1000 / double(state.iterations() - 1);
        state.counters["later_frame_cpu_mean_ms"] = later_cpu * 1000 / double(state.iterations() - 1);
    }
    state.counters["cards"] = card_bench::call(*s, "instance_number", {Value(object::oCard)}).real();
    // The batches the last frame flushed and the draws it handed the device.
    state.counters["batch_flushes"] = Batch_Stats().last_frame_draws;
    state.counters["device_draws"] = Batch_Stats().last_frame_draw_calls;
}
BENCHMARK(BM_CardPileFrame)->UseManualTime()->Iterations(k_frames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
