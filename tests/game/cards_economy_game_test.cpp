// The card economy and its helpers in the game as it ships: automatic purchasing from loose cards
// and chests, the nexus chest feeding buildings, the faerie cities' pay, healing, the placement
// at the centre of the view, and the card helper file's globals, in kilnary's own data file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

// The nexus chest's step runs nexus_automation as the fed card with the chest as other; the test
// stands in for that caller in place of a script the board never calls.
static knl::Fn fx_nexus_automation{"nexus_automation"};
KNL_SCRIPT(fx_nexus_from_chest)
{
    const knl::Value chest = f.arg(0), card = f.arg(1);
    knl::With(chest, [&] { knl::With(card, [&] { fx_nexus_automation(card); }); });
    return f.ret();
}

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sound = knl_asset::sound;

class Economy : public ::testing::Test {
protected:
    void SetUp() override
    {
        board_room::Setup setup;
        setup.rows.push_back({"knl_Script_steam_activate_overlay_browser",
                              reinterpret_cast<KnlFunction>(&knl_Script_fx_nexus_from_chest)});
        game = board_room::Board(setup);
        ASSERT_TRUE(game);
    }
    Scenario& s() { return *game; }

    Value as(const Value& self, const char* name, const std::vector<Value>& args = {})
    {
        const scenario::Answer a = cards_fixture::CallAs(s(), self, name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    Value var(const Value& instance, const char* name) { return s().var(instance.real(), name).value; }
    void set(const Value& instance, const char* name, const Value& v)
    {
        ASSERT_TRUE(s().set_var(instance.real(), name, v).ok) << name;
    }
    bool exists(const Value& instance) { return Call(s(), "instance_exists", {instance}).truthy(); }
    int count(int object_index) { return Call(s(), "instance_number", {Value(object_index)}).to_int(); }
    Value global(const char* name) { return s().global(name).value; }

    // A card made by create_card from the shipped table, without a jump and left where it is
    // put (on the target's stack when one is given); entered in the id list its key belongs to, as the cards keep those lists.
    Value make(const char* key, double x, double y, const char* id_list = nullptr, const Value& target = Value())
    {
        const int before = count(object::oCard);
        const scenario::Answer a = cards_fixture::CallAs(
            s(), cards_fixture::GameObject(s()), "create_card",
            {Value(key), Value(x), Value(y), Value(false), Value(!target.is_undefined()), Value(), target, Value()});
        EXPECT_TRUE(a.ok) << key << ": " << a.error;
        const Value card = Call(s(), "instance_find", {Value(object::oCard), Value(before)});
        if (id_list != nullptr) Call(s(), "ds_list_add", {global(id_list), card});
        return card;
    }
    // A storage chest holding count cards of the key.
    Value chest(double x, double y, const char* holds, int held, bool locked = false)
    {
        const Value c = make("cStorageChest", x, y, "chestIDList");
        set(c, "storageChestContains", Value(holds));
        set(c, "storageChestContainsCount", Value(held));
        set(c, "locked", Value(locked));
        return c;
    }
    // The number of live instances of the object within the distance of a point.
    int near(int object_index, const Value& centre, double distance)
    {
        const double cx = var(centre, "x").real(), cy = var(centre, "y").real();
        int n = 0;
        for (int i = 0; i < count(object_index); ++i) {
            const Value inst = Call(s(), "instance_find", {Value(object_index), Value(i)});
            if (std::hypot(var(inst, "x").real() - cx, var(inst, "y").real() - cy) <= distance) ++n;
        }
        return n;
    }
    int played(int sound_index, size_t from)
    {
        int n = 0;
        for (size_t i = from; i < s().audio_log().size(); ++i) {
            const auto& e = s().audio_log()[i];
            if (e.call == "audio_play_sound" && !e.arguments.empty() && e.arguments[0] == std::to_string(sound_index)) ++n;
        }
        return n;
    }
    // Live structures of a kind, by probing every handle up to one made now.
    int live_lists()
    {
        const Value probe = Call(s(), "ds_list_create");
        int n = 0;
        for (int i = 0; i < probe.to_int(); ++i) n += Call(s(), "ds_exists", {Value(i), Value(knl::ds_type_list)}).truthy();
        Call(s(), "ds_list_destroy", {probe});
        return n;
    }
    // A trade slot selling the key.
    Value trader(double x, double y, const char* sells, int amount)
    {
        const Value slot = make("cTraderSlot", x, y);
        set(slot, "tradeSlotKey", Value(sells));
        set(slot, "tradeSlotAmount", Value(amount));
        set(slot, "wiggleAmount", Value(0));
        return slot;
    }
    std::vector<Value> cards_of(const char* key)
    {
        std::vector<Value> out;
        for (int i = 0; i < count(object::oCard); ++i) {
            const Value c = Call(s(), "instance_find", {Value(object::oCard), Value(i)});
            if (var(c, "key").text() == key) out.push_back(c);
        }
        return out;
    }

    std::unique_ptr<Scenario> game;
};

// ---- automatic purchasing ----

TEST_F(Economy, ExactlyEnoughLooseCardsAreSpentAndTheChestsAreNotTouched)
{
    std::vector<Value> drops;
    for (int i = 0; i < 3; ++i) drops.push_back(make("cStardrop", 3000 + 200 * i, 2600, "stardropIDList"));
    const Value store = chest(3000, 3400, "cStardrop", 5);
    const Value slot = trader(3800, 3000, "cForest", 1);
    const int smoke_at_chest = near(object::oSmoke, store, 150);
    const int forests = int(cards_of("cForest").size());

    EXPECT_TRUE(as(slot, "auto_purchase", {Value("cStardrop"), Value(3)}).is_undefined());
    for (const Value& d : drops) EXPECT_FALSE(exists(d));
    EXPECT_EQ(var(store, "storageChestContainsCount").real(), 5);
    EXPECT_EQ(near(object::oSmoke, store, 150), smoke_at_chest);
    EXPECT_EQ(int(cards_of("cForest").size()), forests + 1);
    EXPECT_EQ(var(slot, "wiggleAmount").real(), 0);
}

TEST_F(Economy, TheChestPaysWhatTheLooseCardsDoNotWithOneBurstOverIt)
{
    const Value a = make("cStardrop", 3000, 2600, "stardropIDList");
    const Value b = make("cStardrop", 3200, 2600, "stardropIDList");
    const Value other_kind = chest(4400, 3400, "cCrystal", 9);
    const Value store = chest(3000, 3600, "cStardrop", 5);
    const Value slot = trader(3800, 3000, "cForest", 1);
    const int smoke = near(object::oSmoke, store, 150), other_smoke = near(object::oSmoke, other_kind, 150);

    as(slot, "auto_purchase", {Value("cStardrop"), Value(4)});
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b));
    EXPECT_EQ(var(store, "storageChestContainsCount").real(), 3);
    EXPECT_EQ(var(store, "storageChestContains").text(), "cStardrop");
    EXPECT_EQ(var(other_kind, "storageChestContainsCount").real(), 9);
    // One ring of eight puffs on the chest's edge.
    EXPECT_EQ(near(object::oSmoke, store, 150) - smoke, 8);
    EXPECT_EQ(near(object::oSmoke, other_kind, 150), other_smoke);
}

TEST_F(Economy, AChestRunEmptyForgetsItsKeyUnlessLocked)
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        const Value store = chest(3000, 3600, "cPotion", 2, locked);
        const Value slot = trader(3800, 3000, "cForest", 1);
        as(slot, "auto_purchase", {Value("cPotion"), Value(2)});
        EXPECT_EQ(var(store, "storageChestContainsCount").real(), 0);
        EXPECT_EQ(var(store, "storageChestContains").text(), locked ? "cPotion" : "");
        Call(s(), "instance_destroy", {store});
    }
}

TEST_F(Economy, ACardInTheMiddleOfAStackIsTakenOutAndTheStackLaidAgain)
{
    const Value bottom = make("cForest", 3000, 2600);
    const Value drop = make("cStardrop", 3000, 2600, "stardropIDList", bottom);
    const Value top = make("cForest", 3000, 2600, nullptr, drop);
    set(bottom, "cardsInStack", knl::Array({bottom, drop, top}));
    ASSERT_EQ(var(top, "cardBelow").real(), drop.real());
    const Value slot = trader(3800, 3000, "cForest", 1);

    as(slot, "auto_purchase", {Value("cStardrop"), Value(1)});
    EXPECT_FALSE(exists(drop));
    EXPECT_EQ(var(top, "cardBelow").real(), bottom.real());
    EXPECT_EQ(var(bottom, "cardTop").real(), top.real());
    EXPECT_EQ(var(top, "y").real(), var(bottom, "y").real() + var(top, "cardStackY").real());
}

TEST_F(Economy, NotEnoughJoltsTheSellerAndPlaysTheRefusalWithoutSpending)
{
    const Value drop = make("cStardrop", 3000, 2600, "stardropIDList");
    const Value store = chest(3000, 3600, "cStardrop", 1);
    const Value slot = trader(3800, 3000, "cForest", 1);
    const Value button = cards_fixture::MakeInstance(s(), object::oButtons, 200, 200);
    set(button, "text", Value("Explore"));
    const int forests = int(cards_of("cForest").size());

    size_t mark = s().audio_log().size();
    as(slot, "auto_purchase", {Value("cStardrop"), Value(3)});
    EXPECT_EQ(var(slot, "wiggleAmount").real(), 1);
    EXPECT_EQ(played(sound::sndBack, mark), 1);

    mark = s().audio_log().size();
    as(button, "auto_purchase", {Value("cStardrop"), Value(3)});
    EXPECT_EQ(var(button, "costScale").real(), var(button, "costScaleMax").real());
    EXPECT_EQ(var(button, "costScale").real(), 2.5);
    EXPECT_EQ(played(sound::sndBack, mark), 1);

    EXPECT_TRUE(exists(drop));
    EXPECT_EQ(var(store, "storageChestContainsCount").real(), 1);
    EXPECT_EQ(int(cards_of("cForest").size()), forests);
    EXPECT_EQ(int(cards_of("cExplore").size()), 0);
}

TEST_F(Economy, TheExploreButtonSellsTheCardOfTheExploreLevel)
{
    const Value button = cards_fixture::MakeInstance(s(), object::oButtons, 200, 200);
    set(button, "text", Value("Explore"));
    struct Case {
        int level;
        const char* sold;
    };
    for (const Case c : {Case{0, "cExplore"}, Case{1, "cExplore1"}, Case{2, "cExplore2"}, Case{3, "cExplore3"},
                         Case{5, "cExplore"}}) {
        SCOPED_TRACE(c.level);
        ASSERT_TRUE(s().set_global("exploreLevel", Value(c.level)).ok);
        set(button, "costExploreCredit", Value(2));
        make("cStardrop", 3000, 2600, "stardropIDList");
        const size_t before = cards_of(c.sold).size();
        as(button, "auto_purchase", {Value("cStardrop"), Value(1)});
        EXPECT_EQ(cards_of(c.sold).size(), before + 1);
        EXPECT_EQ(var(button, "costExploreCredit").real(), 0);
    }
}

TEST_F(Economy, TheSpellsButtonAndTheChaosGatewayOpenASpellChoice)
{
    const Value button = cards_fixture::MakeInstance(s(), object::oButtons, 200, 240);
    set(button, "text", Value("Spells"));
    set(button, "costBlueprintsCredit", Value(2));
    make("cPotion", 3000, 2600, "potionIDList");
    as(button, "auto_purchase", {Value("cPotion"), Value(1)});
    ASSERT_EQ(count(object::oSpellChoice), 1);
    const Value choice = Call(s(), "instance_find", {Value(object::oSpellChoice), Value(0)});
    EXPECT_EQ(var(choice, "origin").real(), button.real());
    EXPECT_EQ(var(choice, "purchaseCost").real(), 3);
    EXPECT_EQ(var(choice, "x").real(), 200);
    EXPECT_EQ(var(button, "costBlueprintsCredit").real(), 0);
    EXPECT_EQ(var(button, "soldPotionX").real(), board_room::Number(s(), "oCamera", "mouse_vector_x") + 10);
    EXPECT_EQ(var(button, "soldPotionY").real(), board_room::Number(s(), "oCamera", "mouse_vector_y") - 300);

    const Value witch = make("cWitch", 2800, 2400);
    ASSERT_TRUE(s().set_global("witchCard", witch).ok);
    const Value gateway = make("cChaosGatewaySlot", 3900, 2900);
    make("cChaosSkull", 3000, 2600, "chaosSkullIDList");
    as(gateway, "auto_purchase", {Value("cChaosSkull"), Value(1)});
    ASSERT_EQ(count(object::oSpellChoice), 2);
    const Value chaos = Call(s(), "instance_find", {Value(object::oSpellChoice), Value(1)});
    EXPECT_EQ(var(chaos, "origin").real(), witch.real());
    EXPECT_TRUE(var(chaos, "chaosGateway").truthy());
    EXPECT_EQ(var(chaos, "purchaseCost").real(), 3);
    EXPECT_EQ(var(chaos, "x").real(), var(gateway, "x").real());
    EXPECT_EQ(var(witch, "soldPotionX").real(), var(gateway, "x").real());
    EXPECT_EQ(var(witch, "soldPotionY").real(), var(gateway, "y").real());
}

TEST_F(Economy, ATradeSlotHandsOverItsAmountAndOtherCardsSellNothing)
{
    for (int i = 0; i < 2; ++i) make("cStardrop", 3000 + 200 * i, 2600, "stardropIDList");
    const Value slot = trader(3800, 3000, "cCouncilQuestGoldenWonder", 3);
    const double given = global("wonderQuestsGiven").real();
    as(slot, "auto_purchase", {Value("cStardrop"), Value(1)});
    const std::vector<Value> sold = cards_of("cCouncilQuestGoldenWonder");
    EXPECT_EQ(sold.size(), 3u);
    EXPECT_EQ(global("wonderQuestsGiven").real(), given + 1);

    // A card that is no trade slot pays and receives nothing.
    const Value forest = make("cForest", 4200, 3000);
    const size_t cards = size_t(count(object::oCard));
    as(forest, "auto_purchase", {Value("cStardrop"), Value(1)});
    EXPECT_EQ(size_t(count(object::oCard)), cards - 1);
    EXPECT_EQ(Call(s(), "ds_list_size", {global("stardropIDList")}).real(), 0);
}

// The price is paid while less than it is spent: nothing for a price of 0 or less, the next
// whole card for a fraction.
TEST_F(Economy, APriceOfNothingSpendsNothingAndAFractionRoundsUp)
{
    struct Case {
        double cost;
        int left;  // of three loose stardrops
    };
    for (const Case c : {Case{0, 3}, Case{-2, 3}, Case{1.5, 1}, Case{0.2, 2}}) {
        SCOPED_TRACE(c.cost);
        std::vector<Value> drops;
        for (int i = 0; i < 3; ++i) drops.push_back(make("cStardrop", 3000 + 200 * i, 2600, "stardropIDList"));
        const Value slot = trader(3800, 3000, "cForest", 1);
        const size_t forests = cards_of("cForest").size();
        as(slot, "auto_purchase", {Value("cStardrop"), Value(c.cost)});
        int left = 0;
        for (const Value& d : drops) left += exists(d);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(cards_of("cForest").size(), forests + 1);
        for (const Value& d : drops)
            if (exists(d)) Call(s(), "instance_destroy", {d});
        Call(s(), "ds_list_clear", {global("stardropIDList")});
    }
}

TEST_F(Economy, ACurrencyWithoutAListStopsWithNothingAndPurchasesLeaveNoLists)
{
    make("cReagents", 3000, 2600, "reagentsIDList");
    const Value slot = trader(3800, 3000, "cForest", 1);
    const int lists = live_lists();
    const scenario::Answer a = cards_fixture::CallAs(s(), slot, "auto_purchase", {Value("cReagents"), Value(1)});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value.real(), 0);
    EXPECT_EQ(cards_of("cReagents").size(), 1u);
    EXPECT_EQ(live_lists(), lists);

    // A hundred purchases from a chest leave as many lists as before (the slot hands over no
    // cards, which come with lists of their own).
    const Value store = chest(3000, 3600, "cStardrop", 60);
    set(slot, "tradeSlotAmount", Value(0));
    const int with_chest = live_lists();
    for (int i = 0; i < 100; ++i) {
        set(store, "storageChestContainsCount", Value(60));
        set(store, "storageChestContains", Value("cStardrop"));
        as(slot, "auto_purchase", {Value("cStardrop"), Value(2)});
    }
    EXPECT_EQ(var(store, "storageChestContainsCount").real(), 58);
    EXPECT_EQ(live_lists(), with_chest);
}

// ---- nexus automation ----

TEST_F(Economy, TheNexusChestFeedsTheFoodProcessorTheIngredientItHolds)
{
    const Value nexus = make("cNexusChest", 2800, 3400);
    set(nexus, "storageChestContains", Value("cPepberry"));
    set(nexus, "storageChestContainsCount", Value(5));
    set(nexus, "locked", Value(false));
    const Value processor = make("cFoodProcessor", 3600, 2600);
    set(processor, "cardsInStack", knl::Array({processor}));

    Call(s(), "steam_activate_overlay_browser", {nexus, processor});
    std::vector<Value> fed = cards_of("cPepberry");
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_EQ(var(fed[0], "cardBelow").real(), processor.real());
    EXPECT_EQ(var(nexus, "storageChestContainsCount").real(), 4);

    // With the pepberry in its stack, the processor needs nothing more.
    set(processor, "cardsInStack", knl::Array({processor, fed[0]}));
    Call(s(), "steam_activate_overlay_browser", {nexus, processor});
    EXPECT_EQ(cards_of("cPepberry").size(), 1u);
    EXPECT_EQ(var(nexus, "storageChestContainsCount").real(), 4);

    // A chest of a key no recipe of the card asks for feeds nothing; no card, nothing.
    set(nexus, "storageChestContains", Value("cStardrop"));
    Call(s(), "steam_activate_overlay_browser", {nexus, processor});
    EXPECT_TRUE(cards_of("cStardrop").empty());
    Call(s(), "steam_activate_overlay_browser", {nexus, Value(-1)});
    EXPECT_EQ(var(nexus, "storageChestContainsCount").real(), 4);
}

TEST_F(Economy, TheNexusChestGivesWhatIsMissingUntilItRunsEmpty)
{
    // The spell archive's first recipe asks for two capri horns.
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        const Value nexus = make("cNexusChest", 2800, 3400);
        set(nexus, "storageChestContains", Value("cCapriHorn"));
        set(nexus, "storageChestContainsCount", Value(1));
        set(nexus, "locked", Value(locked));
        const Value archive = make("cSpellArchive", 3600, 2600);
        set(archive, "cardsInStack", knl::Array({archive}));
        const size_t horns = cards_of("cCapriHorn").size();
        Call(s(), "steam_activate_overlay_browser", {nexus, archive});
        EXPECT_EQ(cards_of("cCapriHorn").size(), horns + 1);
        EXPECT_EQ(var(nexus, "storageChestContainsCount").real(), 0);
        EXPECT_EQ(var(nexus, "storageChestContains").text(), locked ? "cCapriHorn" : "");

        // One already in place and three in the chest: one more is made.
        set(nexus, "storageChestContains", Value("cCapriHorn"));
        set(nexus, "storageChestContainsCount", Value(3));
        const Value in_place = cards_of("cCapriHorn").back();
        set(archive, "cardsInStack", knl::Array({archive, in_place}));
        Call(s(), "steam_activate_overlay_browser", {nexus, archive});
        EXPECT_EQ(cards_of("cCapriHorn").size(), horns + 2);
        EXPECT_EQ(var(nexus, "storageChestContainsCount").real(), 2);
    }
}

// ---- faerie cities and healing ----

TEST_F(Economy, ACityPaysOneMoreThanTheValueAndDoubleWhenFriendly)
{
    const Value city = make("cFaerieCity2", 3600, 2400);
    const Value slot = cards_fixture::MakeInstance(s(), object::oVillageSlot, 3600, 2700);
    set(slot, "originVillage", city);
    const Value seller = make("cForest", 3000, 2600);
    set(seller, "buildingSlotID", slot);
    const double rock = Call(s(), "card_value_get", {Value("cRockGlem")}).real();
    ASSERT_EQ(Call(s(), "card_value_get", {Value("cReagents")}).real(), 3);
    ASSERT_EQ(Call(s(), "card_value_get", {Value("cWitch")}).real(), 0);
    const Value compendium = cards_fixture::MakeInstance(s(), object::oCompendium, 0, 0);

    struct Case {
        const char* what;
        Value self;
        const char* key;
        const char* friendship;
        double pays;
    };
    const Case cases[] = {
        {"value 3 to a neutral city", seller, "cReagents", "Neutral", 4},
        {"value 3 to a friendly city", seller, "cReagents", "Friendly", 8},
        {"value 0 to a neutral city", seller, "cWitch", "Neutral", 1},
        {"value 0 to a friendly city", seller, "cWitch", "Friendly", 2},
        {"the city itself, friendly", city, "cFaerieCity2", "Friendly", (rock + 1) * 2},
        {"the city itself, neutral", city, "cFaerieCity2", "Neutral", rock + 1},
        {"the city in the compendium, friendly", compendium, "cFaerieCity2", "Friendly", rock + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(city, "friendshipState", Value(c.friendship));
        set(compendium, "friendshipState", Value(c.friendship));
        EXPECT_EQ(as(c.self, "faerie_city_sell_value", {Value(c.key)}).real(), c.pays);
    }
    // A card outside any slot has no city to be friends with.
    set(seller, "buildingSlotID", Value(-1));
    EXPECT_EQ(as(seller, "faerie_city_sell_value", {Value("cReagents")}).real(), 4);
}

// A city key that the city table lacks is valued as itself, with one debug line, not an error.
TEST_F(Economy, ACityOutsideTheTableIsValuedAsItself)
{
    const Value city = make("cFaerieCity2", 3600, 2400);
    set(city, "friendshipState", Value("Friendly"));
    set(city, "key", Value("cVoidNest"));
    // The void nest is a city card of the shipped table that the city table does not name.
    ASSERT_EQ(Call(s(), "card_type_get", {Value("cVoidNest")}).text(), "City");
    const double nest = Call(s(), "card_value_get", {Value("cVoidNest")}).real();
    const size_t lines = s().log().size();
    const scenario::Answer a = cards_fixture::CallAs(s(), city, "faerie_city_sell_value", {Value("cVoidNest")});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value.real(), (nest + 1) * 2);
    int mentions = 0;
    for (size_t i = lines; i < s().log().size(); ++i) mentions += s().log()[i].find("cVoidNest") != std::string::npos;
    EXPECT_EQ(mentions, 1);
}

TEST_F(Economy, HealingStopsAtTheMaximumAndRecordsTheWitchsHealingAsAsked)
{
    const Value witch = make("cWitch", 3000, 2600);
    const Value familiar = make("cForest", 3400, 2600);
    ASSERT_TRUE(s().set_global("witchCard", witch).ok);
    struct Case {
        double amount;
        double after;
    };
    for (const Case c : {Case{5, 10}, Case{3, 10}, Case{2, 9}}) {
        SCOPED_TRACE(c.amount);
        for (const Value& card : {witch, familiar}) {
            set(card, "hp", Value(10));
            set(card, "currentHP", Value(7));
        }
        ASSERT_TRUE(s().set_global("witchHealingReceived", Value(-1)).ok);
        const size_t mark = s().audio_log().size();
        as(witch, "witch_heal", {familiar, Value(c.amount)});
        EXPECT_EQ(var(familiar, "currentHP").real(), c.after);
        EXPECT_EQ(global("witchHealingReceived").real(), -1);
        EXPECT_EQ(played(sound::sndHeal, mark), 1);
        as(witch, "witch_heal", {witch, Value(c.amount), Value(false)});
        EXPECT_EQ(var(witch, "currentHP").real(), c.after);
        EXPECT_EQ(global("witchHealingReceived").real(), c.amount);
        EXPECT_EQ(played(sound::sndHeal, mark), 1);
    }
}

// ---- the centre of the view ----

TEST_F(Economy, ACardAtTheCentreLandsOnTheFirstFreeRingOrTheCentreItself)
{
    const Value cam = Call(s(), "view_get_camera", {Value(0)});
    Call(s(), "camera_set_view_pos", {cam, Value(0), Value(0)});
    const Value caller = make("cForest", 5000, 5000);
    as(caller, "card_place_center");
    const double dx = var(caller, "create_x").real() - 960, dy = var(caller, "create_y").real() - 432;
    EXPECT_NEAR(std::hypot(dx, dy), 110, 1e-4);

    // A card covering the whole view: no try is free.
    const Value wall = make("cForest", 960, 432);
    set(wall, "image_xscale", Value(100));
    set(wall, "image_yscale", Value(100));
    as(caller, "card_place_center");
    EXPECT_EQ(var(caller, "create_x").real(), 960);
    EXPECT_EQ(var(caller, "create_y").real(), 432);
}

// ---- the file's globals ----

TEST_F(Economy, EveryHelperOfTheFileIsAGlobalMethodAndCallsThroughItAsDirectly)
{
    const char* const helpers[] = {
        "card_lists", "card_stats_get", "card_localize", "nearby_cards_list", "find_closest",
        "explore_jukebox_chance", "create_card", "crafting_reset", "card_placement_conditions",
        "slot_placement_conditions", "card_placement_conditions_storage_chest_other",
        "card_placement_conditions_storage_chest_self", "card_find", "card_name_get", "card_type_get",
        "card_value_get", "card_sprite_get", "blueprint_known_check", "card_known_check", "card_seen_check",
        "wonder_owned_check", "burst_effect", "sparkle_effect", "card_place_center", "nexus_automation",
        "restack_list", "restack", "add_blueprint_name", "draw_quest_icons", "faerie_city_sell_value",
        "put_in_chest", "link_connections_effect", "witch_heal", "autocaster_check", "fated_delegate_check",
        "auto_purchase", "phoenix_building_check", "phoenix_building_count", "phoenix_calculate_happiness"};
    for (const char* name : helpers) {
        SCOPED_TRACE(name);
        const scenario::Answer bound = s().global(name);
        ASSERT_TRUE(bound.ok) << bound.error;
        ASSERT_TRUE(Call(s(), "is_method", {bound.value}).truthy());
        EXPECT_EQ(Call(s(), "method_get_index", {bound.value}).real(),
                  Call(s(), "asset_get_index", {Value(name)}).real());
    }
    // A heal through the global and one through the script by name do the same.
    const Value a = make("cForest", 3000, 2600), b = make("cForest", 3400, 2600);
    for (const Value& card : {a, b}) {
        set(card, "hp", Value(10));
        set(card, "currentHP", Value(4));
    }
    Call(s(), "method_call", {global("witch_heal"), knl::Array({a, Value(3), Value(false)})});
    Call(s(), "witch_heal", {b, Value(3), Value(false)});
    EXPECT_EQ(var(a, "currentHP").real(), 7);
    EXPECT_EQ(var(b, "currentHP").real(), 7);
}

} // namespace
