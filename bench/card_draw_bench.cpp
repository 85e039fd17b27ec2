// The card draw manager's cost on a full board of the default game (its data file, tables and
// code, through the scenario harness, on the null device): 300 cards of mixed kinds all within
// the draw radius, their texts already laid out by the card step, drawn back to front by the
// manager as its draw event does each frame. The goal: 2 ms of CPU a frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "bench/card_bench_board.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/scenario.h"
#include "tests/support/scenario/shipped_game.h"

void knl_Object_oCardDrawManager_Draw_0(CInstance* self, CInstance* other);

namespace {

using card_bench::call;
using knl::Value;

const char* const k_keys[] = {"cCrystal", "cForest", "cBone", "cMoondrop", "cReagents", "cFaerieCity0", "cFamiliar"};

// The board room entered with a saved game, 300 cards laid out around the view centre and one
// frame run so that every card has laid out its texts.
bool board(scenario::Scenario& s, benchmark::State& bench)
{
    if (!card_bench::enter_board(s, bench)) return false;
    const Value camera = call(s, "instance_find", {Value(knl_asset::object::oCamera), Value(0)});
    const double cx = call(s, "camera_get_view_x", {call(s, "view_get_camera", {Value(0)})}).real() +
                      s.var(camera.real(), "view_width").value.real() * 0.5;
    const double cy = call(s, "camera_get_view_y", {call(s, "view_get_camera", {Value(0)})}).real() +
                      s.var(camera.real(), "view_height").value.real() * 0.5;
    for (int i = 0; i < 300; ++i)
        card_bench::make_card(s, k_keys[i % 7], cx - 900 + 90 * (i % 20), cy - 450 + 60 * (i / 20));
    if (call(s, "instance_number", {Value(knl_asset::object::oCard)}).to_int() < 300) {
        bench.SkipWithError("the cards were not made");
        return false;
    }
    s.step(2);
    return true;
}

// One measured frame of the manager's draw, apart from the frames that set the board up (which
// also run it), so that an instruction profile can be limited to this function.
[[gnu::noinline]] void draw_board(CInstance* manager) { knl_Object_oCardDrawManager_Draw_0(manager, manager); }

void BM_CardDrawFullView(benchmark::State& bench)
{
    scenario::Scenario s{scenario::ShippedGame(KILNARY_GAME_DIR, k_knl_game)};
    if (!board(s, bench)) return;
    RValue result{};
    knl::Frame f("bench_card_draw", nullptr, nullptr, result, 0, nullptr);
    CInstance* manager = nullptr;
    knl::With(Value(knl_asset::object::oCardDrawManager), [&] { manager = f.self_instance(); });
    if (manager == nullptr) {
        bench.SkipWithError("no card draw manager");
        return;
    }
    for (auto _ : bench) draw_board(manager);
    bench.counters["cards"] = call(s, "instance_number", {Value(knl_asset::object::oCard)}).real();
}
BENCHMARK(BM_CardDrawFullView)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
