// The card helpers in the game as it ships: the default data file built by datapack from the
// content manifest, its card table and its code, started through the real start-up. The game
// manager's create event has built the card table, the lists and the recipe list, and the
// helpers answer by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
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

// create_card by name on the board room of the shipped game: the card comes out of the card
// table onto the playable space with its sound and count, and a second one of its key joins it.
TEST(CardsInTheShippedGame, CreateCardPutsACardOnTheBoard)
{
    Scenario s(cards_fixture::Game());
    ASSERT_TRUE(s.started()) << s.error();
    s.step(2);
    board_room::GoTo(s, knl_asset::room::Main);
    ASSERT_EQ(s.global("room").value.real(), knl_asset::room::Main);
    const auto call = [&](const char* name, std::vector<Value> args) {
        const scenario::Answer a = s.call(name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    };
    // The playable space between the board's markers (2600, 2200) and (5400, 3800), spanned with
    // the card mask while the object has no sprite of its own.
    const double space = call("instance_find", {Value(knl_asset::object::oPlayableSpace), Value(0)}).real();
    ASSERT_TRUE(s.set_var(space, "mask_index", Value(knl_asset::sprite::sCardMask)).ok);
    ASSERT_TRUE(s.set_var(space, "x", Value(4000)).ok);
    ASSERT_TRUE(s.set_var(space, "y", Value(3000)).ok);
    ASSERT_TRUE(s.set_var(space, "image_xscale", Value(2800.0 / 150)).ok);
    ASSERT_TRUE(s.set_var(space, "image_yscale", Value(1600.0 / 200)).ok);

    const size_t sounds = s.audio_log().size();
    const scenario::Answer made =
        s.call("create_card", {Value("cForest"), Value(3000), Value(2600), Value(false), Value(), Value(), Value(), Value()});
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_TRUE(made.value.is_undefined());
    const Value forest = call("card_find", {Value("cForest")});
    ASSERT_NE(forest.real(), -1);
    EXPECT_EQ(s.var(forest.real(), "x").value.real(), 3000);
    EXPECT_EQ(s.var(forest.real(), "y").value.real(), 2600);
    EXPECT_EQ(s.var(forest.real(), "name").value.text(), "Forest");
    EXPECT_EQ(s.var(forest.real(), "type").value.text(), "Land");
    EXPECT_EQ(s.var(forest.real(), "state").value.text(), "placed");
    EXPECT_FALSE(s.var(forest.real(), "flipping").value.truthy());
    EXPECT_EQ(s.global("statsCardsCreated").value.real(), 1);
    ASSERT_GT(s.audio_log().size(), sounds);
    EXPECT_EQ(s.audio_log()[sounds].call, "audio_play_sound");
    EXPECT_EQ(s.audio_log()[sounds].arguments.at(0), std::to_string(knl_asset::sound::sndCreateBright));

    // The second, made by the game manager through the global the initialiser bound, from a point
    // off the board: it walks onto the board and jumps to the first.
    const Value game = cards_fixture::GameObject(s);
    const scenario::Answer second = cards_fixture::CallAs(
        s, game, "create_card", {Value("cForest"), Value(2000), Value(2600), Value(true), Value(), Value(), Value(), Value()});
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(call("instance_number", {Value(knl_asset::object::oCard)}).real(), 2);
    const Value jumper = call("instance_find", {Value(knl_asset::object::oCard), Value(1)});
    EXPECT_GE(s.var(jumper.real(), "x").value.real(), 2600);
    EXPECT_EQ(s.var(jumper.real(), "state").value.text(), "jump");
    EXPECT_EQ(s.var(jumper.real(), "cardBelow").value.real(), forest.real());
    EXPECT_EQ(s.global("statsCardsCreated").value.real(), 2);
    s.step(1);
    EXPECT_TRUE(s.running());
}

}  // namespace
