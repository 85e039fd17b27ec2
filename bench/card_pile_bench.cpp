// A pile of 1,000 cards laid on one spot of the board, as a save of overlapping cards leaves it:
// the default game (kilnary's data file and code) in its board room through the scenario
// harness, on the null graphics device and the fixed clock. Each iteration is one frame of the
// board while the pile pushes itself apart, from the first frame after the pile is laid; the
// counters give that first frame (which also runs every new card's first step) and the slowest
// frame after it. A frame's budget at game speed 60 is 16.7 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "bench/card_bench_board.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using knl::Value;
namespace object = knl_asset::object;

constexpr int k_pile = 1000;
constexpr int k_frames = 120;

void BM_CardPileFrame(benchmark::State& state)
{
    auto s = std::make_unique<scenario::Scenario>(scenario::ShippedGame(KILNARY_DEFAULT_GAME_DIR, k_knl_game));
    if (!card_bench::enter_board(*s, state)) return;
    s->mouse_move(10, 10);
    for (int i = 0; i < k_pile; ++i) card_bench::make_card(*s, i % 2 ? "cForest" : "cMountain", 3600, 2800);
    // What making the cards left for the collector is taken up before the pile's first frame.
    card_bench::call(*s, "gc_collect");
    double first = -1, slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int stepped = s->step(1);
        benchmark::DoNotOptimize(stepped);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The pile's first frame also runs every new card's first step; the push-apart is what
        // the frames after it cost.
        if (first < 0) first = seconds;
        else slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["first_frame_ms"] = first * 1000;
    state.counters["slowest_later_frame_ms"] = slowest * 1000;
    state.counters["cards"] = card_bench::call(*s, "instance_number", {Value(object::oCard)}).real();
}
BENCHMARK(BM_CardPileFrame)->UseManualTime()->Iterations(k_frames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
