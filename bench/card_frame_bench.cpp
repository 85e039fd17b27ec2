// One whole frame of the default game's board as a player sees it: kilnary's data file and code in
// the board room through the scenario harness, on the null graphics device and the fixed clock,
// with 200 cards of mixed kinds on it, those it lacks laid out in the camera's view, so that every card both steps and
// is drawn. BM_CardBoardViewFrame is the frame (every object's steps, the draw events, the card
// draw manager and the heads-up display); the goal is 4 ms of CPU a frame on one core.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/card_bench_board.h"
#include "engine/gfx/batcher.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using card_bench::call;
using knl::Value;
namespace object = knl_asset::object;

// Kinds a settled village shows: resources that stack, lands and a familiar. None of them makes
// cards of its own, so the board holds 200 cards in every measured frame.
const char* const k_keys[] = {"cCrystal", "cForest", "cBone", "cMoondrop", "cReagents", "cPotion",
                              "cFamiliar", "cMountain"};
constexpr int k_cards = 200;

// The board room with the cards laid out around the centre of the view in 20 columns of 10, 75
// pixels apart, and time for them to push apart (200 cards cover about three times a 1080p view,
// so the longer the run, the more of them drift past its edges: the counter in_view says how many
// it shows at the end); null when it failed.
std::unique_ptr<scenario::Scenario> board_in_view(benchmark::State& state)
{
    auto s = std::make_unique<scenario::Scenario>(scenario::ShippedGame(KILNARY_DEFAULT_GAME_DIR, k_knl_game));
    if (!card_bench::enter_board(*s, state)) return nullptr;
    s->mouse_move(10, 10);
    const Value camera = call(*s, "instance_find", {Value(object::oCamera), Value(0)});
    const Value view = call(*s, "view_get_camera", {Value(0)});
    const double cx = call(*s, "camera_get_view_x", {view}).real() + s->var(camera.real(), "view_width").value.real() * 0.5;
    const double cy = call(*s, "camera_get_view_y", {view}).real() + s->var(camera.real(), "view_height").value.real() * 0.5;
    // Any card the run already has counts towards the 200.
    const int before = call(*s, "instance_number", {Value(object::oCard)}).to_int();
    for (int i = 0; i < k_cards - before; ++i)
        card_bench::make_card(*s, k_keys[i % 8], cx - 712 + 75 * (i % 20), cy - 340 + 75 * (i / 20));
    if (call(*s, "instance_number", {Value(object::oCard)}).real() < k_cards) {
        state.SkipWithError("the cards were not made");
        return nullptr;
    }
    s->step(60);
    return s;
}

// The measured frame, kept out of line (and not a tail call) so that an instruction count can be
// taken over it alone: valgrind --tool=callgrind --toggle-collect='*measured_frame*' (the draw
// part of it alone: --toggle-collect='Run_Draw*').
[[gnu::noinline]] void measured_frame(scenario::Scenario& s)
{
    int stepped = s.step(1);
    benchmark::DoNotOptimize(stepped);
}

void BM_CardBoardViewFrame(benchmark::State& state)
{
    auto s = board_in_view(state);
    if (!s) return;
    for (auto _ : state) measured_frame(*s);
    // The batches the last frame drew: every change of texture, shader or state between quads
    // ends one.
    const BatchStats& batches = Batch_Stats();
    state.counters["batches"] = batches.last_frame_draws;
    state.counters["batch_vertices"] = batches.last_frame_vertices;
    // How many of the cards the camera shows at the end: the draw had them all to draw.
    const Value view = call(*s, "view_get_camera", {Value(0)});
    const double left = call(*s, "camera_get_view_x", {view}).real(), top = call(*s, "camera_get_view_y", {view}).real();
    const double right = left + call(*s, "camera_get_view_width", {view}).real();
    const double bottom = top + call(*s, "camera_get_view_height", {view}).real();
    const int cards = call(*s, "instance_number", {Value(object::oCard)}).to_int();
    int shown = 0;
    for (int i = 0; i < cards; ++i) {
        const double id = call(*s, "instance_find", {Value(object::oCard), Value(i)}).real();
        const double x = s->var(id, "x").value.real(), y = s->var(id, "y").value.real();
        shown += x >= left && x <= right && y >= top && y <= bottom;
    }
    state.counters["cards"] = cards;
    state.counters["in_view"] = shown;
}
BENCHMARK(BM_CardBoardViewFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
