// A pile of 1,000 cards laid on one spot of the board, as a save of overlapping cards leaves it
// (KNL_PILE_CARDS lays another number, up to the 2,000 cards a save may hold):
// the default game (kilnary's data file and code) in its board room through the scenario
// harness, on the null graphics device and the fixed clock. Each iteration is one frame of the
// board while the pile pushes itself apart, from the first frame after the pile is laid; the
// counters give that first frame (which also runs every new card's first step), the mean of the
// frames after it and the slowest of them, and which frame that was. A frame's budget at game
// speed 60 is 16.7 ms.
//
// The cards are made one by one as the game makes a card, and each such card shows the sparkle
// of a new card (puffs of smoke, a flash and a circle, for some fourteen frames). A loaded save
// lays its cards without them, so they are taken away again before the pile's first frame:
// otherwise a thousand flashes and circles and five hundred puffs would run and be drawn in the
// pile's first fourteen frames, some eight million instructions a frame that no loaded pile has.
//
// The pile is laid and run three times over, each time on a fresh board. The frames of a pass do
// the same work as the same frames of the others (the harness's clock and draws are fixed), so a
// frame slow by its own work is slow in every pass, while one slowed by the machine (another
// process's time slice, caches another process emptied) is seldom slowed in all three: the
// slowest of the frames' best times says what the pile's own work costs at its worst, the slowest
// of all frames what this run of the machine gave.
//
// The collector's step is held to its budget as in the game: the harness's clock stands still
// within a frame, so without the collector's own work clock each step would run its collection
// to the end, and the frame in which a collection of the older generations falls (some twenty
// thousand objects of the pile's making, about frame 104) would take half as long again as the
// frames around it, a cost the game spreads over many frames a tenth of a millisecond each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/card_bench_board.h"
#include "game/scripts/run/slot_file.h"
#include "engine/gfx/batcher.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using knl::Value;
namespace object = knl_asset::object;

// The frames of a pass and the passes; KNL_PILE_FRAMES and KNL_PILE_PASSES shorten a run taken
// under an instruction counter, where the later frames, flat in instructions, need only a few.
// A pass needs its first frame and at least one after it.
int env_count(const char* name, int fallback, int least)
{
    const char* text = std::getenv(name);
    const int n = text ? std::atoi(text) : 0;
    return n >= least ? n : fallback;
}
// The cards of the pile: KNL_PILE_CARDS, 1,000 when unset, and no more than a save may hold (a
// larger number is taken as that cap, as no loaded board can be larger).
const int k_pile = std::min(env_count("KNL_PILE_CARDS", 1000, 2), game::k_saved_cards_limit);
const int k_frames = env_count("KNL_PILE_FRAMES", 120, 2);
const int k_passes = env_count("KNL_PILE_PASSES", 3, 1);

// The pile's first frame and the frames after it, each kept out of line (and not a tail call) so
// that an instruction count can be taken over either alone: valgrind --tool=callgrind
// --toggle-collect='*later_frame*'.
[[gnu::noipa]] int first_frame(scenario::Scenario& s) { return s.step(1); }
[[gnu::noipa]] int later_frame(scenario::Scenario& s) { return s.step(1); }
// The later frames from k_settled on, once the pile's first pushes (longer, at first) have run:
// these are flat in instructions, and --toggle-collect='*later_frame_settled*' counts them alone.
constexpr int k_settled = 6;
[[gnu::noipa]] int later_frame_settled(scenario::Scenario& s) { return s.step(1); }

// The thread's CPU time: on a busy machine a frame's wall time also counts the time slices other
// processes took, which this leaves out.
double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A fresh board with the pile laid on it, as a save leaves it; null (the reason given to the
// benchmark) when the board did not start.
std::unique_ptr<scenario::Scenario> laid_pile(benchmark::State& state)
{
    scenario::Options options = scenario::ShippedGame(KILNARY_DEFAULT_GAME_DIR, k_knl_game);
    options.collector_work_clock = true;
    auto s = std::make_unique<scenario::Scenario>(options);
    if (!card_bench::enter_board(*s, state)) return nullptr;
    s->mouse_move(10, 10);
    for (int i = 0; i < k_pile; ++i) card_bench::make_card(*s, i % 2 ? "cForest" : "cMountain", 3600, 2800);
    // The sparkles of cards made in play, which a loaded pile does not show.
    for (const int32_t effect : {object::oCardFlash, object::oSpellCircle, object::oSmoke})
        card_bench::call(*s, "instance_destroy", {Value(effect)});
    // What making the cards left for the collector is taken up before the pile's first frame.
    card_bench::call(*s, "gc_collect");
    return s;
}

// One frame's times, wall and the thread's CPU, in seconds.
struct FrameTime {
    double wall = 0, cpu = 0;
};

void BM_CardPileFrame(benchmark::State& state)
{
    std::unique_ptr<scenario::Scenario> s;
    // Each pass's frames, in order; the first of them is the pile's first frame.
    std::vector<std::vector<FrameTime>> passes;
    int frame = k_frames;
    for (auto _ : state) {
        if (frame == k_frames) {
            state.PauseTiming();
            s.reset();
            s = laid_pile(state);
            if (!s) return;
            passes.emplace_back();
            frame = 0;
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = thread_seconds();
        const int stepped = frame == 0           ? first_frame(*s)
                            : frame < k_settled ? later_frame(*s)
                                                : later_frame_settled(*s);
        benchmark::DoNotOptimize(stepped);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        passes.back().push_back(FrameTime{seconds, thread_seconds() - cpu_start});
        state.SetIterationTime(seconds);
        ++frame;
    }
    if (passes.empty()) return;

    // The first frames: the best pass's and the worst pass's.
    double first_best = passes[0][0].wall, first_worst = 0;
    for (const auto& pass : passes) {
        first_best = std::min(first_best, pass[0].wall);
        first_worst = std::max(first_worst, pass[0].wall);
    }
    state.counters["first_frame_ms"] = first_best * 1000;
    state.counters["first_frame_worst_ms"] = first_worst * 1000;

    // The frames after the first over every pass: their mean, the slowest of them all, and the
    // slowest of each frame's best of the passes (a frame's own work at its worst).
    double later = 0, later_cpu = 0, slowest = 0, slowest_cpu = 0, slowest_best = 0, slowest_best_cpu = 0;
    double bests = 0;
    int count = 0, slowest_at = 0, slowest_best_at = 0;
    const size_t frames = passes[0].size();
    for (size_t i = 1; i < frames; ++i) {
        double best = -1, best_cpu = -1;
        for (const auto& pass : passes) {
            if (i >= pass.size()) continue;
            const FrameTime& t = pass[i];
            later += t.wall;
            later_cpu += t.cpu;
            ++count;
            if (t.wall > slowest) slowest = t.wall, slowest_at = int(i);
            slowest_cpu = std::max(slowest_cpu, t.cpu);
            best = best < 0 ? t.wall : std::min(best, t.wall);
            best_cpu = best_cpu < 0 ? t.cpu : std::min(best_cpu, t.cpu);
        }
        bests += best;
        if (best > slowest_best) slowest_best = best, slowest_best_at = int(i);
        slowest_best_cpu = std::max(slowest_best_cpu, best_cpu);
    }
    state.counters["passes"] = double(passes.size());
    state.counters["slowest_later_frame_ms"] = slowest * 1000;
    state.counters["slowest_later_frame_cpu_ms"] = slowest_cpu * 1000;
    // Which frame the slowest in wall time was, counted from the pile's first frame, 0.
    state.counters["slowest_later_frame_at"] = slowest_at;
    state.counters["slowest_best_later_frame_ms"] = slowest_best * 1000;
    state.counters["slowest_best_later_frame_cpu_ms"] = slowest_best_cpu * 1000;
    state.counters["slowest_best_later_frame_at"] = slowest_best_at;
    // The mean of the frames after the first: the steady cost of the pile, which the first frame's
    // hundreds of milliseconds would otherwise hide in the mean of all of them.
    if (count > 0) {
        state.counters["later_frame_mean_ms"] = later * 1000 / count;
        state.counters["later_frame_cpu_mean_ms"] = later_cpu * 1000 / count;
    }
    if (frames > 1) {
        // The pile's own worst frame against its own mean frame, both of the frames' best times.
        const double best_mean = bests / double(frames - 1);
        state.counters["later_frame_best_mean_ms"] = best_mean * 1000;
        state.counters["slowest_best_over_best_mean"] = slowest_best / best_mean;
    }
    state.counters["cards"] = card_bench::call(*s, "instance_number", {Value(object::oCard)}).real();
    // The batches the last frame flushed and the draws it handed the device.
    state.counters["batch_flushes"] = Batch_Stats().last_frame_draws;
    state.counters["device_draws"] = Batch_Stats().last_frame_draw_calls;
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("BM_CardPileFrame", BM_CardPileFrame)
        ->UseManualTime()
        ->Iterations(k_frames * k_passes)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
