// The special cards in the game as it ships: kilnary's own data file in the board room, cards made
// by create_card from the shipped card table and run by their own step, the pointer and the keys
// going in through the window. Selling and banishing, trade and shop slots, the autosorter and
// shedding, watchtowers and Mystic Workflow familiars, the Temple of Rites, the void kings and
// crisis spawns, records and the jukebox. create_card is watched by a recorder that passes every
// call on to the game's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_cards.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

RValue& knl_Script_create_card(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv);

namespace {

using board_room::Call;
using knl::Value;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

constexpr int k_left = 1;
constexpr int k_shift = 16;
constexpr int k_backspace = 8;  // the sell verb's key

// One create_card call: the key asked for (empty for a list), the jump flag and the fifth
// argument as given (undefined when left out).
struct Made {
    std::string key;
    bool jump = false;
    bool joins_given = false;
    bool joins = false;
};
std::vector<Made> g_made;

RValue& record_create_card(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv)
{
    {
        knl::Frame f("record_create_card", self, other, result, argc, argv);
        Made m;
        if (f.arg(0).is_string()) m.key = f.arg(0).text();
        m.jump = f.arg(3).truthy();
        m.joins_given = !f.arg(4).is_undefined();
        m.joins = f.arg(4).truthy();
        g_made.push_back(m);
    }
    return knl_Script_create_card(self, other, result, argc, argv);
}

class SpecialCards : public board_cards::BoardCards {
public:
    void SetUp() override
    {
        g_made.clear();
        board_room::Setup setup;
        setup.rows = {{"knl_Script_create_card", reinterpret_cast<KnlFunction>(&record_create_card)}};
        game = board_room::Board(setup);
        ASSERT_TRUE(game);
        game->mouse_move(10, 10);
        game->step(1);
    }

protected:
    // The create_card calls for the key since a mark.
    std::vector<Made> made_since(size_t from, const std::string& key) const
    {
        std::vector<Made> out;
        for (size_t i = from; i < g_made.size(); ++i)
            if (g_made[i].key == key) out.push_back(g_made[i]);
        return out;
    }
    // A stack of n cards of the key, bottom first, laid 41 apart as the stack spacing lays them.
    std::vector<Value> stack(int n, const char* key, double x, double y, const Value& on = Value())
    {
        std::vector<Value> cards;
        for (int i = 0; i < n; ++i) {
            const Value below = i == 0 ? on : cards.back();
            cards.push_back(make(key, x, y + 41 * (i + (on.is_undefined() ? 0 : 1)), below));
        }
        return cards;
    }
    // The sell verb pressed with the pointer on a board point, Shift held when asked.
    void sell_at(double x, double y, bool shift = false)
    {
        point(x, y);
        if (shift) game->key_down(k_shift);
        game->key_down(k_backspace);
        game->step(1);
        game->key_up(k_backspace);
        if (shift) game->key_up(k_shift);
        game->step(1);
    }
    // The slots of a village, in the order they were made, once its outline has made them.
    std::vector<Value> slots_of(const Value& village)
    {
        std::vector<Value> out;
        for (int i = 0; i < count(object::oVillageSlot); ++i) {
            const Value slot = Call(s(), "instance_find", {Value(object::oVillageSlot), Value(i)});
            if (num(slot, "originVillage") == village.real()) out.push_back(slot);
        }
        return out;
    }
    // Puts the card into the building slot as a drop would.
    void slot_in(const Value& card, const Value& slot)
    {
        set(card, "x", var(slot, "x"));
        set(card, "y", var(slot, "y"));
        set(card, "state", Value("placed"));
        set(card, "buildingSlotID", slot);
        set(slot, "slottedBuildingID", card);
    }
    bool played(size_t from, int snd)
    {
        const auto& log = game->audio_log();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].call == "audio_play_sound" && !log[i].arguments.empty() &&
                log[i].arguments[0] == std::to_string(snd))
                return true;
        return false;
    }
    Value music() { return Call(s(), "instance_find", {Value(object::oMusic), Value(0)}); }
};

// ---- selling and banishing ----

TEST_F(SpecialCards, TheSellVerbTurnsAStackIntoOneStardropPerPointOfValue)
{
    const struct Case {
        const char* key;
        int cards;
        int stardrops;
        bool joins;
    } cases[] = {
        {"cCrystal", 3, 3, true},   // three of value 1
        {"cCrystal", 1, 1, false},  // one of value 1 makes its stardrop without a search
        {"cMana", 1, 2, true},      // one of value 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " x" + std::to_string(c.cards));
        const std::vector<Value> cards = stack(c.cards, c.key, 3600, 2900);
        game->step(3);
        const size_t mark = g_made.size();
        const int before = cards_of("cStardrop");
        const Value& top = cards.back();
        sell_at(3600, num(top, "y") + 90);
        for (const Value& card : cards) EXPECT_FALSE(exists(card));
        const std::vector<Made> made = made_since(mark, "cStardrop");
        ASSERT_EQ(made.size(), size_t(c.stardrops));
        for (const Made& m : made) {
            EXPECT_FALSE(m.jump);
            EXPECT_TRUE(m.joins_given);
            EXPECT_EQ(m.joins, c.joins);
        }
        EXPECT_EQ(cards_of("cStardrop"), before + c.stardrops);
        for (const Value& drop : all_of("cStardrop")) Call(s(), "instance_destroy", {drop});
        game->step(1);
    }
}

TEST_F(SpecialCards, ABlueprintBlocksTheSaleUntilTheFirstSpellbookAndThenSellsForNothing)
{
    set_global("tutorialFirstSpellbook", Value(false));
    const Value crystal = make("cCrystal", 3600, 2900);
    const Value blueprint = make("cAlchemistBlueprint", 3600, 2941, crystal);
    set(blueprint, "value", Value(0));
    game->step(3);
    ASSERT_EQ(text(blueprint, "type"), "Blueprint");
    const size_t mark = g_made.size();
    sell_at(3600, num(blueprint, "y") + 90);
    EXPECT_TRUE(exists(crystal));
    EXPECT_TRUE(exists(blueprint));
    EXPECT_TRUE(made_since(mark, "cStardrop").empty());

    set_global("tutorialFirstSpellbook", Value(true));
    sell_at(3600, num(blueprint, "y") + 90);
    EXPECT_FALSE(exists(crystal));
    EXPECT_FALSE(exists(blueprint));
    EXPECT_EQ(made_since(mark, "cStardrop").size(), 1u) << "the crystal's one point; the blueprint adds none";
}

TEST_F(SpecialCards, AStackWithAnUnsellableCardIsNotSoldAtAll)
{
    const Value unique = Call(s(), "array_get", {global("uniqueSpellCards"), Value(0)});
    const Value wonder = Call(s(), "ds_list_find_value",
                              {var(cards_fixture::GameObject(s()), "wonders_base_list"), Value(0)});
    const struct Case {
        const char* what;
        std::string key;
        const char* field;
        Value value;
    } cases[] = {
        {"a chest holding cards", "cStorageChest", "storageChestContains", Value("cCrystal")},
        {"a unique spell", unique.text(), nullptr, Value()},
        {"a base wonder", wonder.text(), nullptr, Value()},
        {"worth nothing", "cCrystal", "value", Value(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Value crystal = make("cCrystal", 3600, 2900);
        const Value odd = make(c.key.c_str(), 3600, 2941, crystal);
        if (c.field != nullptr) set(odd, c.field, c.value);
        game->step(3);
        const size_t mark = g_made.size();
        sell_at(3600, num(odd, "y") + 90);
        EXPECT_TRUE(exists(crystal));
        EXPECT_TRUE(exists(odd));
        EXPECT_TRUE(made_since(mark, "cStardrop").empty());
        for (const Value& card : {crystal, odd}) Call(s(), "instance_destroy", {card});
        game->step(1);
    }
}

TEST_F(SpecialCards, BanishmentDestroysAnUnsellableStackUnpaidAndOnlyWithTheWonder)
{
    for (bool wonder : {false, true}) {
        SCOPED_TRACE(wonder ? "with the wonder" : "without it");
        set_global("wonderBanishment", Value(wonder));
        const Value crystal = make("cCrystal", 3600, 2900);
        const Value chest = make("cStorageChest", 3600, 2941, crystal);
        set(chest, "storageChestContains", Value("cCrystal"));
        set(chest, "storageChestContainsCount", Value(4));
        game->step(3);
        const size_t mark = g_made.size();
        sell_at(3600, num(chest, "y") + 90, true);
        EXPECT_EQ(exists(crystal), !wonder);
        EXPECT_EQ(exists(chest), !wonder);
        EXPECT_TRUE(made_since(mark, "cStardrop").empty()) << "never paid";
        for (const Value& card : {crystal, chest})
            if (exists(card)) Call(s(), "instance_destroy", {card});
        game->step(1);
    }
    // A sellable stack is paid for first.
    const std::vector<Value> cards = stack(2, "cCrystal", 3600, 2900);
    game->step(3);
    const size_t mark = g_made.size();
    sell_at(3600, num(cards.back(), "y") + 90, true);
    for (const Value& card : cards) EXPECT_FALSE(exists(card));
    EXPECT_EQ(made_since(mark, "cStardrop").size(), 2u);
}

TEST_F(SpecialCards, ADeveloperBuildStrengthensACardOnShiftAndInteract)
{
    const Value forest = make("cForest", 3600, 2900);
    game->step(2);
    for (bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "developer build" : "shipped");
        set_global("devBuild", Value(dev));
        const double hp = num(forest, "currentHP"), bonus = num(forest, "attackBonus");
        point(3600, 2950);
        game->key_down(k_shift);
        game->mouse_button(k_left, true);
        game->step(1);
        game->mouse_button(k_left, false);
        game->key_up(k_shift);
        game->step(2);
        EXPECT_EQ(num(forest, "currentHP"), hp + (dev ? 1 : 0));
        EXPECT_EQ(num(forest, "attackBonus"), bonus + (dev ? 10 : 0));
    }
}

// ---- trade and shop slots ----

class TradeSlots : public SpecialCards {
protected:
    // A slot of the key at (4600, 2900) selling `amount` crystals for `price`.
    Value slot(const char* key, double price, double amount = 2)
    {
        const Value slot = make(key, 4600, 2900);
        set(slot, "tradeSlotValue", Value(price));
        set(slot, "tradeSlotKey", Value("cCrystal"));
        set(slot, "tradeSlotAmount", Value(amount));
        return slot;
    }
    // Takes the stack at (3600, 2900) by its bottom card's nameplate and carries it over the slot;
    // the pointer stays held.
    void carry_to_slot()
    {
        point(3600, 2820);
        game->mouse_button(k_left, true);
        game->step(1);
        for (int i = 1; i <= 4; ++i) point(3600 + 250 * i, 2820 + 20 * i);
        game->step(2);
    }
};

TEST_F(TradeSlots, AStackOfTheCurrencyLightsTheSlotAndPaysThePriceFromItsTop)
{
    // The slot made after the stardrops steps after them: the carried stack has followed the pointer
    // in its own step before the slot moves the change down.
    const std::vector<Value> drops = stack(5, "cStardrop", 3600, 2900);
    const Value hub = slot("cTradeHubSlot", 3);
    game->step(3);
    carry_to_slot();
    ASSERT_EQ(global("grabbedCardID").real(), drops.front().real());
    EXPECT_TRUE(var(hub, "highlight").truthy());
    const double carried_y = num(drops.front(), "y");
    const size_t mark = g_made.size();
    game->mouse_button(k_left, false);
    game->step(1);

    const std::vector<Made> goods = made_since(mark, "cCrystal");
    ASSERT_EQ(goods.size(), 2u);
    for (const Made& m : goods) EXPECT_TRUE(m.jump) << "the goods jump out of the slot";
    for (int i = 2; i < 5; ++i) EXPECT_FALSE(exists(drops[size_t(i)])) << "paid from the top: " << i;
    ASSERT_TRUE(exists(drops[0]));
    ASSERT_TRUE(exists(drops[1]));
    EXPECT_EQ(num(drops[1], "cardTop"), drops[1].real());
    EXPECT_EQ(num(drops[0], "cardTop"), drops[1].real());
    // The change drops 10, besides coming down by its lift as every dropped stack does.
    EXPECT_NEAR(num(drops[0], "y"), carried_y + 10 + num(drops[0], "liftAmount"), 1);
    EXPECT_FALSE(var(hub, "highlight").truthy()) << "the pointer clears it once the stack is let go";
    game->step(2);
    EXPECT_EQ(made_since(mark, "cCrystal").size(), 2u) << "one purchase per drop";
}

TEST_F(TradeSlots, AStackOfExactlyThePriceIsSpentWhole)
{
    slot("cTradeHubSlot", 3, 1);
    const std::vector<Value> drops = stack(3, "cStardrop", 3600, 2900);
    game->step(3);
    carry_to_slot();
    const size_t mark = g_made.size();
    game->mouse_button(k_left, false);
    game->step(1);
    for (const Value& d : drops) EXPECT_FALSE(exists(d));
    EXPECT_EQ(global("grabbedCardID").real(), -4);
    EXPECT_EQ(made_since(mark, "cCrystal").size(), 1u);
    EXPECT_EQ(cards_of("cStardrop"), 0);
}

TEST_F(TradeSlots, OnlyAStackOfTheSlotsOwnCurrencyAndPriceLightsIt)
{
    const struct Case {
        const char* what;
        const char* slot_key;
        const char* currency;
        int cards;
        bool lit;
    } cases[] = {
        {"cooking tokens at a trade hub", "cTradeHubSlot", "cCookingToken", 4, false},
        {"cooking tokens at an ingredient store", "cIngredientStoreSlot", "cCookingToken", 4, true},
        {"too few stardrops", "cTradeHubSlot", "cStardrop", 2, false},
        {"stardrops at a trader", "cTraderSlot", "cStardrop", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Value shop = slot(c.slot_key, 3);
        const std::vector<Value> cards = stack(c.cards, c.currency, 3600, 2900);
        game->step(3);
        carry_to_slot();
        EXPECT_EQ(var(shop, "highlight").truthy(), c.lit);
        const size_t mark = g_made.size();
        game->mouse_button(k_left, false);
        game->step(1);
        EXPECT_EQ(made_since(mark, "cCrystal").size(), c.lit ? 2u : 0u);
        for (const Value& card : cards)
            if (exists(card)) Call(s(), "instance_destroy", {card});
        for (const Value& crystal : all_of("cCrystal")) Call(s(), "instance_destroy", {crystal});
        Call(s(), "instance_destroy", {shop});
        game->step(2);
    }
}

TEST_F(TradeSlots, AMixedStackOrOneLetGoElsewhereBuysNothing)
{
    const Value hub = slot("cTradeHubSlot", 2);
    const Value crystal = make("cCrystal", 3600, 2900);
    const Value drop = make("cStardrop", 3600, 2941, crystal);
    const Value drop2 = make("cStardrop", 3600, 2982, drop);
    game->step(3);
    carry_to_slot();
    EXPECT_FALSE(var(hub, "highlight").truthy());
    game->mouse_button(k_left, false);
    game->step(2);
    EXPECT_TRUE(exists(drop) && exists(drop2));

    // Two stardrops alone, let go away from the slot: lit while carried, nothing bought.
    Call(s(), "instance_destroy", {crystal});
    Call(s(), "instance_destroy", {drop});
    Call(s(), "instance_destroy", {drop2});
    const std::vector<Value> drops = stack(2, "cStardrop", 3600, 2900);
    game->step(3);
    point(3600, 2820);
    game->mouse_button(k_left, true);
    game->step(1);
    point(3900, 3300);
    point(4000, 3400);
    EXPECT_TRUE(var(hub, "highlight").truthy());
    const size_t mark = g_made.size();
    game->mouse_button(k_left, false);
    game->step(2);
    EXPECT_TRUE(made_since(mark, "cCrystal").empty());
    for (const Value& d : drops) EXPECT_TRUE(exists(d));
}

TEST_F(TradeSlots, ShiftAndInteractOnASlotBuyWithStardropsFromTheBoard)
{
    slot("cTradeHubSlot", 3);
    const Value a = make("cStardrop", 3000, 3300);
    const Value b = make("cStardrop", 3300, 3300);
    const Value c = make("cStardrop", 3900, 3300);
    const Value d = make("cStardrop", 4200, 3600);
    game->step(3);
    point(4600, 2950);
    const size_t mark = g_made.size();
    game->key_down(k_shift);
    game->mouse_button(k_left, true);
    game->step(1);
    game->mouse_button(k_left, false);
    game->key_up(k_shift);
    game->step(1);
    EXPECT_EQ(made_since(mark, "cCrystal").size(), 2u);
    EXPECT_EQ(cards_of("cStardrop"), 1) << "three of the four were spent";
    (void)a, (void)b, (void)c, (void)d;
}

TEST_F(TradeSlots, TheChaosGatewayTakesItsSkullsAndOpensASpellChoiceForTheWitch)
{
    const Value witch = make("cWitch", 5200, 3600);
    set_global("chaosGatewayCost", Value(2));
    const std::vector<Value> skulls = stack(2, "cChaosSkull", 3600, 2900);
    const Value gateway = slot("cChaosGatewaySlot", -1);
    game->step(3);
    ASSERT_EQ(global("witchCard").real(), witch.real());
    carry_to_slot();
    EXPECT_TRUE(var(gateway, "highlight").truthy());
    game->mouse_button(k_left, false);
    game->step(1);
    for (const Value& skull : skulls) EXPECT_FALSE(exists(skull));
    ASSERT_EQ(count(object::oSpellChoice), 1);
    const Value choice = Call(s(), "instance_find", {Value(object::oSpellChoice), Value(0)});
    EXPECT_EQ(num(choice, "origin"), witch.real());
    EXPECT_TRUE(var(choice, "chaosGateway").truthy());
    EXPECT_EQ(num(choice, "purchaseCost"), 3);
    EXPECT_EQ(num(witch, "soldPotionX"), num(gateway, "x"));
    EXPECT_EQ(num(witch, "soldPotionY"), num(gateway, "y"));
}

// ---- the autosorter and shedding ----

// A stack lists its bottom card first and the others in the order the cards are visited, the
// newest first: the mana, made before the crystals and laid on top of them, comes after them.
TEST_F(SpecialCards, AnAutosorterStoresOneKeyAFrameInANexusChest)
{
    const Value first = make("cNexusChest", 4600, 2600);
    const Value second = make("cNexusChest", 5000, 2600);
    const Value mana = make("cMana", 3000, 3500);
    const Value sorter = make("cAutosorter", 3600, 2900);
    const std::vector<Value> crystals = stack(3, "cCrystal", 3600, 2900, sorter);
    set(mana, "state", Value("stacked"));
    set(mana, "cardBelow", crystals.back());
    for (const Value& c : {sorter, crystals[0], crystals[1], crystals[2], mana}) set(c, "cardTop", mana);
    int frames = 0;
    while (exists(crystals[0]) && exists(crystals[1]) && exists(crystals[2]) && frames < 10) {
        game->step(1);
        ++frames;
    }
    for (const Value& c : crystals) EXPECT_FALSE(exists(c)) << "the three go in one frame";
    EXPECT_TRUE(exists(mana)) << "the mana waits for a later frame";
    // Of two empty chests the one visited last takes them: the cards are visited newest first.
    EXPECT_EQ(text(first, "storageChestContains"), "cCrystal");
    EXPECT_EQ(num(first, "storageChestContainsCount"), 3);
    EXPECT_EQ(text(second, "storageChestContains"), "");
    game->step(3);
    EXPECT_FALSE(exists(mana));
    EXPECT_EQ(text(second, "storageChestContains"), "cMana");
    EXPECT_EQ(num(second, "storageChestContainsCount"), 1);
    EXPECT_EQ(num(sorter, "cardTop"), sorter.real()) << "the sorter is left alone";
}

TEST_F(SpecialCards, AChestHoldingTheKeyIsFilledFirstThenAnEmptyOneTakesTheRest)
{
    const Value holding = make("cNexusChest", 5000, 2600);
    const Value empty = make("cNexusChest", 4600, 2600);
    game->step(2);
    const double capacity = num(holding, "storageChestContainsCountMax");
    set(holding, "storageChestContains", Value("cCrystal"));
    set(holding, "storageChestContainsCount", Value(capacity - 1));
    const Value sorter = make("cAutosorter", 3600, 2900);
    const std::vector<Value> crystals = stack(5, "cCrystal", 3600, 2900, sorter);
    const auto left = [&] {
        int n = 0;
        for (const Value& c : crystals) n += exists(c) ? 1 : 0;
        return n;
    };
    int frames = 0;
    while (left() == 5 && frames < 10) {
        game->step(1);
        ++frames;
    }
    EXPECT_EQ(num(holding, "storageChestContainsCount"), capacity);
    EXPECT_EQ(num(empty, "storageChestContainsCount"), 0) << "one went in and the holding chest is full";
    EXPECT_EQ(left(), 4);
    game->step(1);
    EXPECT_EQ(num(empty, "storageChestContainsCount"), 4);
    EXPECT_EQ(text(empty, "storageChestContains"), "cCrystal");
    EXPECT_EQ(left(), 0);
}

TEST_F(SpecialCards, AnAutosorterWithoutAChestOrWithOnlyCorpsesStoresNothing)
{
    const Value sorter = make("cAutosorter", 3600, 2900);
    const Value corpse = make("cCorpse", 3600, 2941, sorter);
    const Value crystal = make("cCrystal", 3600, 2982, corpse);
    game->step(5);
    EXPECT_TRUE(exists(crystal)) << "no nexus chest on the board";
    Call(s(), "instance_destroy", {crystal});
    make("cNexusChest", 4600, 2600);
    game->step(5);
    EXPECT_TRUE(exists(corpse)) << "corpses are never sorted";
}

TEST_F(SpecialCards, ACardThatCannotBeStackedOnShedsItsStackWhichLeavesTogether)
{
    const Value base = make("cForest", 3600, 2900);
    const std::vector<Value> above = stack(3, "cCrystal", 3600, 2900, base);
    game->step(3);
    ASSERT_EQ(num(base, "cardTop"), above.back().real());
    set(base, "stackable", Value(false));
    game->step(1);
    EXPECT_EQ(text(above[0], "state"), "jump") << "the card straight on it jumps off";
    EXPECT_EQ(num(above[0], "cardBelow"), -4);
    EXPECT_EQ(num(above[1], "cardBelow"), above[0].real()) << "the cards above keep their links";
    EXPECT_EQ(num(above[2], "cardBelow"), above[1].real());
    for (const Value& c : above) EXPECT_EQ(num(c, "timer"), -1);
    EXPECT_EQ(num(base, "cardTop"), base.real());
    EXPECT_EQ(num(base, "recipeOutputKey"), -1);
}

// ---- watchtowers and Mystic Workflow ----

TEST_F(SpecialCards, AWatchtowerSendsAWitchCardOntoALoneEnemy)
{
    const struct Case {
        const char* what;
        const char* tower;
        bool familiar, witch;
    } cases[] = {
        {"a watchtower with the witch", "cWatchtower", false, true},
        {"a chaos watchtower with a familiar and the witch", "cChaosWatchtower", true, true},
        {"a chaos watchtower with only a familiar", "cChaosWatchtower", true, false},
    };
    const Value witch = make("cWitch", 5200, 3400);
    game->step(2);
    ASSERT_EQ(global("witchCard").real(), witch.real());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Value enemy = make("cVoidling", 4400, 2900);
        const Value tower = make(c.tower, 3400, 2900);
        Value familiar;
        if (c.familiar) familiar = make("cFamiliarScout", 3400, 2941, tower);
        game->step(2);
        if (c.witch) {
            // The witch laid on the stack as its new top.
            set(witch, "x", Value(3400));
            set(witch, "y", Value(c.familiar ? 2982 : 2941));
            set(witch, "state", Value("stacked"));
            set(witch, "cardBelow", c.familiar ? familiar : tower);
            for (const Value& card : {tower, familiar, witch})
                if (!card.is_undefined()) set(card, "cardTop", witch);
        }
        int frames = 0;
        while (num(enemy, "cardTop") == enemy.real() && frames < 60) {
            game->step(1);
            ++frames;
        }
        if (c.witch) {
            ASSERT_LT(frames, 60);
            EXPECT_EQ(num(witch, "cardBelow"), enemy.real());
            EXPECT_EQ(text(witch, "state"), "stacked");
            EXPECT_EQ(num(enemy, "cardTop"), witch.real()) << "the witch card is the enemy's top";
            const Value left_top = c.familiar ? familiar : tower;
            EXPECT_EQ(num(tower, "cardTop"), left_top.real()) << "the tower's stack closes up";
            EXPECT_EQ(num(tower, "timer"), -1);
        } else {
            EXPECT_EQ(num(enemy, "cardTop"), enemy.real());
            EXPECT_EQ(num(familiar, "cardBelow"), tower.real());
        }
        for (const Value& card : {enemy, tower, familiar})
            if (!card.is_undefined()) Call(s(), "instance_destroy", {card});
        set(witch, "state", Value("placed"));
        set(witch, "cardBelow", Value(-4));
        set(witch, "cardTop", witch);
        set(witch, "x", Value(5200));
        set(witch, "y", Value(3400));
        game->step(3);
    }
}

TEST_F(SpecialCards, AMysticWorkflowFamiliarGoesToTheLastFreeSourceAfterItsCountdown)
{
    const Value wonder = make("cMysticWorkflow3", 5200, 3400);
    set_global("wonderMysticWorkflow3", wonder);
    const Value near = make("cCrystalDeposit", 3000, 2900);
    const Value far = make("cCrystalDeposit", 4200, 2900);
    const Value familiar = make("cFamiliarApprentice", 3600, 3400);
    game->step(2);
    ASSERT_TRUE(Call(s(), "wonder_owned_check", {Value("cMysticWorkflow3")}).truthy());
    set(wonder, "productionToggled", Value(false));
    game->step(10);
    EXPECT_EQ(text(familiar, "state"), "placed") << "the wonder is switched off";
    set(wonder, "productionToggled", Value(true));
    int frames = 0;
    while (text(familiar, "state") == "placed" && frames < 30) {
        game->step(1);
        ++frames;
    }
    ASSERT_EQ(text(familiar, "state"), "stacked");
    EXPECT_GE(frames, 3) << "its countdown of 2 runs first";
    EXPECT_EQ(num(familiar, "cardBelow"), far.real()) << "the source listed last";
    EXPECT_EQ(num(near, "cardTop"), near.real());

    // The scout does not count down, and goes to the source left free.
    const Value scout = make("cFamiliarScout", 3600, 3600);
    frames = 0;
    while (text(scout, "state") == "placed" && frames < 30) {
        game->step(1);
        ++frames;
    }
    ASSERT_EQ(text(scout, "state"), "stacked");
    EXPECT_LE(frames, 2);
    EXPECT_EQ(num(scout, "cardBelow"), near.real());
}

// ---- the Temple of Rites ----

class Temple : public SpecialCards {
protected:
    void SetUp() override
    {
        SpecialCards::SetUp();
        temple = make("cTempleOfRites", 3600, 2700);
        for (int i = 0; i < 5 && num(temple, "templeSlotID3") == -1; ++i) game->step(1);
        ASSERT_NE(num(temple, "templeSlotID3"), -1);
    }
    Value slot(int k) { return var(temple, ("templeSlotID" + std::to_string(k)).c_str()); }
    // Cards of the keys put into the three slots; they are run for one frame.
    std::vector<Value> fill(const char* a, const char* b, const char* c)
    {
        std::vector<Value> cards;
        int k = 1;
        for (const char* key : {a, b, c}) {
            cards.push_back(make(key, 3000 + 300 * k, 3500));
            slot_in(cards.back(), slot(k++));
        }
        game->step(1);
        return cards;
    }
    void reopen()
    {
        set(temple, "templeCooldownTimer", Value(0));
        game->step(1);
        ASSERT_FALSE(var(temple, "villageCollapsed").truthy());
    }
    Value temple;
};

TEST_F(Temple, ARiteOfCourageGivesFamiliarsAttackForADayAndClosesTheTempleForThree)
{
    const Value other = make("cFamiliarScout", 5000, 3500);
    game->step(2);
    const double bonus = num(other, "attackBonus");
    const double day = global("dayTimerMax").real();
    const double speed = global("daySpeed").real();
    const std::vector<Value> cards = fill("cRiteOfCourage", "cFamiliarApprentice", "cBone");
    EXPECT_TRUE(global("achRite").truthy());
    EXPECT_TRUE(global("riteOfCourageActive").truthy());
    EXPECT_EQ(num(other, "attackBonus"), bonus + 1);
    EXPECT_TRUE(exists(cards[0])) << "the rite card goes back to the board";
    EXPECT_EQ(num(cards[0], "buildingSlotID"), -1);
    EXPECT_FALSE(exists(cards[1])) << "the familiar is sacrificed";
    EXPECT_FALSE(exists(cards[2])) << "and the bone";
    EXPECT_TRUE(var(temple, "villageCollapsed").truthy());
    EXPECT_DOUBLE_EQ(num(temple, "templeCooldownTimerStart"), 3 * day);
    EXPECT_DOUBLE_EQ(num(temple, "templeCooldownTimer"), 3 * day - speed);
    EXPECT_DOUBLE_EQ(num(temple, "templeActiveTimer"), day - speed);

    // The day runs out (the timer set near its end): courage is taken back, the flag drops.
    set(temple, "templeActiveTimer", Value(speed));
    game->step(2);
    EXPECT_FALSE(global("riteOfCourageActive").truthy());
    EXPECT_EQ(num(other, "attackBonus"), bonus);
    EXPECT_TRUE(var(temple, "villageCollapsed").truthy()) << "still closed";
}

TEST_F(Temple, EachRiteHasItsEffect)
{
    const Value other = make("cFamiliarWarrior", 5000, 3500);
    game->step(2);
    set(other, "hp", Value(10));
    const struct Case {
        const char* rite;
        const char* made;  // a card the rite makes, with how many
        size_t made_count;
        const char* flag;  // a global the rite raises
    } cases[] = {
        {"cRiteOfIron", nullptr, 0, nullptr},
        {"cRiteOfRescue", nullptr, 0, nullptr},
        {"cRiteOfWealth", "cStardrop", 20, nullptr},
        {"cRiteOfAbundance", nullptr, 0, "riteOfAbundanceActive"},
        {"cRiteOfTheNewMoon", "cSummonVoid", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rite);
        set(other, "armor", Value(0));
        set(other, "armorCap", Value(5));
        set(other, "currentHP", Value(num(other, "hp") - 3));
        const double hp_before = num(other, "currentHP");
        const int circles = count(object::oSpellCircle);
        const size_t mark = g_made.size();
        const size_t audio = game->audio_log().size();
        const std::vector<Value> cards = fill(c.rite, "cFamiliarScout", "cBone");
        ASSERT_TRUE(var(temple, "villageCollapsed").truthy());
        EXPECT_TRUE(played(audio, sound::sndRite));
        const std::string rite = c.rite;
        EXPECT_EQ(num(other, "armor"), rite == "cRiteOfIron" ? 1 : 0);
        if (rite == "cRiteOfRescue") {
            EXPECT_EQ(num(other, "currentHP"), hp_before + 2);
            EXPECT_GT(count(object::oSpellCircle), circles);
            EXPECT_TRUE(played(audio, sound::sndHeal));
        } else {
            EXPECT_EQ(num(other, "currentHP"), hp_before);
        }
        if (c.made != nullptr) {
            EXPECT_EQ(made_since(mark, c.made).size(), c.made_count);
        }
        if (c.flag != nullptr) {
            EXPECT_TRUE(global(c.flag).truthy());
        }
        for (const char* k : {"cStardrop", "cSummonVoid"})
            for (const Value& card : all_of(k)) Call(s(), "instance_destroy", {card});
        Call(s(), "instance_destroy", {cards[0]});
        reopen();
    }
}

TEST_F(Temple, TheAcceleratedRitesCloseTheTempleForTwoDays)
{
    const Value wonder = make("cAcceleratedRites3", 5200, 3400);
    game->step(2);
    set_global("wonderAcceleratedRites3", wonder);
    fill("cRiteOfFate", "cFamiliarScout", "cBone");
    EXPECT_TRUE(global("riteOfFateActive").truthy());
    EXPECT_DOUBLE_EQ(num(temple, "templeCooldownTimerStart"), 2 * global("dayTimerMax").real());
}

TEST_F(Temple, WithoutAFamiliarOrWhileClosedNothingHappens)
{
    const std::vector<Value> cards = fill("cRiteOfWealth", "cRiteOfIron", "cBone");
    for (const Value& c : cards) EXPECT_TRUE(exists(c));
    EXPECT_FALSE(var(temple, "villageCollapsed").truthy());
    // The player's witch is no familiar either.
    const Value witch = make("cWitch", 5000, 3500);
    game->step(2);
    ASSERT_EQ(global("witchCard").real(), witch.real());
    Call(s(), "instance_destroy", {cards[1]});
    slot_in(witch, slot(2));
    game->step(2);
    EXPECT_TRUE(exists(witch));
    EXPECT_TRUE(exists(cards[2]));
    // Closed, the temple reads its slots as empty.
    set(temple, "villageCollapsed", Value(true));
    set(temple, "templeCooldownTimer", Value(1000));
    Call(s(), "instance_destroy", {witch});
    const Value shackled = make("cShackledFaerie", 5000, 3500);
    slot_in(shackled, slot(2));
    game->step(2);
    EXPECT_TRUE(exists(shackled));
    reopen();
    game->step(1);
    EXPECT_FALSE(exists(shackled)) << "a shackled faerie is a familiar to the temple";
}

TEST_F(Temple, TheHuntNeverCallsTheLastTwoCitiesAndGivesUpWhenNoneIsLeft)
{
    set_global("cityPrevious", Value(-1));
    set_global("cityPreviousPrevious", Value(-1));
    const Value cities = Call(s(), "ds_list_create");
    Call(s(), "ds_list_add", {cities, Value("cFaerieCity2"), Value("cFaerieCity3")});
    set(cards_fixture::GameObject(s()), "all_faerie_cities", cities);
    std::vector<std::string> called;
    for (int hunt = 0; hunt < 3; ++hunt) {
        SCOPED_TRACE(hunt);
        const size_t mark = g_made.size();
        const size_t log = this->mark();
        const std::vector<Value> cards = fill("cRiteOfTheHunt", "cFamiliarScout", "cBone");
        ASSERT_TRUE(var(temple, "villageCollapsed").truthy()) << "the rite was performed";
        for (size_t i = mark; i < g_made.size(); ++i)
            if (g_made[i].key.rfind("cFaerieCity", 0) == 0) {
                called.push_back(g_made[i].key);
                EXPECT_TRUE(g_made[i].jump);
                EXPECT_TRUE(g_made[i].joins_given);
                EXPECT_FALSE(g_made[i].joins);
            }
        if (hunt == 2) {
            EXPECT_EQ(lines_since(log, "the hunt found no city"), 1);
        }
        Call(s(), "instance_destroy", {cards[0]});
        reopen();
    }
    ASSERT_EQ(called.size(), 2u) << "two cities, then none";
    EXPECT_NE(called[0], called[1]);
    EXPECT_EQ(global("cityPrevious").text(), called[1]);
    EXPECT_EQ(global("cityPreviousPrevious").text(), called[0]);
}

TEST_F(Temple, TheHuntOverAllCitiesSkipsTheLastTwo)
{
    for (int hunt = 0; hunt < 6; ++hunt) {
        SCOPED_TRACE(hunt);
        const std::string previous = global("cityPrevious").text();
        const std::string before = global("cityPreviousPrevious").text();
        const size_t mark = g_made.size();
        const std::vector<Value> cards = fill("cRiteOfTheHunt", "cFamiliarScout", "cBone");
        std::string city;
        for (size_t i = mark; i < g_made.size(); ++i)
            if (g_made[i].key.rfind("cFaerieCity", 0) == 0) city = g_made[i].key;
        ASSERT_FALSE(city.empty());
        EXPECT_NE(city, previous);
        EXPECT_NE(city, before);
        for (const Value& c : all_of(city)) Call(s(), "instance_destroy", {c});
        Call(s(), "instance_destroy", {cards[0]});
        reopen();
    }
}

// ---- void kings and crisis spawns ----

TEST_F(SpecialCards, TheThirdVoidKingSendsThreeGroupsByEnemyFrequencyButNotWhileAPingIsOut)
{
    const struct Case {
        const char* key;
        int frequency;
        int enemies;
    } cases[] = {{"cVoidKing3", 0, 3},      {"cVoidKing3", 1, 3},      {"cVoidKing3", 2, 6},
                 {"cVoidKing3", 3, 6},      {"cSuperVoidKing3", 1, 9}, {"cSuperVoidKing3", 2, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.frequency));
        set_global("settingsEnemyFrequency", Value(c.frequency));
        cards_fixture::MakeInstance(s(), object::oPing, 100, 100);
        const Value king = make(c.key, 3000, 2900);
        const size_t mark = g_made.size();
        game->step(2);
        EXPECT_EQ(made_since(mark, "cVoidBeast").size() + made_since(mark, "cVoidOgre").size(), 0u);
        EXPECT_TRUE(var(king, "voidKingSpawnEnemies").truthy()) << "the request waits";
        while (count(object::oPing) > 0)
            Call(s(), "instance_destroy", {Call(s(), "instance_find", {Value(object::oPing), Value(0)})});
        game->step(2);
        EXPECT_EQ(made_since(mark, "cVoidBeast").size() + made_since(mark, "cVoidOgre").size(), size_t(c.enemies));
        EXPECT_FALSE(var(king, "voidKingSpawnEnemies").truthy());
        EXPECT_EQ(num(king, "mask_index"), knl_asset::sprite::sVoidKingMask);
        if (std::string(c.key) == "cSuperVoidKing3") {
            const Value art = var(king, "voidKingLineartID");
            ASSERT_TRUE(exists(art));
            EXPECT_EQ(num(art, "sprite_index"), knl_asset::sprite::sSuperVoidKing3Lineart);
        }
        game->step(5);
        EXPECT_EQ(made_since(mark, "cVoidBeast").size() + made_since(mark, "cVoidOgre").size(), size_t(c.enemies))
            << "once per request";
        Call(s(), "instance_destroy", {king});
        for (const char* k : {"cVoidBeast", "cVoidOgre"})
            for (const Value& e : all_of(k)) Call(s(), "instance_destroy", {e});
        game->step(1);
    }
}

TEST_F(SpecialCards, TheFirstAndSecondKingsKeepTheirBonusHazeAndPings)
{
    const Value first = make("cVoidKing1", 3000, 2900);
    game->step(2);
    const double counted = Call(s(), "count_void_enemies").real();
    EXPECT_EQ(num(first, "attackBonus"), counted - 1);
    const Value second = make("cSuperVoidKing2", 3600, 2900);
    set(second, "voidKingPingTimerSet", Value(3));
    set(second, "voidKingPingTimer", Value(0));
    const int hazes = count(object::oHaze);
    game->step(1);
    const Value haze = var(second, "hazeID");
    ASSERT_TRUE(exists(haze));
    EXPECT_NEAR(num(haze, "image_xscale"), 9.2, 1e-6);
    EXPECT_NEAR(num(haze, "image_yscale"), 2, 1e-6);
    EXPECT_EQ(count(object::oHaze), hazes + 1);
    // A ping every voidKingPingTimerSet + 1 frames.
    int pings = 0;
    for (int i = 0; i < 12; ++i) {
        const int before = count(object::oPing);
        game->step(1);
        if (count(object::oPing) > before) ++pings;
    }
    EXPECT_EQ(pings, 3);
    game->step(5);
    EXPECT_EQ(count(object::oHaze), hazes + 1) << "made once";
}

TEST_F(SpecialCards, TheWarlordSendsFightersByFrequencyItsChampionOnceAndGrowsStrongerWounded)
{
    const int fighters[] = {1, 3, 4, 5};
    for (int freq = 0; freq < 4; ++freq) {
        SCOPED_TRACE(freq);
        set_global("settingsEnemyFrequency", Value(freq));
        const size_t mark = g_made.size();
        const Value warlord = make("cFaerieWarlord", 3000, 2900);
        game->step(2);
        EXPECT_EQ(made_since(mark, "cFaerieFighter").size(), size_t(fighters[freq]));
        EXPECT_TRUE(made_since(mark, "cFaerieChampion").empty()) << "its champion comes later";
        if (freq == 3) {
            game->step(25);
            EXPECT_EQ(made_since(mark, "cFaerieChampion").size(), 1u);
            game->step(25);
            EXPECT_EQ(made_since(mark, "cFaerieChampion").size(), 1u) << "once in its life";
            const double hp = num(warlord, "hp");
            set(warlord, "currentHP", Value(hp * 0.5));
            set(warlord, "attackBonus", Value(0));
            game->step(1);
            EXPECT_EQ(num(warlord, "attackBonus"), 0) << "half is not below half";
            set(warlord, "currentHP", Value(hp * 0.5 - 1));
            game->step(1);
            EXPECT_EQ(num(warlord, "attackBonus"), 1);
        }
        Call(s(), "instance_destroy", {warlord});
        for (const char* k : {"cFaerieFighter", "cFaerieChampion"})
            for (const Value& e : all_of(k)) Call(s(), "instance_destroy", {e});
        game->step(1);
    }
}

TEST_F(SpecialCards, TheVoidInfectionBreedsMotesOncePerNight)
{
    const Value infection = make("cVoidInfection", 3000, 2900);
    game->step(1);
    const Value night = cards_fixture::MakeInstance(s(), object::oEndOfDay, 0, 0);
    const int motes[] = {0, 1, 2, 3};
    for (int freq = 0; freq < 4; ++freq) {
        SCOPED_TRACE(freq);
        set_global("settingsEnemyFrequency", Value(freq));
        set(night, "step", Value("fight"));
        game->step(2);
        EXPECT_TRUE(var(infection, "voidKingSpawnEnemies").truthy());
        const size_t mark = g_made.size();
        set(night, "step", Value("end"));
        game->step(3);
        EXPECT_EQ(made_since(mark, "cVoidMote").size(), size_t(motes[freq]));
        EXPECT_FALSE(var(infection, "voidKingSpawnEnemies").truthy());
    }
}

// ---- records and the jukebox ----

TEST_F(SpecialCards, ASlottedRecordPlaysItsTrackAndFallsBackToABoardTrackWhenSwitchedOff)
{
    const Value jukebox = make("cJukebox", 3600, 2700);
    game->step(3);
    const std::vector<Value> slots = slots_of(jukebox);
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(num(jukebox, "villageSlotsMax"), num(jukebox, "villageSlots"));
    set(jukebox, "villageSlots", Value(num(jukebox, "villageSlots") + 1));
    game->step(1);
    EXPECT_EQ(num(jukebox, "villageSlotsMax"), num(jukebox, "villageSlots")) << "the maximum follows";

    // A record has no production switch of its own: its card keeps production on, and it stops
    // when it leaves its slot.
    const Value record = make("cRecordChef", 3000, 3400);
    size_t audio = game->audio_log().size();
    slot_in(record, slots[0]);
    game->step(1);
    EXPECT_EQ(global("playingRecordID").real(), record.real());
    EXPECT_TRUE(played(audio, sound::musChef));
    EXPECT_TRUE(var(music(), "loop").truthy());
    EXPECT_TRUE(var(record, "productionToggled").truthy()) << "the music's stop switched it off; it is on again";
    EXPECT_FALSE(global("voidKingMusic").truthy());

    const int board_tracks[] = {sound::musCuriousCoven, sound::musHeartfeltIncantation, sound::musCelestial,
                                sound::musChef, sound::musChaos};
    const struct Case {
        const char* what;
        int blocker;  // an object whose presence keeps the music, or -1
    } cases[] = {{"on the board", -1},
                 {"on the game-over screen", object::oGameOver},
                 {"after the game-over", object::oGameOverOccured},
                 {"during a room transition", object::oRoomTransition}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slot_in(record, slots[0]);
        game->step(2);
        ASSERT_EQ(global("playingRecordID").real(), record.real());
        Value blocker;
        if (c.blocker != -1) blocker = cards_fixture::MakeInstance(s(), c.blocker, 0, 0);
        audio = game->audio_log().size();
        set(record, "buildingSlotID", Value(-1));
        set(slots[0], "slottedBuildingID", Value(-1));
        set(record, "x", Value(3000));
        set(record, "y", Value(3400));
        game->step(1);
        EXPECT_EQ(global("playingRecordID").real(), -1);
        EXPECT_FALSE(var(music(), "loop").truthy());
        int switched = 0;
        for (int track : board_tracks)
            if (played(audio, track)) ++switched;
        EXPECT_EQ(switched, c.blocker == -1 ? 1 : 0);
        if (c.blocker != -1) Call(s(), "instance_destroy", {blocker});
        game->step(1);
    }
}

} // namespace

TEST_F(TradeSlots, ACarriedCardWhoseListNamesAPileOfTheCurrencyPaysNothing)
{
    // A witch carried alone over a trader's slot, her stack list naming the 19 stardrops of a pile
    // as a played run once left it: the slot goes by the cards carried, and she is no price.
    const Value trader = slot("cTraderSlot", 12);
    const std::vector<Value> drops = stack(19, "cStardrop", 2600, 2900);
    const Value witch = make("cWitch", 3600, 2900);
    game->step(3);
    const double wy = num(witch, "y");
    point(num(witch, "x"), wy - 80);
    game->mouse_button(k_left, true);
    game->step(1);
    ASSERT_EQ(global("grabbedCardID").real(), witch.real());
    Value list = Call(s(), "array_create", {Value(0)});
    for (const Value& d : drops) Call(s(), "array_push", {list, d});
    set(witch, "cardsInStack", list);
    for (int i = 1; i <= 4; ++i) point(3600 + 250 * i, wy - 80 + 20 * i);
    game->step(2);
    EXPECT_FALSE(var(trader, "highlight").truthy());
    const size_t mark = g_made.size();
    game->mouse_button(k_left, false);
    game->step(2);
    EXPECT_TRUE(exists(witch)) << "the witch is no price";
    EXPECT_TRUE(made_since(mark, "cCrystal").empty());
    for (const Value& d : drops) EXPECT_TRUE(exists(d));
}
