// The card helpers in the game as it ships: the default data file built by datapack from the
// content manifest, its card table and its code, started through the real start-up. The game
// manager's create event has built the card table, the lists and the recipe list, and the
// helpers answer by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"

namespace {

using knl::Value;
using scenario::Scenario;

TEST(CardsInTheShippedGame, AnswerLookupsAndQueriesByName)
{
    Scenario s(cards_fixture::Game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step(2);
    ASSERT_TRUE(s.running());
    const auto call = [&](const char* name, std::vector<Value> args) {
        const scenario::Answer a = s.call(name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    };
    // One record per row of the shipped table, keys in file order.
    EXPECT_EQ(call("array_length", {s.global("cardStats").value}).real(), 482);
    EXPECT_EQ(s.call("struct_get", {s.global("cardStats").value.at(0), Value("key")}).value.text(), "cAbandonedLibrary");

    const struct {
        const char* language;
        const char* name;
    } names[] = {{"english", "Forest"}, {"german", "Wald"}, {"polish", "Las"}, {"french", "Forêt"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.language);
        ASSERT_TRUE(s.set_global("currentLanguage", Value(n.language)).ok);
        EXPECT_EQ(call("card_name_get", {Value("cForest")}).text(), n.name);
    }
    EXPECT_EQ(call("card_type_get", {Value("cVault1")}).text(), "Blueprint");
    EXPECT_EQ(call("card_type_get", {Value("cTrainingCampPhoenix")}).text(), "Building");
    EXPECT_EQ(call("card_value_get", {Value("cForest")}).real(), 2);
    EXPECT_EQ(call("card_sprite_get", {Value("cForest")}).text(), call("asset_get_index", {Value("sCardForest")}).text());
    EXPECT_FALSE(call("wonder_owned_check", {Value("cVault3")}).truthy());

    // The lists drawn from the shipped table: blueprints without the first wonder tiers.
    const Value game = cards_fixture::GameObject(s);
    const auto blueprints = cards_fixture::ListTexts(s, s.var(game.real(), "all_blueprints").value);
    EXPECT_GT(blueprints.size(), 20u);
    EXPECT_EQ(std::count(blueprints.begin(), blueprints.end(), "cVault1"), 0);
    EXPECT_EQ(std::count(blueprints.begin(), blueprints.end(), "cLighthouseBlueprint"), 1);
    const auto lands = cards_fixture::ListTexts(s, s.var(game.real(), "all_lands").value);
    EXPECT_EQ(std::count(lands.begin(), lands.end(), "cForest"), 1);
    EXPECT_EQ(std::count(lands.begin(), lands.end(), "cRuinedFoundation"), 0);

    // A card made on the board is found by its key, and reads its texts in the language.
    const Value card = cards_fixture::MakeCard(s, "cForest", 300, 200);
    EXPECT_EQ(call("card_find", {Value("cForest")}).real(), card.real());
    ASSERT_TRUE(s.set_global("currentLanguage", Value("german")).ok);
    ASSERT_TRUE(cards_fixture::CallAs(s, card, "card_localize", {Value("cForest")}).ok);
    EXPECT_EQ(s.var(card.real(), "name").value.text(), "Wald");

    // The recipe list: the terrain recycler's first row at 96, the last faerie city row at 353.
    const Value recipes = s.global("recipeList").value;
    ASSERT_EQ(call("array_length", {recipes}).real(), 354);
    EXPECT_EQ(s.call("struct_get", {recipes.at(96), Value("key")}).value.text(), "cReagents");
    EXPECT_EQ(s.call("struct_get", {recipes.at(353), Value("city")}).value.text(), "cFaerieCity0");
    s.step(1);
    EXPECT_TRUE(s.running());
}

}  // namespace
