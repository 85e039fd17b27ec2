// Card creation's key draws and setup rules in the game as it ships: kilnary's own data file,
// started through the real start-up, in the board room. create_card and explore_jukebox_chance
// are called by name through the registry, as the globals the card helpers' initialiser binds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;

// create_card by name with its eight arguments, made by `creator` (the game manager when none
// is given); the first card the call made.
Value Create(Scenario& s, const Value& key_or_list, double x, double y, const Value& creator = Value(),
             const Value& jump = false)
{
    const int before = Call(s, "instance_number", {Value(object::oCard)}).to_int();
    const Value maker = creator.is_undefined() ? cards_fixture::GameObject(s) : creator;
    const scenario::Answer a = cards_fixture::CallAs(
        s, maker, "create_card", {key_or_list, Value(x), Value(y), jump, Value(), Value(), Value(), Value()});
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(a.value.is_undefined());
    if (Call(s, "instance_number", {Value(object::oCard)}).to_int() <= before) return Value();
    return Call(s, "instance_find", {Value(object::oCard), Value(before)});
}

std::string Text(Scenario& s, const Value& instance, const char* name) { return s.var(instance.real(), name).value.text(); }
double Number(Scenario& s, const Value& instance, const char* name) { return s.var(instance.real(), name).value.real(); }

TEST(CardSetupInTheShippedGame, ExplorationsSetupRulesAndTheRecordChanceRunOnTheBoard)
{
    auto sp = board_room::Board();
    ASSERT_TRUE(sp);
    Scenario& s = *sp;

    // The initialiser binds the record chance among the card helpers.
    const Value bound = s.global("explore_jukebox_chance").value;
    ASSERT_TRUE(Call(s, "is_method", {bound}).truthy());
    EXPECT_EQ(Call(s, "method_get_index", {bound}).real(), Call(s, "asset_get_index", {Value("explore_jukebox_chance")}).real());

    // The run's opening explorations, by the list's name, from a card using up a source.
    const Value source = cards_fixture::MakeCard(s, "cExplore", 3000, 2500);
    const Value explorer = cards_fixture::MakeCard(s, "cWitch", 3200, 2500);
    ASSERT_TRUE(s.set_var(explorer.real(), "recipeSourceCardID", source).ok);
    Call(s, "random_set_seed", {Value(3)});
    std::vector<std::string> got;
    for (int i = 0; i < 15; ++i) got.push_back(Text(s, Create(s, Value("explore_1"), 3000 + 150 * (i % 12), 3000, explorer), "key"));
    EXPECT_EQ(got, (std::vector<std::string>{"cCrystal", "cReagents", "cCrystalDeposit", "cCrystalDeposit", "cSilversage",
                                             "cCrystal", "cReagents", "cSilversage", "cForest", "cReagents",
                                             "cCrystalDeposit", "cCrystal", "cReagents", "cCrystalDeposit", "cVoidling"}));
    // The first regular find of the first list is fixed; count 38 gives the first faerie city,
    // red, friendly at twice the rate, named from the pool.
    ASSERT_TRUE(s.set_global("exploreUniqueResourceChance", Value(0)).ok);
    EXPECT_EQ(Text(s, Create(s, Value("explore_1"), 4000, 3300, explorer), "key"), "cCapri");
    ASSERT_TRUE(s.set_global("tutorialExploreStep", Value(38)).ok);
    const Value city = Create(s, Value("explore_2"), 4200, 3300, explorer);
    EXPECT_EQ(Text(s, city, "key"), "cFaerieCity0");
    EXPECT_DOUBLE_EQ(Number(s, city, "friendship"), 0.04);
    EXPECT_TRUE(s.var(city.real(), "citySpawnEnemy").value.truthy());
    EXPECT_EQ(cards_fixture::ArrayTexts(s, s.global("faerieCityNamesUsed").value),
              (std::vector<std::string>{Text(s, city, "customCardName")}));

    // A list that offers nothing acceptable stops redrawing, with one debug line.
    const Value explore_2 = s.var(cards_fixture::GameObject(s).real(), "explore_2").value;
    Call(s, "ds_list_clear", {explore_2});
    Call(s, "ds_list_add", {explore_2, Value("cRuins")});
    ASSERT_TRUE(s.set_global("exploreSecondUse", Value(true)).ok);
    const size_t lines = s.debug_log().size();
    EXPECT_EQ(Text(s, Create(s, Value("explore_2"), 4400, 3300, explorer), "key"), "cReagents");
    ASSERT_EQ(s.debug_log().size(), lines + 1);
    EXPECT_NE(s.debug_log().back().find("explore_2"), std::string::npos) << s.debug_log().back();

    // A trade slot's building: its offer, name and price.
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, 3000, 3600);
    ASSERT_TRUE(s.set_var(slot.real(), "tradeSlotKey", Value("cWitchsMarkBlueprint")).ok);
    const Value hub = Create(s, Value("cTradeHubSlot"), 3000, 3600, slot);
    EXPECT_EQ(Number(s, hub, "tradeSlotValue"), 30);
    EXPECT_EQ(Text(s, hub, "customCardName"), Call(s, "card_name_get", {Value("cWitchsMarkBlueprint")}).text() + " x 1");
    EXPECT_EQ(Number(s, slot, "slottedBuildingID"), hub.real());

    // The phoenix witch's ancient summon leaves a sword, is counted, and lands nowhere.
    ASSERT_TRUE(s.set_global("currentWitch", Value("phoenix")).ok);
    const Value beside = cards_fixture::MakeCard(s, "cSummonFamiliarAncient", 5000, 2600);
    const double summoned = s.global("statsFamiliarsSummoned").value.real();
    Create(s, Value("cSummonFamiliarAncient"), 4900, 2600);
    EXPECT_NE(Call(s, "card_find", {Value("cSword")}).real(), -1);
    EXPECT_EQ(s.global("statsFamiliarsSummoned").value.real(), summoned + 1);
    EXPECT_EQ(Number(s, beside, "cardTop"), beside.real());

    // Once the void king has fallen, exploring's record chance gives the jukebox blueprint.
    ASSERT_TRUE(s.set_global("voidKingDefeated", Value(true)).ok);
    const scenario::Answer chance = cards_fixture::CallAs(s, explorer, "explore_jukebox_chance", {Value(2.9)});
    ASSERT_TRUE(chance.ok) << chance.error;
    EXPECT_NE(Call(s, "card_find", {Value("cJukeboxBlueprint")}).real(), -1);

    // The game runs on with the new cards.
    EXPECT_EQ(s.step(30), 30);
    EXPECT_TRUE(s.running());
}

} // namespace
