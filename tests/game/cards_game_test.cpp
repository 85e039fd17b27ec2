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

// The answer of a call by name, which must succeed.
Value CallOk(Scenario& s, const char* name, const std::vector<Value>& args)
{
    const scenario::Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

// Starts the shipped game and goes to the board room, whose playable space between the board's
// markers (2600, 2200) and (5400, 3800) is spanned with the card mask while the object has no
// sprite of its own.
void ToTheBoard(Scenario& s)
{
    ASSERT_TRUE(s.started()) << s.error();
    s.step(2);
    ASSERT_TRUE(s.call("room_goto", {Value(knl_asset::room::Main)}).ok);
    s.step(2);
    ASSERT_EQ(s.global("room").value.real(), knl_asset::room::Main);
    const scenario::Answer found = s.call("instance_find", {Value(knl_asset::object::oPlayableSpace), Value(0)});
    ASSERT_TRUE(found.ok) << found.error;
    const double space = found.value.real();
    ASSERT_TRUE(s.set_var(space, "mask_index", Value(knl_asset::sprite::sCardMask)).ok);
    ASSERT_TRUE(s.set_var(space, "x", Value(4000)).ok);
    ASSERT_TRUE(s.set_var(space, "y", Value(3000)).ok);
    ASSERT_TRUE(s.set_var(space, "image_xscale", Value(2800.0 / 150)).ok);
    ASSERT_TRUE(s.set_var(space, "image_yscale", Value(1600.0 / 200)).ok);
}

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
    ASSERT_NO_FATAL_FAILURE(ToTheBoard(s));
    const auto call = [&](const char* name, std::vector<Value> args) { return CallOk(s, name, args); };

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

// The placement rules, the chests and restacking by name on the board of the shipped game: the
// globals the initialiser bound call the game's functions, on cards that create_card made.
TEST(CardsInTheShippedGame, PlacementChestsAndRestackingRunByName)
{
    Scenario s(cards_fixture::Game());
    ASSERT_NO_FATAL_FAILURE(ToTheBoard(s));
    const auto call = [&](const char* name, std::vector<Value> args) { return CallOk(s, name, args); };
    const auto as = [&](const Value& self, const char* name, std::vector<Value> args) {
        const scenario::Answer a = cards_fixture::CallAs(s, self, name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    };
    const auto var = [&](const Value& instance, const char* name) { return s.var(instance.real(), name).value; };
    for (const char* name : {"card_placement_conditions", "slot_placement_conditions",
                             "card_placement_conditions_storage_chest_other",
                             "card_placement_conditions_storage_chest_self", "restack_list", "restack", "put_in_chest"}) {
        SCOPED_TRACE(name);
        const Value bound = s.global(name).value;
        ASSERT_TRUE(call("is_method", {bound}).truthy());
        EXPECT_EQ(call("method_get_index", {bound}).real(), call("asset_get_index", {Value(name)}).real());
    }
    // The board room's pause menu, closed.
    const Value pause = call("instance_find", {Value(knl_asset::object::oPause), Value(0)});
    EXPECT_FALSE(var(pause, "paused").truthy());

    const auto make = [&](const char* key, double x, double y, const Value& target) {
        const scenario::Answer a = s.call(
            "create_card", {Value(key), Value(x), Value(y), Value(false), Value(), Value(), target, Value()});
        EXPECT_TRUE(a.ok) << key << ": " << a.error;
        return call("instance_find", {Value(knl_asset::object::oCard),
                                      Value(call("instance_number", {Value(knl_asset::object::oCard)}).real() - 1)});
    };
    const Value chest = make("cStorageChest", 3000, 2600, Value());
    ASSERT_TRUE(s.set_var(chest.real(), "storageChestContains", Value("")).ok);
    ASSERT_TRUE(s.set_var(chest.real(), "storageChestContainsCount", Value(0)).ok);
    const Value bottom = make("cCrystal", 4500, 3000, Value());
    const Value middle = make("cCrystal", 4600, 3300, bottom);
    const Value top = make("cCrystal", 4700, 3500, middle);
    ASSERT_TRUE(var(top, "cardBelow").real() == middle.real());
    const Value forest = make("cForest", 3000, 3600, Value());
    EXPECT_TRUE(as(top, "card_placement_conditions", {forest}).truthy());
    EXPECT_FALSE(as(top, "card_placement_conditions", {Value(-1)}).truthy());
    ASSERT_TRUE(s.set_var(pause.real(), "paused", Value(true)).ok);
    EXPECT_FALSE(as(top, "card_placement_conditions", {forest}).truthy());
    ASSERT_TRUE(s.set_var(pause.real(), "paused", Value(false)).ok);
    EXPECT_TRUE(as(bottom, "card_placement_conditions_storage_chest_other", {chest}).truthy());
    EXPECT_TRUE(as(chest, "card_placement_conditions_storage_chest_self", {bottom}).truthy());
    EXPECT_FALSE(as(forest, "card_placement_conditions_storage_chest_other", {chest}).truthy());

    // A building fits an empty slot of a village, and not the jukebox's.
    const Value village = cards_fixture::MakeCard(s, "cForestVillage", 5000, 2500);
    const Value slot = cards_fixture::MakeInstance(s, knl_asset::object::oVillageSlot, 5000, 2800);
    ASSERT_TRUE(s.set_var(slot.real(), "originVillage", village).ok);
    const Value smithy = make("cBlacksmith", 3600, 2600, Value());
    EXPECT_EQ(var(smithy, "type").text(), "Building");
    EXPECT_TRUE(as(smithy, "slot_placement_conditions", {slot}).truthy());
    ASSERT_TRUE(s.set_var(village.real(), "key", Value("cJukebox")).ok);
    EXPECT_FALSE(as(smithy, "slot_placement_conditions", {slot}).truthy());

    // The crystals restacked from their bottom, 50 apart, then all put into the chest.
    as(bottom, "restack_list", {});
    EXPECT_EQ(cards_fixture::ListTexts(s, var(bottom, "stackCardIDs")),
              (std::vector<std::string>{bottom.text(), middle.text(), top.text()}));
    as(bottom, "restack", {});
    EXPECT_EQ(var(middle, "y").real(), var(bottom, "y").real() + 50);
    EXPECT_EQ(var(top, "y").real(), var(bottom, "y").real() + 100);
    EXPECT_EQ(var(bottom, "cardTop").real(), top.real());
    ASSERT_TRUE(s.set_var(bottom.real(), "cardsInStack", knl::Array({bottom, middle, top})).ok);
    const size_t sounds = s.audio_log().size();
    as(bottom, "put_in_chest", {chest});
    EXPECT_EQ(var(chest, "storageChestContains").text(), "cCrystal");
    EXPECT_EQ(var(chest, "storageChestContainsCount").real(), 3);
    for (const Value& c : {bottom, middle, top}) EXPECT_FALSE(call("instance_exists", {c}).truthy());
    ASSERT_GT(s.audio_log().size(), sounds);
    EXPECT_EQ(s.audio_log()[sounds].call, "audio_play_sound");
    EXPECT_EQ(s.audio_log()[sounds].arguments.at(0), std::to_string(knl_asset::sound::sndCardClick));
    s.step(1);
    EXPECT_TRUE(s.running());
}

}  // namespace
