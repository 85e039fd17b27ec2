// The recipe matcher's cost on a full board of the default game (its data file, tables and code,
// through the scenario harness): 300 cards, 60 stacks of three to five cards with and without a
// caster, the rest lying alone, matched against the whole shipped recipe list. Every card the card
// step would ask (those "placed" or "grabbed") is asked once per frame, as the step will: on an
// unchanged board (the goal: 50 us a frame) and with every card flagged for a full re-check (the
// goal: 4 ms a frame).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "bench/card_bench_board.h"
#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/support/scenario/scenario.h"
#include "tests/support/scenario/shipped_game.h"

RValue& knl_Script_find_recipe_for_stack(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv);

namespace {

using card_bench::call;
using knl::Value;

knl::Var state{"state"};
knl::Var manualRecipeCheck{"manualRecipeCheck"};

// The stacks laid out, bottom first, in turn: a village founding, records that need more cards
// than lie there (a walk through the whole list), a caster on resources, a familiar retraining.
const std::vector<std::vector<const char*>> k_stacks = {
    {"cForest", "cBeacon", "cFamiliarApprentice"},
    {"cCrystal", "cCrystal", "cBone", "cFamiliarWarrior"},
    {"cMoondrop", "cReagents", "cPotion", "cBone", "cFamiliarEnvoy"},
    {"cMana", "cSilversage", "cStardrop", "cCapriHorn"},
};
const char* const k_loose[] = {"cCrystal", "cForest", "cBone", "cMoondrop", "cReagents"};

// The board room with its run state, entered with a saved game so no starting pack lies there,
// and the 300 cards laid out; false (with the reason given to the benchmark) when it fails.
bool board(scenario::Scenario& s, benchmark::State& bench)
{
    if (!card_bench::enter_board(s, bench)) return false;
    int made = 0;
    for (int i = 0; i < 60; ++i) {
        Value below;
        for (const char* key : k_stacks[size_t(i) % k_stacks.size()]) {
            below = card_bench::make_card(s, key, 1500 + 200 * (i % 10), 1500 + 500 * (i / 10), false, below);
            ++made;
        }
    }
    for (int i = 0; made < 300; ++i, ++made) card_bench::make_card(s, k_loose[i % 5], 4000 + 200 * (i % 10), 1500 + 300 * (i / 10));
    if (call(s, "instance_number", {Value(knl_asset::object::oCard)}).to_int() < 300) {
        bench.SkipWithError("the cards were not made");
        return false;
    }
    return true;
}

// The cards the card step asks each frame: those placed or grabbed, as instances.
struct Asked {
    CInstance* instance;
    Value id;
};
std::vector<Asked> asked_cards(knl::Frame& f)
{
    std::vector<Asked> cards;
    knl::With(Value(knl_asset::object::oCard), [&] {
        const std::string s = Value(f[state]).text();
        if (s == "placed" || s == "grabbed") cards.push_back({f.self_instance(), f.self()});
    });
    return cards;
}

// One frame's calls: each asked card runs the matcher as itself, as its step runs it.
void frame_of_calls(const std::vector<Asked>& cards, bool flag_all)
{
    RValue result{};
    for (const Asked& card : cards) {
        if (flag_all) card.id[manualRecipeCheck] = Value(true);
        knl_Script_find_recipe_for_stack(card.instance, card.instance, result, 0, nullptr);
    }
}

void run(benchmark::State& bench, bool flag_all)
{
    scenario::Scenario s{scenario::ShippedGame(KILNARY_GAME_DIR, k_knl_game)};
    if (!board(s, bench)) return;
    RValue result{};
    knl::Frame f("bench_card_rules", nullptr, nullptr, result, 0, nullptr);
    const std::vector<Asked> cards = asked_cards(f);
    frame_of_calls(cards, true);  // every card has had its first full check
    for (auto _ : bench) frame_of_calls(cards, flag_all);
    bench.counters["calls_per_frame"] = double(cards.size());
}

void BM_CardRulesUnchangedBoard(benchmark::State& bench) { run(bench, false); }
BENCHMARK(BM_CardRulesUnchangedBoard)->Unit(benchmark::kMicrosecond);

void BM_CardRulesFullRecheck(benchmark::State& bench) { run(bench, true); }
BENCHMARK(BM_CardRulesFullRecheck)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
