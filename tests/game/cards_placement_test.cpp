// The placement rules on the board fixture: whether a card may be laid on another stack, dropped
// into a building slot or put into a storage chest, each called by name as the card (or the
// chest, or the stack's top) through the real start-up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/knl/knl.h"
#include "game/scripts/cards/card_placement.h"
#include "knl_assets.h"
#include "tests/game/board_test.h"
#include "tests/game/cards_fixture.h"

namespace {

using knl::Value;
using scenario::Answer;
using scenario::Scenario;
namespace object = knl_asset::object;

// A card as a row of a table names it: its key, type and value, the length of its cardsInStack,
// and any further variables.
struct Card {
    std::string key = "cWheat";
    std::string type = "Resource";
    double value = 1;
    int listed = 1;
    std::vector<std::pair<std::string, Value>> more{};
};

// Public, so the rows' set-up functions can reach the board.
class Placement : public board_fixture::BoardTest {
public:
    using BoardTest::s;
    using BoardTest::set;
    Value make(const Card& c, double x = 300, double y = 300)
    {
        const Value card = cards_fixture::MakeCard(s, c.key, x, y);
        set(card, "type", Value(c.type));
        set(card, "value", Value(c.value));
        Value listed = knl::Array({});
        for (int i = 0; i < c.listed; ++i) listed[i] = card;
        set(card, "cardsInStack", listed);
        for (const auto& [name, v] : c.more) set(card, name, v);
        return card;
    }
    // The function run as `self` with one argument; its answer, which must be a bool.
    bool ask(const std::string& name, const Value& self, const Value& argument)
    {
        const Answer a = cards_fixture::CallAs(s, self, name, {argument});
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        EXPECT_EQ(a.value.kind(), RValueKind::Bool) << name << " answers " << a.value.text();
        return a.value.truthy();
    }
    // Empties the board of cards and slots and opens play again.
    void reset()
    {
        call("instance_destroy", {Value(object::oCard)});
        call("instance_destroy", {Value(object::oVillageSlot)});
        ASSERT_TRUE(s.set_global("playerPaused", Value(false)).ok);
        ASSERT_TRUE(s.set_global("phoenixFiresOfIndustryID", Value(-1)).ok);
        ASSERT_TRUE(s.set_global("witchCard", Value(knl::noone.number)).ok);
        set(pause(), "paused", Value(false));
    }
    Value pause() { return call("instance_find", {Value(object::oPause), Value(0)}); }
};

// ---- card_placement_conditions ----

TEST_F(Placement, TheStackRulesDecideByValueKindLimitAndState)
{
    const auto with = [](Card c, std::vector<std::pair<std::string, Value>> more) {
        for (auto& m : more) c.more.push_back(std::move(m));
        return c;
    };
    const Card nothing{.key = "cWheat", .value = 0};
    const Card worth{.key = "cWood", .value = 5};
    struct Row {
        const char* what;  // self, then the argument
        Card self, argument;
        bool joins;
        std::function<void(Placement&)> setup = nullptr;
    };
    const Row rows[] = {
        // The stack limit, on self's maxStackSize.
        {"one key of value 0, 10 on 20", Card{.value = 0, .listed = 10}, Card{.value = 0, .listed = 20}, true},
        {"one key of value 0, 10 on 21", Card{.value = 0, .listed = 10}, Card{.value = 0, .listed = 21}, false},
        {"a storage chest, 10 on 21", Card{.key = "cStorageChest", .value = 4, .listed = 10},
         Card{.key = "cWood", .value = 5, .listed = 21}, true},
        {"10, on a storage chest of 21", Card{.key = "cWood", .value = 5, .listed = 10},
         Card{.key = "cStorageChest", .value = 4, .listed = 21}, true},
        {"a fortune chest of 10, 21 on it", Card{.key = "cFortuneChest", .value = 5, .listed = 10},
         Card{.key = "cWood", .value = 5, .listed = 21}, true},
        {"self's limit 40, 10 with 25", with(Card{.listed = 10}, {{"maxStackSize", 40}}), Card{.listed = 25}, true},
        {"the argument's limit 40, 10 with 25", Card{.listed = 10}, with(Card{.listed = 25}, {{"maxStackSize", 40}}),
         false},
        // Value rule 1 and rule 2.
        {"value 5, value 0 of another key", worth, nothing, false},
        {"value 0, value 5 of another key", nothing, worth, false},
        {"value 0, value 0 of another key", nothing, Card{.key = "cWood", .value = 0}, false},
        {"value 5, value 3 of another key", worth, Card{.key = "cWheat", .value = 3}, true},
        {"value -2, value 0 of its key", Card{.key = "cWheat", .value = -2}, nothing, true},
        {"value 0.000001 and 0 count as one nature", Card{.value = 0.000001}, Card{.value = 0}, true},
        {"value 0.00002 is worth something", Card{.value = 0.00002}, Card{.value = 0}, false},
        {"value 0.000001 is worth nothing to rule 2", Card{.value = 0.000001}, Card{.key = "cWood", .value = 0}, false},
        // Exceptions of both rules.
        {"a witch on value 5", Card{.key = "cWitch", .type = "Witch", .value = 0}, worth, true},
        {"value 0, a blueprint", nothing, Card{.key = "cVault1", .type = "Blueprint", .value = 5}, true},
        {"value 0, a quest", nothing, Card{.key = "cCouncilQuest0", .type = "Quest", .value = 5}, true},
        {"value 0, a stardrop", nothing, Card{.key = "cStardrop", .value = 2}, true},
        {"a corpse, value 0", Card{.key = "cCorpse", .value = 1}, nothing, true},
        {"value 0, a filled lighthouse", nothing, Card{.key = "cLighthouseFilled", .type = "Building", .value = 5},
         true},
        {"value 0, an advancement", nothing, Card{.key = "cAdvancementSpell", .value = 3}, true},
        {"an advancement, value 0", Card{.key = "cAdvancementBuilding", .value = 3}, nothing, true},
        {"a source of 0, a magnet of 5", Card{.key = "cSoil", .type = "Source", .value = 0},
         Card{.key = "cMagnet", .type = "Building", .value = 5}, true},
        {"a magnet of 0, a source of 5", Card{.key = "cMagnet", .type = "Building", .value = 0},
         Card{.key = "cSoil", .type = "Source", .value = 5}, true},
        {"a source of 0, something else of 5", Card{.key = "cSoil", .type = "Source", .value = 0}, worth, false},
        // Exceptions of rule 2 only.
        {"a beacon of 0, a land of 3", Card{.key = "cBeacon", .value = 0}, Card{.key = "cForest", .type = "Land", .value = 3},
         false},
        {"a beacon of 0, a land of 0", Card{.key = "cBeacon", .value = 0}, Card{.key = "cForest", .type = "Land", .value = 0},
         true},
        {"a land of 0, a beacon of 0", Card{.key = "cForest", .type = "Land", .value = 0}, Card{.key = "cBeacon", .value = 0},
         true},
        {"a lighthouse spire of 0, value 0", Card{.key = "cLighthouseSpire", .value = 0}, nothing, true},
        {"a lighthouse spire of 0, value 5", Card{.key = "cLighthouseSpire", .value = 0}, worth, false},
        // States, pauses, stacking flags and the slot cards.
        {"self jumping", with(Card{}, {{"state", "jump"}}), Card{}, false},
        {"the argument jumping", Card{}, with(Card{}, {{"state", "jump"}}), false},
        {"self grabbed, the argument stacked", with(Card{}, {{"state", "grabbed"}}), with(Card{}, {{"state", "stacked"}}),
         true},
        {"the player paused", Card{}, Card{}, false,
         [](Placement& p) { ASSERT_TRUE(p.s.set_global("playerPaused", Value(true)).ok); }},
        {"the pause menu open", Card{}, Card{}, false, [](Placement& p) { p.set(p.pause(), "paused", Value(true)); }},
        {"self not stackable", with(Card{}, {{"stackable", false}}), Card{}, false},
        {"the argument not stackable", Card{}, with(Card{}, {{"stackable", false}}), false},
        {"self collapsed", with(Card{}, {{"collapsed", true}}), Card{}, false},
        {"the argument collapsed", Card{}, with(Card{}, {{"collapsed", true}}), false},
        {"a trader slot, a card", Card{.key = "cTraderSlot", .type = "Building", .value = 4}, worth, false},
        {"a card, a trader slot", worth, Card{.key = "cTraderSlot", .type = "Building", .value = 4}, false},
        {"a card, a trade hub slot", worth, Card{.key = "cTradeHubSlot", .type = "Building", .value = 7}, false},
        {"a card, an ingredient store slot", worth, Card{.key = "cIngredientStoreSlot", .value = 7}, false},
        {"a chaos gateway slot, a witch", Card{.key = "cChaosGatewaySlot", .value = 7},
         Card{.key = "cWitch", .type = "Witch", .value = 0}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        reset();
        if (r.setup) r.setup(*this);
        const Value self = make(r.self, 300, 300);
        const Value argument = make(r.argument, 900, 300);
        EXPECT_EQ(ask("card_placement_conditions", self, argument), r.joins);
    }
}

TEST_F(Placement, AnEmptyListOnEitherSideCountsBothStacksByTheirTop)
{
    // Self is the top of 25 cards that share its top; its own list names only itself.
    const auto stack_under = [&](const Value& top, int more) {
        for (int i = 0; i < more; ++i) set(make(Card{.listed = 0}, -3000, -3000 - 300 * i), "cardTop", top);
    };
    struct Case {
        const char* what;
        int self_listed, self_sharing;
        int argument_listed, argument_sharing;
        bool joins;
    };
    const Case cases[] = {
        {"both lists filled: 1 + 10", 1, 25, 10, 1, true},
        {"the argument's list empty: 25 + 1 by the board", 1, 25, 0, 1, true},
        {"the argument's list empty: 25 + 6 by the board", 1, 25, 0, 6, false},
        {"self's list empty: 25 + 6 by the board", 0, 25, 3, 6, false},
        {"two lone cards with empty lists", 0, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        const Value self = make(Card{.listed = c.self_listed}, 300, 300);
        const Value argument = make(Card{.listed = c.argument_listed}, 900, 300);
        stack_under(self, c.self_sharing - 1);
        stack_under(argument, c.argument_sharing - 1);
        EXPECT_EQ(ask("card_placement_conditions", self, argument), c.joins);
    }
}

TEST_F(Placement, NoCardIsFalseAndTheFirstFailingTestDecidesBeforeAMissingPauseMenuIsRead)
{
    const Value self = make(Card{}, 300, 300);
    const Value jumping = make(Card{.more = {{"state", "jump"}}}, 900, 300);
    const Value resting = make(Card{}, 1500, 300);
    call("instance_destroy", {pause()});
    EXPECT_FALSE(ask("card_placement_conditions", self, Value(-1)));
    EXPECT_FALSE(ask("card_placement_conditions", self, jumping));
    ASSERT_TRUE(s.set_global("playerPaused", Value(true)).ok);
    EXPECT_FALSE(ask("card_placement_conditions", self, resting));
    // Play on and no pause menu: the read of its variable is the runtime's error.
    ASSERT_TRUE(s.set_global("playerPaused", Value(false)).ok);
    const Answer a = cards_fixture::CallAs(s, self, "card_placement_conditions", {resting});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("Unable to find any instance for object index '" + std::to_string(object::oPause) +
                           "' name 'oPause'"),
              std::string::npos)
        << a.error;
    // The slot rule reads it the same way.
    const Answer slot = cards_fixture::CallAs(s, self, "slot_placement_conditions",
                                              {cards_fixture::MakeInstance(s, object::oVillageSlot, 0, 0)});
    EXPECT_FALSE(slot.ok);
    EXPECT_NE(slot.error.find("oPause"), std::string::npos) << slot.error;
}

// Taking a stack up asks the rule of every stack's top about the carried card in one pass, which
// keeps what it read of the carried card and of the run: each top still gets the answer it would
// get alone, whatever the tops asked before it (the same key again, a key the advancements list
// holds, the carried card's own key, a witch, a stack too tall, a jumping card, a slot card).
TEST_F(Placement, ManyTopsAskedAboutOneCardInOnePassAnswerAsEachAskedAlone)
{
    const Value carried = make(Card{.key = "cWood", .value = 0}, 900, 900);
    const struct {
        const char* what;
        Card top;
        bool joins;
    } tops[] = {
        {"another key of value 0", Card{.key = "cWheat", .value = 0}, false},
        {"an advancement of value 0", Card{.key = "cAdvancementSpell", .value = 0}, true},
        {"the first key again", Card{.key = "cWheat", .value = 0}, false},
        {"the carried card's key", Card{.key = "cWood", .value = 0}, true},
        {"a witch", Card{.key = "cWitch", .type = "Witch", .value = 0}, true},
        {"its key, 30 high", Card{.key = "cWood", .value = 0, .listed = 30}, false},
        {"its key, jumping", Card{.key = "cWood", .value = 0, .more = {{"state", "jump"}}}, false},
        {"its key, worth something", Card{.key = "cWood", .value = 3}, false},
        {"a trader slot", Card{.key = "cTraderSlot", .type = "Building", .value = 0}, false},
        {"the advancement again", Card{.key = "cAdvancementSpell", .value = 0}, true},
    };
    std::vector<Value> made;
    for (const auto& t : tops) made.push_back(make(t.top, 300 + 300 * double(made.size()), 300));
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(tops[i].what);
        EXPECT_EQ(ask("card_placement_conditions", made[i], carried), tops[i].joins) << "asked alone";
    }
    const cards::PlacementAsks pass(carried);
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(tops[i].what);
        EXPECT_EQ(ask("card_placement_conditions", made[i], carried), tops[i].joins) << "asked in the pass";
    }
}

// ---- slot_placement_conditions ----

TEST_F(Placement, SlotsTakeTheCardsTheirOwnerWants)
{
    struct Owner {
        const char* key;
        bool city = false;
        double slots = 2;
    };
    struct Row {
        const char* what;
        Owner owner;
        Card card;
        bool fits;
        std::function<void(Placement&, const Value& card, const Value& slot)> setup = nullptr;
    };
    const Card building{.key = "cHouse", .type = "Building", .value = 3};
    const Card resource{.key = "cCrystal", .type = "Resource", .value = 1};
    const Owner village{"cForestVillage"};
    const Owner city{"cFaerieCity0", true};
    const Row rows[] = {
        {"a building, a village slot", village, building, true},
        {"a building, an autocaster slot", {"cAutocaster"}, building, false},
        {"a building, a fated delegate slot", {"cFatedDelegate"}, building, false},
        {"a building, a jukebox slot", {"cJukebox"}, building, false},
        {"a blueprint, an autocaster slot", {"cAutocaster"}, Card{.key = "cVault1", .type = "Blueprint"}, true},
        {"a blueprint, a village slot", village, Card{.key = "cVault1", .type = "Blueprint"}, false},
        {"a stackable quest, a fated delegate slot", {"cFatedDelegate"},
         Card{.key = "cCouncilQuest0", .type = "Quest"}, true},
        {"an unstackable quest, a fated delegate slot", {"cFatedDelegate"},
         Card{.key = "cCouncilQuest0", .type = "Quest", .more = {{"stackable", false}}}, false},
        {"the astrologian, a village slot", village, Card{.key = "cFamiliarAstrologian", .type = "Witch"}, true},
        {"the astrologian, an autocaster slot", {"cAutocaster"}, Card{.key = "cFamiliarAstrologian", .type = "Witch"},
         false},
        {"the phoenix without fires of industry", village, Card{.key = "cFamiliarPhoenix", .type = "Witch"}, false},
        {"the phoenix with fires of industry", village, Card{.key = "cFamiliarPhoenix", .type = "Witch"}, true,
         [](Placement& p, const Value& card, const Value&) {
             ASSERT_TRUE(p.s.set_global("phoenixFiresOfIndustryID", card).ok);
         }},
        {"a village upgrade at 5 of 6", {"cForestVillage", false, 5}, Card{.key = "cVillageUpgrade", .type = "Building"},
         true},
        {"a village upgrade at 6 of 6", {"cForestVillage", false, 6}, Card{.key = "cVillageUpgrade", .type = "Building"},
         false},
        // The temple of rites takes offerings only.
        {"the temple, a shackled void", {"cTempleOfRites"}, Card{.key = "cShackledVoid", .type = "Witch"}, true},
        {"the temple, a shackled faerie", {"cTempleOfRites"}, Card{.key = "cShackledFaerie", .type = "Witch"}, true},
        {"the temple, a bone", {"cTempleOfRites"}, Card{.key = "cBone"}, true},
        {"the temple, a rite", {"cTempleOfRites"}, Card{.key = "cRiteOfIron"}, true},
        {"the temple, a familiar", {"cTempleOfRites"}, Card{.key = "cFamiliar", .type = "Witch"}, true},
        {"the temple, the player's witch", {"cTempleOfRites"}, Card{.key = "cWitch", .type = "Witch"}, false,
         [](Placement& p, const Value& card, const Value&) { ASSERT_TRUE(p.s.set_global("witchCard", card).ok); }},
        {"the temple, an attack spell", {"cTempleOfRites"}, Card{.key = "cFireball", .type = "Witch"}, false},
        {"the temple, a building", {"cTempleOfRites"}, building, false},
        {"the temple, a resource", {"cTempleOfRites"}, resource, false},
        // Records and the jukebox.
        {"a record, the jukebox", {"cJukebox"}, Card{.key = "cRecordTitle"}, true},
        {"a record, a village slot", village, Card{.key = "cRecordTitle"}, false},
        {"a record, the temple", {"cTempleOfRites"}, Card{.key = "cRecordTitle"}, false},
        {"a record typed as a building, a village slot", village, Card{.key = "cRecordChef", .type = "Building"}, false},
        {"a gateway card, a village slot", village, Card{.key = "cCultOfChaos", .type = "Building"}, false},
        // The slot's own state and the card's purchase.
        {"a building, a taken slot", village, building, false,
         [](Placement& p, const Value& card, const Value& slot) { p.set(slot, "slottedBuildingID", card); }},
        {"a building, a collapsed slot", village, building, false,
         [](Placement& p, const Value&, const Value& slot) { p.set(slot, "collapsed", Value(true)); }},
        {"a bought building", village, Card{.key = "cHouse", .type = "Building", .more = {{"purchaseMade", true}}}, false},
        {"the player paused", village, building, false,
         [](Placement& p, const Value&, const Value&) { ASSERT_TRUE(p.s.set_global("playerPaused", Value(true)).ok); }},
        {"the pause menu open", village, building, false,
         [](Placement& p, const Value&, const Value&) { p.set(p.pause(), "paused", Value(true)); }},
        // City slots.
        {"a building, a city slot", city, building, false},
        {"a stackable resource, a city slot", city, resource, true},
        {"a familiar, a city slot", city, Card{.key = "cFamiliar", .type = "Witch"}, true},
        {"an unstackable resource, a city slot", city, Card{.key = "cCrystal", .more = {{"stackable", false}}}, false},
        {"a chest card as a resource, a city slot", city, Card{.key = "cStorageChest"}, false},
        {"a special chest as a resource, a city slot", city, Card{.key = "cPhoenixTamerChest"}, false},
        {"a gateway card as a resource, a city slot", city, Card{.key = "cLuckySkull"}, true},
        {"a resource, a taken city slot", city, resource, false,
         [](Placement& p, const Value& card, const Value& slot) { p.set(slot, "slottedBuildingID", card); }},
        {"a bought resource, a city slot", city, Card{.key = "cCrystal", .more = {{"purchaseMade", true}}}, false},
        {"a resource, a city slot while paused", city, resource, false,
         [](Placement& p, const Value&, const Value&) { ASSERT_TRUE(p.s.set_global("playerPaused", Value(true)).ok); }},
        {"the temple's slot marked a city slot, a bone", {"cTempleOfRites", true}, Card{.key = "cBone"}, true},
        {"a village slot marked a city slot, a building", {"cForestVillage", true}, building, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        reset();
        const Value owner = make(Card{.key = r.owner.key, .type = r.owner.city ? "City" : "Village", .value = 5}, 600, 300);
        set(owner, "villageSlots", Value(r.owner.slots));
        const Value slot = cards_fixture::MakeInstance(s, object::oVillageSlot, 600, 600);
        set(slot, "originVillage", owner);
        set(slot, "citySlot", Value(r.owner.city));
        const Value card = make(r.card, 1200, 300);
        if (r.setup) r.setup(*this, card, slot);
        EXPECT_EQ(ask("slot_placement_conditions", card, slot), r.fits);
    }
    reset();
    EXPECT_FALSE(ask("slot_placement_conditions", make(building), Value(-1)));
}

// ---- the chest drop rules ----

TEST_F(Placement, AChestTakesResourcesOfItsKindWhileItHasRoomInBothOrientations)
{
    struct Row {
        const char* what;
        Card resource;
        const char* chest_key;
        const char* holds;
        double count;
        bool takes;
    };
    const Card crystal{.key = "cCrystal"};
    const Row rows[] = {
        {"an empty storage chest", crystal, "cStorageChest", "", 0, true},
        {"a chest of crystals", crystal, "cMagnetChest", "cCrystal", 12, true},
        {"a chest of wood", crystal, "cNexusChest", "cWood", 12, false},
        {"59 of 60", crystal, "cStorageChest", "cCrystal", 59, true},
        {"60 of 60", crystal, "cStorageChest", "cCrystal", 60, false},
        {"a special chest", crystal, "cLighthouseCoreChest", "", 0, true},
        {"a corpse", Card{.key = "cCorpse"}, "cStorageChest", "", 0, false},
        {"a building", Card{.key = "cHouse", .type = "Building"}, "cStorageChest", "", 0, false},
        {"a witch card", Card{.key = "cFamiliar", .type = "Witch"}, "cStorageChest", "", 0, false},
        {"a card that is no chest", crystal, "cForest", "", 0, false},
        {"a card that is no chest but holds crystals", crystal, "cMagnet", "cCrystal", 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        reset();
        const Value resource = make(r.resource, 300, 300);
        const Value chest = make(Card{.key = r.chest_key, .type = "Building", .value = 4}, 900, 300);
        set(chest, "storageChestContains", Value(r.holds));
        set(chest, "storageChestContainsCount", Value(r.count));
        EXPECT_EQ(ask("card_placement_conditions_storage_chest_other", resource, chest), r.takes);
        EXPECT_EQ(ask("card_placement_conditions_storage_chest_self", chest, resource), r.takes);
    }
    // A capacity that cannot be compared with the count takes nothing; the pause does not matter.
    reset();
    const Value resource = make(crystal, 300, 300);
    const Value chest = make(Card{.key = "cStorageChest", .type = "Building", .value = 4}, 900, 300);
    ASSERT_TRUE(s.set_global("playerPaused", Value(true)).ok);
    EXPECT_TRUE(ask("card_placement_conditions_storage_chest_other", resource, chest));
    set(chest, "storageChestContainsCountMax", Value());
    EXPECT_FALSE(ask("card_placement_conditions_storage_chest_self", chest, resource));
}

}  // namespace
