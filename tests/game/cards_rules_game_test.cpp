// The join, drop and rebuild rules of the card helpers in the game as it ships: kilnary's own data
// file, started through the real start-up, in the board room with its own pause menu. The rules
// are called by name through the registry, as the globals the card helpers' initialiser binds,
// on cards that create_card made from the shipped card table.
#include <gtest/gtest.h>

#include <memory>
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

// The functions of these rules, in the order the card helpers' initialiser binds them.
const char* const k_rules[] = {"card_placement_conditions",
                               "slot_placement_conditions",
                               "card_placement_conditions_storage_chest_other",
                               "card_placement_conditions_storage_chest_self",
                               "restack_list",
                               "restack",
                               "put_in_chest"};

class RulesInTheShippedGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = board_room::Board();
        ASSERT_TRUE(game);
    }

    // The function run as the instance; it must succeed.
    Value as(const Value& self, const char* name, const std::vector<Value>& args = {})
    {
        const scenario::Answer a = cards_fixture::CallAs(*game, self, name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    Value var(const Value& instance, const char* name) { return game->var(instance.real(), name).value; }
    void set(const Value& instance, const char* name, const Value& v)
    {
        ASSERT_TRUE(game->set_var(instance.real(), name, v).ok) << name;
    }
    // create_card by name, made by the game manager, laid on `target` when one is given; the card.
    Value make(const char* key, double x, double y, const Value& target = Value())
    {
        Scenario& s = *game;
        const int before = Call(s, "instance_number", {Value(object::oCard)}).to_int();
        const scenario::Answer a = cards_fixture::CallAs(
            s, cards_fixture::GameObject(s), "create_card",
            {Value(key), Value(x), Value(y), Value(false), Value(), Value(), target, Value()});
        EXPECT_TRUE(a.ok) << key << ": " << a.error;
        EXPECT_GT(Call(s, "instance_number", {Value(object::oCard)}).to_int(), before) << key;
        return Call(s, "instance_find", {Value(object::oCard), Value(before)});
    }
    // A stack of n cards of the key made one on another, bottom first, with the bottom's
    // cardsInStack filled in as the card step fills it.
    std::vector<Value> stack(int n, const char* key, double x, double y)
    {
        std::vector<Value> cards;
        Value listed = knl::Array({});
        for (int i = 0; i < n; ++i) {
            cards.push_back(make(key, x, y + 60 * i, i == 0 ? Value() : cards.back()));
            listed[i] = cards.back();
        }
        set(cards.front(), "cardsInStack", listed);
        return cards;
    }
    bool exists(const Value& instance) { return Call(*game, "instance_exists", {instance}).truthy(); }

    std::unique_ptr<Scenario> game;
};

TEST_F(RulesInTheShippedGame, EachRuleIsBoundByNameToItsOwnScript)
{
    for (const char* name : k_rules) {
        SCOPED_TRACE(name);
        const Value bound = game->global(name).value;
        ASSERT_TRUE(Call(*game, "is_method", {bound}).truthy());
        EXPECT_EQ(Call(*game, "method_get_index", {bound}).real(),
                  Call(*game, "asset_get_index", {Value(name)}).real());
    }
}

// Stacks join by the shipped cards' values and keys, and not while the room's pause menu is open.
TEST_F(RulesInTheShippedGame, StacksJoinByValueAndNotWhileThePauseMenuIsOpen)
{
    Scenario& s = *game;
    const Value pause = Call(s, "instance_find", {Value(object::oPause), Value(0)});
    ASSERT_FALSE(var(pause, "paused").truthy());

    const Value crystal = make("cCrystal", 3000, 2600);
    const Value forest = make("cForest", 3400, 2600);
    const Value quest = make("cAncientQuest0", 3800, 2600);
    const Value worthless = make("cCrystal", 4200, 2600);
    set(worthless, "value", Value(0));
    const Value trader = make("cTraderSlot", 4600, 2600);
    ASSERT_GT(var(crystal, "value").real(), 0);
    ASSERT_GT(var(forest, "value").real(), 0);
    ASSERT_EQ(var(quest, "value").real(), 0);
    struct Case {
        const char* what;
        Value self, argument;
        bool joins;
    };
    const Case cases[] = {
        {"two cards worth something", crystal, forest, true},
        {"worth something and a quest worth nothing", crystal, quest, true},
        {"worth something and a card of its key worth nothing", crystal, worthless, false},
        {"worth nothing and a card of its key worth something", worthless, crystal, false},
        {"a trader slot as the argument", crystal, trader, false},
        {"a trader slot as self", trader, crystal, false},
        {"no card", crystal, Value(-1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(as(c.self, "card_placement_conditions", {c.argument}).truthy(), c.joins);
    }
    set(pause, "paused", Value(true));
    EXPECT_FALSE(as(crystal, "card_placement_conditions", {forest}).truthy());
    set(pause, "paused", Value(false));
    EXPECT_TRUE(as(crystal, "card_placement_conditions", {forest}).truthy());
}

// Buildings go into an ordinary village's empty slot, not the jukebox's, and city slots take
// resources but never chests.
TEST_F(RulesInTheShippedGame, SlotsTakeTheCardsTheirOwnerTakes)
{
    Scenario& s = *game;
    const Value village = cards_fixture::MakeCard(s, "cForestVillage", 5000, 2500);
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, 5000, 2800);
    set(slot, "originVillage", village);
    const Value smithy = make("cBlacksmith", 3600, 3000);
    ASSERT_EQ(var(smithy, "type").text(), "Building");
    EXPECT_TRUE(as(smithy, "slot_placement_conditions", {slot}).truthy());
    EXPECT_FALSE(as(smithy, "slot_placement_conditions", {Value(-1)}).truthy());
    set(village, "key", Value("cJukebox"));
    EXPECT_FALSE(as(smithy, "slot_placement_conditions", {slot}).truthy());

    set(slot, "citySlot", Value(true));
    const Value crystal = make("cCrystal", 3000, 3200);
    const Value chest = make("cStorageChest", 3400, 3200);
    EXPECT_TRUE(as(crystal, "slot_placement_conditions", {slot}).truthy());
    EXPECT_FALSE(as(chest, "slot_placement_conditions", {slot}).truthy());
}

// Five crystals stacked by create_card go into a chest that has room for three: the chest fills
// to its capacity, the two upper crystals stay and are laid out again as a stack of their own,
// and the chest's click plays once.
TEST_F(RulesInTheShippedGame, AStackGoesIntoAChestAsFarAsItHasRoomAndTheRestIsRestacked)
{
    Scenario& s = *game;
    const Value chest = make("cStorageChest", 3000, 2600);
    set(chest, "storageChestContains", Value(""));
    set(chest, "storageChestContainsCount", Value(57));
    ASSERT_EQ(var(chest, "storageChestContainsCountMax").real(), 60);
    const std::vector<Value> cards = stack(5, "cCrystal", 4500, 2800);
    for (size_t i = 1; i < cards.size(); ++i) ASSERT_EQ(var(cards[i], "cardBelow").real(), cards[i - 1].real()) << i;

    EXPECT_TRUE(as(cards[0], "card_placement_conditions_storage_chest_other", {chest}).truthy());
    EXPECT_TRUE(as(chest, "card_placement_conditions_storage_chest_self", {cards[0]}).truthy());
    const double bottom_y = var(cards[3], "y").real();
    const size_t sounds = s.audio_log().size();
    as(cards[0], "put_in_chest", {chest});

    EXPECT_EQ(var(chest, "storageChestContains").text(), "cCrystal");
    EXPECT_EQ(var(chest, "storageChestContainsCount").real(), 60);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(exists(cards[size_t(i)])) << i;
    ASSERT_TRUE(exists(cards[3]));
    ASSERT_TRUE(exists(cards[4]));
    EXPECT_EQ(var(cards[3], "cardBelow").real(), knl::noone.number);
    EXPECT_EQ(var(cards[3], "state").text(), "placed");
    EXPECT_EQ(var(cards[4], "cardBelow").real(), cards[3].real());
    EXPECT_EQ(var(cards[4], "y").real(), bottom_y + var(cards[4], "cardStackY").real());
    for (int i = 3; i < 5; ++i) EXPECT_EQ(var(cards[size_t(i)], "cardTop").real(), cards[4].real()) << i;
    // No further card fits: the chest is full.
    EXPECT_FALSE(as(cards[3], "card_placement_conditions_storage_chest_other", {chest}).truthy());

    int clicks = 0;
    for (size_t i = sounds; i < s.audio_log().size(); ++i) {
        const auto& entry = s.audio_log()[i];
        if (entry.call == "audio_play_sound" && entry.arguments.at(0) == std::to_string(knl_asset::sound::sndCardClick))
            ++clicks;
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(s.step(5), 5);
    EXPECT_TRUE(s.running());
}

// A stack in a village slot, restacked from its bottom: 50 apart, every card in the slot, and
// the slot naming the bottom card.
TEST_F(RulesInTheShippedGame, RestackingLaysAStackOutInItsSlot)
{
    Scenario& s = *game;
    const Value village = cards_fixture::MakeCard(s, "cForestVillage", 5000, 2500);
    const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, 5000, 2800);
    set(slot, "originVillage", village);
    const std::vector<Value> cards = stack(3, "cCrystal", 3500, 3000);
    set(cards[0], "buildingSlotID", slot);

    as(cards[0], "restack_list");
    EXPECT_EQ(cards_fixture::ListTexts(s, var(cards[0], "stackCardIDs")),
              (std::vector<std::string>{cards[0].text(), cards[1].text(), cards[2].text()}));
    as(cards[0], "restack");
    EXPECT_TRUE(cards_fixture::ListTexts(s, var(cards[0], "stackCardIDs")).empty());
    const double y = var(cards[0], "y").real();
    for (size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(var(cards[i], "y").real(), y + var(cards[i], "cardStackY").real() * double(i));
        EXPECT_EQ(var(cards[i], "cardTop").real(), cards[2].real());
        EXPECT_EQ(var(cards[i], "buildingSlotID").real(), slot.real());
    }
    EXPECT_EQ(var(slot, "slottedBuildingID").real(), cards[0].real());
    EXPECT_TRUE(var(cards[0], "manualRecipeCheck").truthy());
    EXPECT_EQ(s.step(5), 5);
    EXPECT_TRUE(s.running());
}

} // namespace
