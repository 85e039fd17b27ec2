// The card draw manager's cost on a full board of the default game (its data file, tables and
// code, through the scenario harness, on the null device): 300 cards of mixed kinds all within
// the draw radius, their texts already laid out by the card step, drawn back to front by the
// manager as its draw event does each frame. The goal: 2 ms of CPU a frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/scenario.h"
#include "tests/support/scenario/shipped_game.h"

void knl_Object_oCardDrawManager_Draw_0(CInstance* self, CInstance* other);

namespace {

using knl::Value;

const char* const k_keys[] = {"cCrystal", "cForest", "cBone", "cMoondrop", "cReagents", "cFaerieCity0", "cFamiliar"};

Value call(scenario::Scenario& s, const std::string& name, const std::vector<Value>& args = {})
{
    return s.call(name, args).value;
}

// create_card run as the game manager, without a leap; the new card.
Value make(scenario::Scenario& s, const char* key, double x, double y)
{
    const Value before = call(s, "instance_number", {Value(knl_asset::object::oCard)});
    const Value manager = call(s, "instance_find", {Value(knl_asset::object::oGame), Value(0)});
    const Value bound = call(s, "method", {manager, s.global("create_card").value});
    Value args = knl::Array({Value(key), Value(x), Value(y), Value(false), Value(false), Value(), Value(), Value()});
    call(s, "method_call", {bound, args});
    return call(s, "instance_find", {Value(knl_asset::object::oCard), before});
}

// The board room entered with a saved game, 300 cards laid out around the view centre and one
// frame run so that every card has laid out its texts.
bool board(scenario::Scenario& s, benchmark::State& bench)
{
    if (!s.started()) {
        bench.SkipWithError(s.error().c_str());
        return false;
    }
    s.step(1);
    call(s, "game_init");
    const Value transition = call(s, "instance_create_layer", {Value(0), Value(0), Value("Instances"),
                                                               Value(knl_asset::object::oRoomTransition)});
    s.set_var(transition.real(), "loadSave", Value(true));
    call(s, "room_goto", {Value(knl_asset::room::Main)});
    s.step(2);
    call(s, "instance_destroy", {transition});
    if (s.global("room").value.to_int() != knl_asset::room::Main) {
        bench.SkipWithError("the board room did not start");
        return false;
    }
    const Value camera = call(s, "instance_find", {Value(knl_asset::object::oCamera), Value(0)});
    const double cx = call(s, "camera_get_view_x", {call(s, "view_get_camera", {Value(0)})}).real() +
                      s.var(camera.real(), "view_width").value.real() * 0.5;
    const double cy = call(s, "camera_get_view_y", {call(s, "view_get_camera", {Value(0)})}).real() +
                      s.var(camera.real(), "view_height").value.real() * 0.5;
    for (int i = 0; i < 300; ++i)
        make(s, k_keys[i % 7], cx - 900 + 90 * (i % 20), cy - 450 + 60 * (i / 20));
    if (call(s, "instance_number", {Value(knl_asset::object::oCard)}).to_int() < 300) {
        bench.SkipWithError("the cards were not made");
        return false;
    }
    s.step(2);
    return true;
}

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
    for (auto _ : bench) knl_Object_oCardDrawManager_Draw_0(manager, manager);
    bench.counters["cards"] = call(s, "instance_number", {Value(knl_asset::object::oCard)}).real();
}
BENCHMARK(BM_CardDrawFullView)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
