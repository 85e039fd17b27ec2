// One whole frame of the default game's board as a player sees it: kilnary's data file and code in
// the board room through the scenario harness, on the null graphics device and the fixed clock,
// with 200 cards of mixed kinds laid out in the camera's view, so that every card both steps and
// is drawn. BM_CardBoardViewFrame is the frame (every object's steps, the draw events, the card
// draw manager and the heads-up display); the goal is 4 ms of CPU a frame on one core.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/card_bench_board.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/shipped_game.h"

namespace {

using card_bench::call;
using knl::Value;
namespace object = knl_asset::object;

// Kinds a settled village shows: resources that stack, lands, a city, a familiar and a source.
const char* const k_keys[] = {"cCrystal", "cForest", "cBone", "cMoondrop", "cReagents", "cFaerieCity0",
                              "cFamiliar", "cMountain"};
constexpr int k_cards = 200;

// The board room with the cards laid out around the centre of the view in 20 columns of 10, and
// time for them to push apart and settle; null when it failed.
std::unique_ptr<scenario::Scenario> board_in_view(benchmark::State& state)
{
    auto s = std::make_unique<scenario::Scenario>(scenario::ShippedGame(KILNARY_DEFAULT_GAME_DIR, k_knl_game));
    if (!card_bench::enter_board(*s, state)) return nullptr;
    s->mouse_move(10, 10);
    const Value camera = call(*s, "instance_find", {Value(object::oCamera), Value(0)});
    const Value view = call(*s, "view_get_camera", {Value(0)});
    const double cx = call(*s, "camera_get_view_x", {view}).real() + s->var(camera.real(), "view_width").value.real() * 0.5;
    const double cy = call(*s, "camera_get_view_y", {view}).real() + s->var(camera.real(), "view_height").value.real() * 0.5;
    const double before = call(*s, "instance_number", {Value(object::oCard)}).real();
    for (int i = 0; i < k_cards; ++i)
        card_bench::make_card(*s, k_keys[i % 8], cx - 900 + 95 * (i % 20), cy - 430 + 95 * (i / 20));
    if (call(*s, "instance_number", {Value(object::oCard)}).real() < before + k_cards) {
        state.SkipWithError("the cards were not made");
        return nullptr;
    }
    s->step(60);
    return s;
}

void BM_CardBoardViewFrame(benchmark::State& state)
{
    auto s = board_in_view(state);
    if (!s) return;
    for (auto _ : state) s->step(1);
    state.counters["cards"] = call(*s, "instance_number", {Value(object::oCard)}).real();
}
BENCHMARK(BM_CardBoardViewFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
