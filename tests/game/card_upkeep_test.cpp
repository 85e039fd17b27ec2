// The card's upkeep in the game as it ships: kilnary's own data file in the board room, cards made
// by create_card from the shipped card table and run by their own step. A loaded board restoring
// its stacks, slots and registers; the card registries and achievement flags; storage chests;
// status upkeep; the tutorial triggers (their box replaced by a recorder of the steps asked for);
// quest cards; the housekeeping of languages, outlines, renames and perma-locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/oCard/card_step.h"
#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;

// The tutorial steps asked for, in order: the test's stand-in for the tutorial box.
std::vector<std::string> g_tutorials;
knl::Var g_tutorial_step{"tutorialTextStep"};

RValue& record_tutorial(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv)
{
    knl::Frame f("text_box_tutorial", self, other, result, argc, argv);
    g_tutorials.push_back(Value(knl::global[g_tutorial_step]).text());
    return result;
}

class Upkeep : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_tutorials.clear();
        board_room::Setup setup;
        setup.rows = {{"knl_Script_text_box_tutorial", reinterpret_cast<KnlFunction>(&record_tutorial)}};
        game = board_room::Board(setup);
        ASSERT_TRUE(game);
        game->step(1);
    }

    Scenario& s() { return *game; }
    Value var(const Value& instance, const char* name)
    {
        const scenario::Answer a = game->var(instance.real(), name);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    double num(const Value& instance, const char* name) { return var(instance, name).real(); }
    std::string text(const Value& instance, const char* name) { return var(instance, name).text(); }
    bool flag(const Value& instance, const char* name) { return var(instance, name).truthy(); }
    void set(const Value& instance, const char* name, const Value& v)
    {
        ASSERT_TRUE(game->set_var(instance.real(), name, v).ok) << name;
    }
    Value global(const char* name) { return game->global(name).value; }
    void set_global(const char* name, const Value& v) { ASSERT_TRUE(game->set_global(name, v).ok) << name; }
    bool exists(const Value& instance) { return Call(s(), "instance_exists", {instance}).truthy(); }
    int count(int obj) { return Call(s(), "instance_number", {Value(obj)}).to_int(); }
    std::vector<Value> all_of(const std::string& key)
    {
        std::vector<Value> out;
        for (int i = 0; i < count(object::oCard); ++i) {
            const Value c = Call(s(), "instance_find", {Value(object::oCard), Value(i)});
            if (text(c, "key") == key) out.push_back(c);
        }
        return out;
    }
    // create_card as the game manager makes a card: put down at (x, y), or on `target`.
    Value make(const char* key, double x, double y, const Value& target = Value())
    {
        const int before = count(object::oCard);
        const scenario::Answer a = cards_fixture::CallAs(
            s(), cards_fixture::GameObject(s()), "create_card",
            {Value(key), Value(x), Value(y), Value(false), Value(!target.is_undefined()), Value(), target, Value()});
        EXPECT_TRUE(a.ok) << key << ": " << a.error;
        EXPECT_GT(count(object::oCard), before) << key;
        return Call(s(), "instance_find", {Value(object::oCard), Value(before)});
    }
    // A card as the loader leaves it: a new card instance given its key and its table values,
    // then the saved fields (its depth and state, the key of the card it lay on), and marked just
    // loaded. No creation rules run, as none run for a loaded card.
    Value loaded(const char* key, double x, double y, double depth, const char* state, const char* below = nullptr)
    {
        const Value c = cards_fixture::MakeCard(s(), key, x, y);
        const scenario::Answer a = cards_fixture::CallAs(s(), c, "card_stats_get", {Value(key)});
        EXPECT_TRUE(a.ok) << key << ": " << a.error;
        for (const char* field : {"name", "desc", "flavor", "sprite", "color", "value", "hp", "attack", "type",
                                  "stackable"}) {
            std::string from = std::string("create") + field;
            from[6] = char(std::toupper(from[6]));
            set(c, field, var(c, from.c_str()));
        }
        set(c, "currentHP", var(c, "hp"));
        set(c, "depth", Value(depth));
        set(c, "state", Value(state));
        set(c, "savedCardBelowKey", below == nullptr ? Value(-1) : Value(below));
        set(c, "justLoaded", Value(true));
        return c;
    }
    std::vector<std::string> list(const Value& l) { return cards_fixture::ListTexts(s(), l); }
    // How often a list of ids (as text) names the instance.
    static long listed(const std::vector<std::string>& ids, const Value& instance)
    {
        const std::string n = std::to_string(int(instance.real()));
        return std::count_if(ids.begin(), ids.end(), [&](const std::string& t) {
            return t.size() >= n.size() && t.compare(t.size() - n.size(), n.size(), n) == 0;
        });
    }
    Value game_var(const char* name) { return var(cards_fixture::GameObject(s()), name); }
    // The slots of a village, made by its outline once the village has stepped.
    std::vector<Value> slots_of(const Value& village)
    {
        std::vector<Value> out;
        for (int i = 0; i < count(object::oVillageSlot); ++i) {
            const Value slot = Call(s(), "instance_find", {Value(object::oVillageSlot), Value(i)});
            if (num(slot, "originVillage") == village.real()) out.push_back(slot);
        }
        std::sort(out.begin(), out.end(), [](const Value& a, const Value& b) { return a.real() < b.real(); });
        return out;
    }

    std::unique_ptr<Scenario> game;
};

constexpr double k_stack_step = 41;  // a stacked card lies this far below the card under it

// ---- restoring a loaded board ----

TEST_F(Upkeep, ALoadedStackLinksUpInItsThirdFrameWhateverOrderItsCardsWereMadeIn)
{
    const std::array<const char*, 3> keys = {"cForest", "cBeacon", "cWitch"};
    std::array<int, 3> order = {0, 1, 2};
    std::vector<std::array<Value, 3>> stacks;
    int n = 0;
    do {
        const double x = 2900 + 400 * n, y = n < 3 ? 2800 : 3400;
        std::array<Value, 3> cards;
        for (int i : order) {
            cards[i] = loaded(keys[i], x, y + k_stack_step * i, -i, i == 0 ? "placed" : "stacked",
                              i == 0 ? nullptr : keys[i - 1]);
        }
        stacks.push_back(cards);
        ++n;
    } while (std::next_permutation(order.begin(), order.end()));
    ASSERT_EQ(stacks.size(), 6u);
    const double lift = num(stacks[0][0], "liftTimer");

    game->step(2);
    for (const auto& cards : stacks) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(keys[i]);
            EXPECT_TRUE(flag(cards[i], "justLoaded")) << "still counting down";
            EXPECT_EQ(num(cards[i], "cardBelow"), -4);
            EXPECT_EQ(num(cards[i], "liftTimer"), lift) << "no stage past the restore ran";
            EXPECT_EQ(num(cards[i], "y"), num(cards[0], "y") + k_stack_step * i) << "nothing pushed";
        }
    }

    game->step(1);
    for (size_t k = 0; k < stacks.size(); ++k) {
        SCOPED_TRACE("creation order " + std::to_string(k));
        const auto& cards = stacks[k];
        EXPECT_EQ(num(cards[0], "cardBelow"), -4);
        EXPECT_EQ(num(cards[1], "cardBelow"), cards[0].real());
        EXPECT_EQ(num(cards[2], "cardBelow"), cards[1].real());
        for (const Value& c : cards) {
            EXPECT_EQ(num(c, "cardTop"), cards[2].real()) << "one top for the whole stack";
            EXPECT_FALSE(flag(c, "justLoaded"));
            EXPECT_EQ(num(c, "liftTimer"), lift) << "the restore frame ends the step too";
        }
    }
    game->step(2);
    EXPECT_EQ(text(stacks[0][2], "state"), "stacked");
    EXPECT_EQ(num(stacks[0][2], "cardBelow"), stacks[0][1].real()) << "the links hold in play";
}

TEST_F(Upkeep, AStackedCardLinksOnlyToTheCardStraightAboveOfItsSavedKeyOneDepthBehind)
{
    struct Case {
        const char* what;
        double dx;
        double depth;        // of the upper card, the lower one at 0
        bool stackable;      // of the lower card
        const char* saved;   // the upper card's saved key
        bool links;
    };
    const Case cases[] = {
        {"straight above", 0, -1, true, "cForest", true},
        {"4 off sideways", 4, -1, true, "cForest", true},
        {"5 off sideways", 5, -1, true, "cForest", false},
        {"two depths behind", 0, -2, true, "cForest", false},
        {"same depth", 0, 0, true, "cForest", false},
        {"unstackable below", 0, -1, false, "cForest", false},
        {"another key", 0, -1, true, "cStone", false},
    };
    std::vector<std::pair<Value, Value>> pairs;
    double x = 2900;
    for (const Case& c : cases) {
        const Value lower = loaded("cForest", x, 3000, 0, "placed");
        const Value upper = loaded("cBeacon", x + c.dx, 3000 + k_stack_step, c.depth, "stacked", c.saved);
        set(lower, "stackable", Value(c.stackable));
        pairs.emplace_back(lower, upper);
        x += 350;
    }
    game->step(3);
    for (size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        if (cases[i].links) EXPECT_EQ(num(pairs[i].second, "cardBelow"), pairs[i].first.real());
        else EXPECT_EQ(num(pairs[i].second, "cardBelow"), -4);
    }
}

// A card in a slot is saved on the slot's place; one saved four units off it lay loose beside it.
TEST_F(Upkeep, ALoadedBuildingSitsDownAgainInASlotWithinAUnitOfIt)
{
    const Value village = make("cRuinsVillage", 3600, 2900);
    game->step(3);
    const std::vector<Value> slots = slots_of(village);
    ASSERT_GE(slots.size(), 2u);
    const Value near = loaded("cAlchemist", num(slots[0], "x") + 0.5, num(slots[0], "y"), 0, "placed");
    const Value off = loaded("cAlchemist", num(slots[1], "x"), num(slots[1], "y") - 4, 0, "placed");
    game->step(3);
    EXPECT_EQ(num(near, "buildingSlotID"), slots[0].real());
    EXPECT_EQ(num(slots[0], "slottedBuildingID"), near.real());
    EXPECT_EQ(num(off, "buildingSlotID"), -1) << "4 off lay beside the slot";
    EXPECT_EQ(num(slots[1], "slottedBuildingID"), -1);
}

TEST_F(Upkeep, ABuildingWhoseSlotWentFirstIsDestroyedWithoutAnError)
{
    // A visiting trader leaves at nightfall with its slots before the cards that lay in them.
    const Value village = make("cRuinsVillage", 3600, 2900);
    game->step(3);
    const std::vector<Value> slots = slots_of(village);
    ASSERT_FALSE(slots.empty());
    const Value building = loaded("cAlchemist", num(slots[0], "x"), num(slots[0], "y"), 0, "placed");
    game->step(3);
    ASSERT_EQ(num(building, "buildingSlotID"), slots[0].real());
    ASSERT_TRUE(game->call("instance_destroy", {slots[0]}).ok);
    const scenario::Answer gone = game->call("instance_destroy", {building});
    EXPECT_TRUE(gone.ok) << gone.error;
    game->step(2);
    EXPECT_TRUE(game->running()) << "the destroy event read the gone slot";
}

TEST_F(Upkeep, ACardLoadedOffTheBoardIsPutBackInItsRestoreFrame)
{
    // The playable space ends at x 2600; a loose card, and a stacked one that finds no card below
    // it (the beacon lies far below the forest), are moved back alike.
    const Value loose = loaded("cForest", 2450, 3000, 0, "placed");
    const Value stacked = loaded("cBeacon", 2450, 3400, -1, "stacked", "cForest");
    const double x0 = num(loose, "x"), x1 = num(stacked, "x");
    game->step(2);
    EXPECT_EQ(num(loose, "x"), x0) << "not before the restore";
    game->step(1);
    EXPECT_GT(num(loose, "x"), x0) << "moved towards the centre";
    EXPECT_GT(num(stacked, "x"), x1) << "moved towards the centre";
}

TEST_F(Upkeep, ALoadedCardRegistersItselfByKey)
{
    set_global("voidShieldlingCount", Value(0));
    set_global("fortuneTellerExists", Value(false));
    const Value king1 = loaded("cVoidKing1", 3000, 2900, 0, "placed");
    const Value king2 = loaded("cVoidKing2", 3400, 2900, 0, "placed");
    const Value king3 = loaded("cSuperVoidKing3", 3800, 2900, 0, "placed");
    const Value shield_a = loaded("cVoidShieldling", 3000, 3300, 0, "placed");
    const Value shield_b = loaded("cVoidShieldling", 3400, 3300, 0, "placed");
    const Value teller = loaded("cFortuneTeller", 3800, 3300, 0, "placed");
    const Value vault = loaded("cVault3", 4200, 3300, 0, "placed");
    const Value judge = loaded("cFatedJudge", 4600, 3300, 0, "placed");
    for (const Value& k : {king1, king2, king3}) set(k, "currentHP", Value(0));
    const double king2_sprite = num(king2, "sprite");
    game->step(3);

    EXPECT_EQ(global("voidKing1ID").real(), king1.real());
    EXPECT_EQ(global("voidKing2ID").real(), king2.real());
    EXPECT_EQ(global("voidKing3ID").real(), king3.real());
    EXPECT_EQ(num(king1, "sprite"), sprite::sVoidKing1Defeated);
    EXPECT_EQ(num(king3, "sprite"), sprite::sVoidKing3Defeated);
    EXPECT_FALSE(flag(king1, "stackable"));
    EXPECT_FALSE(flag(king3, "stackable"));
    EXPECT_EQ(num(king2, "sprite"), king2_sprite) << "the second king keeps its image";
    EXPECT_EQ(global("voidShieldlingCount").real(), 2);
    EXPECT_TRUE(global("fortuneTellerExists").truthy());
    EXPECT_EQ(global("wonderVault3").real(), vault.real());
    EXPECT_EQ(global("fatedJudgeID").real(), judge.real());
    (void)shield_a;
    (void)shield_b;
    (void)teller;
}

// ---- registries and achievement flags ----

TEST_F(Upkeep, TheFirstWitchIsThePlayersAndFamiliarsAreTrackedWithoutIt)
{
    set_global("witchCard", Value(-4));
    const Value witch = make("cWitch", 3200, 2900);
    game->step(1);
    const Value second = make("cWitch", 3600, 2900);
    game->step(2);
    EXPECT_EQ(global("witchCard").real(), witch.real());
    const std::vector<std::string> familiars = list(global("familiarTrackerList"));
    EXPECT_EQ(listed(familiars, witch), 0) << "the player's witch is no familiar";
    EXPECT_EQ(listed(familiars, second), 1);
}

TEST_F(Upkeep, ABlueprintIsKnownOnceAndAWonderWithoutItsName)
{
    const size_t names_before = list(game_var("known_blueprints_names")).size();
    make("cStorageChestBlueprint", 3000, 2900);
    make("cStorageChestBlueprint", 3400, 2900);
    make("cVault1", 3800, 2900);
    game->step(2);
    const std::vector<std::string> keys = list(game_var("known_blueprints"));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "cStorageChestBlueprint"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "cVault1"), 1);
    const std::vector<std::string> names = list(game_var("known_blueprints_names"));
    EXPECT_EQ(names.size(), names_before + 1) << "one name: the wonder's is not listed";
    const std::vector<std::string> seen = list(global("known_cards"));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "cVault1"), 1);
}

TEST_F(Upkeep, FourAlchemistsInSlotsEarnTheirAchievementAndThreeDoNot)
{
    set_global("achAlchemists", Value(false));
    const Value village = make("cRuinsVillage", 3600, 2900);
    game->step(3);
    const std::vector<Value> slots = slots_of(village);
    ASSERT_EQ(slots.size(), 4u);
    for (int i = 0; i < 3; ++i) loaded("cAlchemist", num(slots[i], "x"), num(slots[i], "y"), 0, "placed");
    game->step(5);
    EXPECT_FALSE(global("achAlchemists").truthy());
    const Value fourth = loaded("cAlchemist", num(slots[3], "x"), num(slots[3], "y"), 0, "placed");
    game->step(5);
    EXPECT_EQ(num(fourth, "buildingSlotID"), slots[3].real());
    EXPECT_TRUE(global("achAlchemists").truthy());
}

TEST_F(Upkeep, EachCardEntersTheIdListsOfItsRowsOnly)
{
    const char* const lists[] = {"familiarTrackerList", "buildingIDList", "blueprintIDList", "questIDList",
                                 "enemyIDList",         "sourceIDList",   "stardropIDList",  "crystalIDList",
                                 "manaIDList",          "potionIDList",   "chestIDList",     "recordIDList"};
    struct Case {
        const char* key;
        std::vector<std::string> in;
    };
    const Case cases[] = {
        {"cPotion", {"potionIDList"}},
        {"cStorageChest", {"buildingIDList", "chestIDList"}},
        {"cMana", {"manaIDList"}},
        {"cVoidBeast", {"enemyIDList"}},
        {"cCouncilQuest0", {"questIDList"}},
    };
    std::vector<Value> cards;
    double x = 2900;
    for (const Case& c : cases) {
        cards.push_back(make(c.key, x, 2900));
        x += 350;
    }
    game->step(2);
    for (size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(cases[i].key);
        for (const char* l : lists) {
            const bool wanted = std::find(cases[i].in.begin(), cases[i].in.end(), l) != cases[i].in.end();
            EXPECT_EQ(listed(list(global(l)), cards[i]), wanted ? 1 : 0) << l;
        }
    }
    const Value bond = make("cEverburningBond", 3000, 3400);
    make("cVoidTouchedPhoenix", 3600, 3400);
    set_global("voidPhoenixExists", Value(false));
    game->step(2);
    EXPECT_EQ(global("phoenixEverburningBondID").real(), bond.real());
    EXPECT_TRUE(global("voidPhoenixExists").truthy());
}

TEST_F(Upkeep, WarningsTheLighthouseAndAchievementsAreRenewedEveryFrame)
{
    for (const char* flag : {"achMeal", "achGateway", "crisisWarlordWarningGiven", "crisisInfectionWarningGiven"})
        set_global(flag, Value(false));
    const Value mark = make("cFaeriesMark", 2900, 2900);
    const Value sickness = make("cSickness", 3250, 2900);
    const Value lighthouse = make("cLighthouse", 3600, 2900);
    make("cFlameCake", 3950, 2900);
    make("cChaosGateway", 4300, 3400);
    game->step(1);
    EXPECT_TRUE(global("crisisWarlordWarningGiven").truthy());
    EXPECT_EQ(global("crisisWarlordWarningID").real(), mark.real());
    EXPECT_TRUE(global("crisisInfectionWarningGiven").truthy());
    EXPECT_EQ(global("crisisInfectionWarningID").real(), sickness.real());
    EXPECT_EQ(global("lighthouseID").real(), lighthouse.real());
    EXPECT_TRUE(global("achMeal").truthy());
    EXPECT_TRUE(global("achGateway").truthy());
    set_global("lighthouseID", Value(-1));
    game->step(1);
    EXPECT_EQ(global("lighthouseID").real(), lighthouse.real());
}

TEST_F(Upkeep, ACelestialLinkOutOfItsSlotLeavesTheLinkList)
{
    const Value link = make("cCelestialLink", 3400, 2900);
    game->step(1);
    const Value links = game_var("celestial_link_id_list");
    Call(s(), "ds_list_add", {links, link});
    game->step(1);
    EXPECT_EQ(listed(list(links), link), 0);
}

// ---- storage chests ----

TEST_F(Upkeep, OrdinaryChestsHoldByKindVaultAndStorageAdvances)
{
    struct Case {
        bool vault;
        double advances;
        double chest, magnet, nexus;
    };
    const Case cases[] = {{false, 0, 60, 100, 200}, {false, 2, 80, 120, 220}, {true, 3, 1030, 1030, 1030}};
    const Value chest = make("cStorageChest", 3000, 2900);
    const Value magnet = make("cMagnetChest", 3400, 2900);
    const Value nexus = make("cNexusChest", 3800, 2900);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.advances) + (c.vault ? " with the vault" : ""));
        set_global("wonderVault3", c.vault ? Value(chest) : Value(-1));
        set_global("advancementStorageCount", Value(c.advances));
        game->step(1);
        EXPECT_EQ(num(chest, "storageChestContainsCountMax"), c.chest);
        EXPECT_EQ(num(magnet, "storageChestContainsCountMax"), c.magnet);
        EXPECT_EQ(num(nexus, "storageChestContainsCountMax"), c.nexus);
    }
}

TEST_F(Upkeep, AFullFortuneChestPaysForAnExpansionAndTakesItsVillage)
{
    const Value village = make("cRuinsVillage", 3600, 2900);
    game->step(3);
    const std::vector<Value> slots = slots_of(village);
    ASSERT_FALSE(slots.empty());
    const Value chest = loaded("cFortuneChest", num(slots[0], "x"), num(slots[0], "y"), 0, "placed");
    game->step(4);
    ASSERT_EQ(num(chest, "buildingSlotID"), slots[0].real());
    const double max = num(chest, "storageChestContainsCountMax");
    set(chest, "storageChestContainsCount", Value(max + 1));
    game->step(1);
    EXPECT_TRUE(exists(chest)) << "a count above the capacity never opens";

    const double expansions = global("expansionsPerformed").real();
    set_global("daySpeed", Value(1));
    set(chest, "storageChestContainsCount", Value(max));
    game->step(1);
    EXPECT_EQ(global("expansionsPerformed").real(), expansions + 1);
    EXPECT_TRUE(global("playerPaused").truthy());
    EXPECT_EQ(global("daySpeed").real(), 0);
    EXPECT_TRUE(board_room::Number(s(), "oCamera", "expansionTime") != 0);
    EXPECT_EQ(board_room::Number(s(), "oCamera", "rememberedDaySpeed"), 1);
    EXPECT_FALSE(exists(chest));
    EXPECT_FALSE(exists(village));
}

// ---- status upkeep ----

TEST_F(Upkeep, FrozenCardsCannotBeStackedExceptEnemiesAndAThawedWitchCanAgain)
{
    const Value forest = make("cForest", 3000, 2900);
    const Value enemy = make("cVoidBeast", 3400, 2900);
    const Value witch = make("cWitch", 3800, 2900);
    game->step(1);
    set(enemy, "stackable", Value(true));
    for (const Value& c : {forest, enemy, witch}) set(c, "frozen", Value(true));
    game->step(1);
    EXPECT_FALSE(flag(forest, "stackable"));
    EXPECT_TRUE(flag(enemy, "stackable")) << "a frozen enemy keeps its own";
    EXPECT_FALSE(flag(witch, "stackable"));
    set(witch, "frozen", Value(false));
    set(forest, "frozen", Value(false));
    game->step(1);
    EXPECT_TRUE(flag(witch, "stackable"));
    EXPECT_FALSE(flag(forest, "stackable")) << "only a witch thaws back to stackable";
}

TEST_F(Upkeep, LandIsWorthNothingBeforeTheFirstVillage)
{
    set_global("tutorialFirstVillage", Value(false));
    const Value forest = make("cForest", 3000, 2900);
    const Value beacon = make("cBeacon", 3400, 2900);
    game->step(1);
    EXPECT_EQ(num(forest, "value"), -1);
    EXPECT_EQ(num(beacon, "value"), -1);
    set_global("tutorialFirstVillage", Value(true));
    game->step(1);
    EXPECT_EQ(num(forest, "value"), 1);
    EXPECT_EQ(num(beacon, "value"), 5);
    set(forest, "value", Value(3));
    game->step(1);
    EXPECT_EQ(num(forest, "value"), 3) << "a value set otherwise stays";
}

TEST_F(Upkeep, ABoughtCardStepsAsideOnce)
{
    const Value forest = make("cForest", 3400, 2900);
    set(forest, "purchaseMade", Value(true));
    const double x = num(forest, "x"), y = num(forest, "y");
    game->step(1);
    EXPECT_EQ(num(forest, "x"), x + 200);
    EXPECT_EQ(num(forest, "y"), y - 200);
    EXPECT_FALSE(flag(forest, "purchaseMade"));
}

TEST_F(Upkeep, AChosenMoondropComesTwiceWhereThePotionWasSoldAndOnlyForTheWitch)
{
    set_global("witchCard", Value(-4));
    const Value witch = make("cWitch", 3000, 2900);
    const Value other = make("cForest", 3800, 2900);
    game->step(1);
    ASSERT_EQ(global("witchCard").real(), witch.real());
    set(other, "createSpell", Value("cMoondrop"));
    set(witch, "createSpell", Value("cMoondrop"));
    set(witch, "soldPotionX", Value(3400));
    set(witch, "soldPotionY", Value(3300));
    game->step(1);
    EXPECT_EQ(all_of("cMoondrop").size(), 2u) << "two moondrops at the x1 moondrop rate";
    EXPECT_EQ(num(witch, "createSpell"), -1);
    EXPECT_EQ(text(other, "createSpell"), "cMoondrop") << "ignored on a card that is not the witch";
    set(witch, "createSpell", Value("cStorageChestBlueprint"));
    game->step(1);
    EXPECT_EQ(all_of("cStorageChestBlueprint").size(), 1u);
}

TEST_F(Upkeep, WitchCardsGetTheirArmourCapAndTheChaosWitchsFamiliarsLoseTheirAttack)
{
    set_global("witchCard", Value(-4));
    const Value witch = make("cWitch", 3000, 2900);
    const Value familiar = make("cWitch", 3400, 2900);
    const Value ancient = make("cFamiliarAncient", 3800, 2900);
    game->step(1);
    const double hp = num(witch, "hp");
    set_global("chaosIronCount", Value(2));
    game->step(1);
    EXPECT_EQ(num(witch, "armorCap"), hp + 2);
    EXPECT_EQ(num(familiar, "armorCap"), num(familiar, "hp") + 2);
    set_global("wonderRecursiveArmor3", Value(witch));
    game->step(1);
    EXPECT_EQ(num(witch, "armorCap"), hp * 2 + 2);

    set(familiar, "attack", Value(3));
    const double ancient_attack = num(ancient, "attack");
    set_global("currentWitch", Value("chaos"));
    Call(s(), "ds_list_add", {game_var("known_blueprints"), Value("cCultOfChaos")});
    game->step(1);
    EXPECT_EQ(num(familiar, "attack"), 0);
    EXPECT_EQ(num(ancient, "attack"), ancient_attack) << "the ancient familiar keeps its attack";
    EXPECT_GE(global("chaosDailyMinimumArmor").real(), 1);
    EXPECT_EQ(global("chaosDailyMinimumArmor").real(),
              std::max<double>(1, Call(s(), "ds_list_size", {global("familiarTrackerList")}).real()));
}

TEST_F(Upkeep, TheRadiantBeaconGivesEachOrdinaryVillageOneSlotOnce)
{
    const Value village = make("cBogVillage", 3400, 2900);
    game->step(1);
    set(village, "villageSlotsMax", Value(3));
    set(village, "villageSlots", Value(3));
    set_global("wonderRadiantBeacon3", Value(village));
    game->step(3);
    EXPECT_EQ(num(village, "villageSlotsMax"), 4);
    EXPECT_EQ(num(village, "villageSlots"), 4);
    EXPECT_TRUE(flag(village, "radiantBeaconSlotsGranted"));
}

TEST_F(Upkeep, TheVoidBossAndTheMiddleKingAreStackableOnlyWhenUnguarded)
{
    const Value boss = make("cVoidBoss", 2900, 2900);
    set_global("voidShieldlingCount", Value(1));
    game->step(1);
    EXPECT_FALSE(flag(boss, "stackable"));
    set_global("voidShieldlingCount", Value(0));
    game->step(1);
    EXPECT_TRUE(flag(boss, "stackable"));

    const Value king1 = loaded("cVoidKing1", 3400, 2800, 0, "placed");
    const Value king2 = loaded("cVoidKing2", 3800, 2900, 0, "placed");
    const Value king3 = loaded("cVoidKing3", 4200, 3000, 0, "placed");
    game->step(3);
    set(king1, "stackable", Value(true));
    set(king3, "stackable", Value(false));
    game->step(1);
    EXPECT_FALSE(flag(king2, "stackable")) << "a side king is still open";
    EXPECT_EQ(num(king1, "y"), num(king2, "y")) << "the kings stand in one row";
    EXPECT_EQ(num(king3, "y"), num(king2, "y"));
    set(king1, "stackable", Value(false));
    game->step(1);
    EXPECT_TRUE(flag(king2, "stackable"));
    set(king2, "stackable", Value(false));
    set(king2, "currentHP", Value(0));
    game->step(1);
    EXPECT_FALSE(flag(king2, "stackable")) << "a fallen middle king keeps what it has";
}

// ---- tutorial triggers ----

TEST_F(Upkeep, TheFirstVillageOpensSpellsAndGivesOneAlchemistBlueprint)
{
    set_global("tutorialFirstVillage", Value(false));
    set_global("alchemistSpellGiven", Value(false));
    make("cRuinsVillage", 3600, 2900);
    game->step(2);
    make("cBogVillage", 3000, 3300);
    game->step(2);
    EXPECT_EQ(std::count(g_tutorials.begin(), g_tutorials.end(), "spells"), 1);
    EXPECT_EQ(all_of("cAlchemistBlueprint").size(), 1u);
    EXPECT_TRUE(global("tutorialFirstVillage").truthy());
}

TEST_F(Upkeep, ASaveWhoseVillageTutorialWasShownStillGetsTheBlueprintOnce)
{
    set_global("tutorialFirstVillage", Value(true));
    set_global("alchemistSpellGiven", Value(false));
    make("cRuinsVillage", 3600, 2900);
    game->step(3);
    EXPECT_EQ(std::count(g_tutorials.begin(), g_tutorials.end(), "spells"), 0);
    EXPECT_EQ(all_of("cAlchemistBlueprint").size(), 1u);
    EXPECT_TRUE(global("alchemistSpellGiven").truthy());
}

TEST_F(Upkeep, DayTutorialsWaitForTheEndOfDayAndTheEnemyCycleNeedsDayTwenty)
{
    make("cForest", 3000, 2900);
    set_global("tutorialCardLock", Value(false));
    set_global("currentDay", Value(9));
    const Value night = Call(s(), "instance_create_layer", {Value(0), Value(0), Value("Instances"),
                                                             Value(object::oEndOfDay)});
    game->step(2);
    EXPECT_EQ(std::count(g_tutorials.begin(), g_tutorials.end(), "card lock"), 0);
    EXPECT_FALSE(global("tutorialCardLock").truthy());
    Call(s(), "instance_destroy", {night});
    game->step(2);
    EXPECT_EQ(std::count(g_tutorials.begin(), g_tutorials.end(), "card lock"), 1);

    set_global("tutorialEnemyHUDCycle", Value(false));
    for (int i = 0; i < 3; ++i) make("cVoidBeast", 3400 + 300 * i, 3300);
    set_global("currentDay", Value(19));
    game->step(3);
    EXPECT_EQ(std::count(g_tutorials.begin(), g_tutorials.end(), "enemy cycle"), 0);
    set_global("currentDay", Value(20));
    game->step(3);
    EXPECT_EQ(std::count(g_tutorials.begin(), g_tutorials.end(), "enemy cycle"), 1);
}

TEST_F(Upkeep, NothingOpensDuringARoomTransition)
{
    set_global("tutorialFirstVillage", Value(false));
    set_global("alchemistSpellGiven", Value(false));
    set_global("tutorialFirstMoondrop", Value(false));
    const Value transition = Call(s(), "instance_create_layer", {Value(0), Value(0), Value("Instances"),
                                                                  Value(object::oRoomTransition)});
    make("cRuinsVillage", 3600, 2900);
    make("cMoondrop", 3000, 3300);
    game->step(2);
    EXPECT_TRUE(g_tutorials.empty());
    EXPECT_TRUE(all_of("cAlchemistBlueprint").empty());
    EXPECT_FALSE(global("tutorialFirstVillage").truthy());
    Call(s(), "instance_destroy", {transition});
    game->step(2);
    EXPECT_EQ(std::count(g_tutorials.begin(), g_tutorials.end(), "moondrop"), 1);
    EXPECT_EQ(std::count(g_tutorials.begin(), g_tutorials.end(), "spells"), 1);
}

// The rows by key or type: each card names at most one key row and one type row, told once per
// step and told again after a box opened. A card opens the row of its own key or type, and only
// that one; keys that begin as a row's name does (cForest and cFaerieCity0, cMountain and
// cMoondrop, cCrystal and cCorpse) open nothing; and a card whose key or type is changed
// between two steps opens the row of what it holds now, not of what it held.
TEST_F(Upkeep, EachCardOpensTheRowOfItsOwnKeyOrTypeAndNoOther)
{
    const char* const card_flags[] = {"tutorialFirstEnemy",  "tutorialFirstQuest",    "tutorialFirstMoondrop",
                                      "tutorialFirstCity",   "tutorialSecondCity",    "tutorialFirstWaypoint",
                                      "tutorialFirstCorpse"};
    const char* const other_flags[] = {"tutorialFirstVillage", "alchemistSpellGiven", "tutorialFirstSpell",
                                       "tutorialCardLock",     "tutorialAutobuy",     "tutorialWitchPortrait",
                                       "tutorialVillageCollapse", "tutorialToggle",   "tutorialNewMoon",
                                       "tutorialEnemyHUDCycle"};
    for (const char* name : other_flags) set_global(name, Value(true));
    // A faerie city sends enemies onto the board unless the run is peaceful: they would open the
    // enemy row beside the city's own.
    set_global("peacefulMode", Value(true));
    struct Case {
        const char* key;
        const char* changed_field;  // or null: the card keeps what it was made with
        const char* changed_to;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"cMoondrop", nullptr, nullptr, {"moondrop"}},
        {"cFaerieCity0", nullptr, nullptr, {"first city"}},
        {"cFaerieCity1", nullptr, nullptr, {"second city"}},
        {"cFirstWaypoint", nullptr, nullptr, {"waypoint"}},
        {"cCorpse", nullptr, nullptr, {"corpse"}},
        {"cVoidBeast", nullptr, nullptr, {"enemies"}},
        {"cAncientQuest0", nullptr, nullptr, {"quests"}},
        {"cForest", nullptr, nullptr, {}},
        {"cMountain", nullptr, nullptr, {}},
        {"cCrystal", nullptr, nullptr, {}},
        {"cCrystal", "key", "cCorpse", {"corpse"}},
        {"cMoondrop", "key", "cCrystal", {}},
        {"cForest", "type", "Enemy", {"enemies"}},
        {"cVoidBeast", "type", "Land", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.changed_field != nullptr ? std::string(" with its ") + c.changed_field +
                                                                            " made " + c.changed_to
                                                                      : std::string()));
        // Every row shown while the card is made and settles; then the rows opened afresh.
        for (const char* name : card_flags) set_global(name, Value(true));
        const Value card = make(c.key, 3000, 2900);
        game->step(2);
        if (c.changed_field != nullptr) set(card, c.changed_field, Value(c.changed_to));
        g_tutorials.clear();
        for (const char* name : card_flags) set_global(name, Value(false));
        game->step(2);
        EXPECT_EQ(g_tutorials, c.opened);
        Call(s(), "instance_destroy", {card});
        game->step(1);
    }
}

TEST_F(Upkeep, TheFirstBlueprintShowsTheSpellbookButtonWithoutABox)
{
    set_global("tutorialFirstSpell", Value(false));
    const Value button = Call(s(), "instance_create_layer", {Value(0), Value(0), Value("Instances"),
                                                              Value(object::oSpellbookButton)});
    set(button, "onScreen", Value(false));
    make("cStorageChestBlueprint", 3000, 2900);
    game->step(2);
    EXPECT_TRUE(global("tutorialFirstSpell").truthy());
    EXPECT_TRUE(flag(button, "onScreen"));
    EXPECT_TRUE(g_tutorials.empty());
}

TEST_F(Upkeep, FullSpecialChestsOpenIntoWhatTheyHold)
{
    set_global("witchCard", Value(-4));
    const Value witch = make("cWitch", 4600, 3400);
    const Value village = make("cRuinsVillage", 3600, 2900);
    game->step(3);
    const std::vector<Value> slots = slots_of(village);
    ASSERT_EQ(slots.size(), 4u);
    const Value spire = loaded("cLighthouseSpireChest", num(slots[0], "x"), num(slots[0], "y"), 0, "placed");
    const Value phoenix = loaded("cPhoenixTamerChest", 2900, 3400, 0, "placed");
    const Value wonder = loaded("cPhoenixTamerWonderChest", 3300, 3500, 0, "placed");
    game->step(4);
    ASSERT_EQ(num(spire, "buildingSlotID"), slots[0].real());
    const double wonders = global("phoenixTamerWonderCount").real();
    for (const Value& c : {spire, phoenix, wonder})
        set(c, "storageChestContainsCount", var(c, "storageChestContainsCountMax"));
    game->step(1);
    for (const Value& c : {spire, phoenix, wonder}) EXPECT_FALSE(exists(c));
    EXPECT_FALSE(exists(village)) << "the lighthouse chest's village goes with it";
    EXPECT_EQ(all_of("cLighthouseSpire").size(), 1u);
    EXPECT_EQ(all_of("cVoidTouchedPhoenix").size(), 1u);
    ASSERT_EQ(count(object::oSpellChoice), 1);
    const Value choice = Call(s(), "instance_find", {Value(object::oSpellChoice), Value(0)});
    EXPECT_EQ(num(choice, "origin"), witch.real());
    EXPECT_TRUE(flag(choice, "phoenixTamerWonder"));
    EXPECT_EQ(num(choice, "purchaseCost"), 3);
    EXPECT_EQ(num(witch, "soldPotionX"), 3300);
    EXPECT_EQ(num(witch, "soldPotionY"), 3500);
    EXPECT_EQ(global("phoenixTamerWonderCount").real(), wonders + 1);
}

// ---- quest cards ----

TEST_F(Upkeep, AQuestLosesDayTimeUnlessItsStackWorksOnAQuestRecipe)
{
    set_global("daySpeed", Value(1));
    const Value loose = make("cCouncilQuest0", 3000, 2900);
    const Value base = make("cForest", 3600, 2900);
    const Value held = make("cCouncilQuest0", 3600, 2900, base);
    game->step(2);
    ASSERT_EQ(text(held, "state"), "stacked");
    set(base, "recipeOutputType", Value("quest"));
    set(loose, "questTimer", Value(500));
    set(held, "questTimer", Value(500));
    game->step(10);
    EXPECT_EQ(num(loose, "questTimer"), 490);
    EXPECT_EQ(num(held, "questTimer"), 500) << "held while the stack crafts a quest";
    EXPECT_EQ(num(base, "questTimer"), 0) << "no quest, no quest time";
}

TEST_F(Upkeep, AFailedJudgmentQuestFreezesOneOrdinaryVillageOnlyWhileTheJudgeExists)
{
    const Value ruins = make("cRuinsVillage", 3000, 2900);
    const Value bog = make("cBogVillage", 3800, 2900);
    set_global("fatedJudgeID", Value(-1));
    const Value first = make("cFatedJudgeQuest0", 3400, 3400);
    set(first, "questTimer", Value(0));
    game->step(1);
    EXPECT_FALSE(exists(first)) << "out of time, the quest is gone";
    EXPECT_FALSE(flag(ruins, "frozen")) << "no judge, no freeze";

    set_global("fatedJudgeID", Value(ruins));  // any card stands for a judge on the board
    set(ruins, "frozen", Value(true));
    const Value second = make("cFatedJudgeQuest1", 3400, 3400);
    set(second, "questTimer", Value(0));
    game->step(1);
    EXPECT_FALSE(exists(second));
    EXPECT_TRUE(flag(bog, "frozen")) << "the first village not frozen yet";
    const Value third = make("cFatedJudgeQuest2", 3400, 3400);
    set(third, "questTimer", Value(0));
    game->step(1);
    EXPECT_FALSE(exists(third)) << "every village frozen: it goes and freezes nothing";
}

TEST_F(Upkeep, AFulfilledCouncilQuestPaysAFateCardPack)
{
    const Value quest = make("cCouncilQuest0", 3400, 2900);
    game->step(1);
    set(quest, "questFulfilled", Value(true));
    game->step(1);
    EXPECT_FALSE(exists(quest));
    EXPECT_EQ(all_of("cCardPackFate").size(), 1u);
}

TEST_F(Upkeep, TheJudgeNeverDrawsTheSameQuestTwiceRunning)
{
    const Value judge = make("cFatedJudge", 3400, 2900);
    set_global("fatedJudgeQuestPrevious", Value(-1));
    std::string previous;
    for (int i = 0; i < 1000; ++i) {
        set_global("fatedJudgeQuestID", Value(-1));
        game->step(1);
        const std::string drawn = global("fatedJudgeQuestPrevious").text();
        ASSERT_NE(drawn, previous) << "draw " << i;
        previous = drawn;
        const Value quest = global("fatedJudgeQuestID");
        if (exists(quest)) Call(s(), "instance_destroy", {quest});
    }
    EXPECT_TRUE(exists(judge));
}

TEST_F(Upkeep, ReturnOrdersLeaveTheirStackOnceTheJudgeIsGone)
{
    const Value base = make("cForest", 3400, 2900);
    const Value orders = make("cReturnOrders", 3400, 2900, base);
    set_global("fatedJudgeID", Value(base));
    game->step(2);
    ASSERT_EQ(text(orders, "state"), "stacked");
    EXPECT_TRUE(exists(orders));
    set_global("fatedJudgeID", Value(-1));
    game->step(2);
    EXPECT_FALSE(exists(orders));
    EXPECT_TRUE(exists(base));
    EXPECT_EQ(num(base, "cardTop"), base.real()) << "the stack closed up";
}

// ---- housekeeping ----

TEST_F(Upkeep, ACityGetsOneSlotAndTheAncientEmpireAWhiteTallHazeAndALock)
{
    const Value city = make("cFaerieCity0", 3000, 2900);
    set(city, "villageSlots", Value(3));
    const Value empire = make("cAncientEmpire", 4200, 2900);
    game->step(1);
    const Value outline = var(city, "villageOutlineID");
    ASSERT_TRUE(exists(outline));
    EXPECT_EQ(num(outline, "origin"), city.real());
    EXPECT_EQ(num(outline, "villageSlots"), 1);
    EXPECT_TRUE(flag(outline, "city"));
    EXPECT_EQ(num(outline, "y"), num(city, "y") + 80);

    const Value haze = var(empire, "hazeID");
    ASSERT_TRUE(exists(haze));
    EXPECT_EQ(num(haze, "image_blend"), 16777215);
    EXPECT_NEAR(num(haze, "image_yscale"), 1.95, 1e-6);
    EXPECT_EQ(num(haze, "origin"), empire.real());
    EXPECT_TRUE(flag(empire, "locked"));
    EXPECT_EQ(global("ancientEmpireID").real(), empire.real());
    const int hazes = count(object::oHaze);
    game->step(2);
    EXPECT_EQ(count(object::oHaze), hazes) << "one haze only";
}

TEST_F(Upkeep, ALanguageChangeReReadsTheCardsTexts)
{
    const Value forest = make("cForest", 3400, 2900);
    game->step(1);
    const std::string english = text(forest, "name");
    const Value element = var(forest, "nameString");
    set_global("currentLanguage", Value("german"));
    game->step(1);
    EXPECT_NE(text(forest, "name"), english);
    EXPECT_FALSE(flag(forest, "folioCacheName")) << "the name cache was rebuilt in the same step";
    EXPECT_EQ(text(forest, "currentLanguagePrevious"), "german");
    (void)element;
}

TEST_F(Upkeep, ARenameEndsWhenTheTextFieldHasClosed)
{
    const Value forest = make("cForest", 3400, 2900);
    game->step(1);
    set(forest, "renamingCard", Value(true));
    set_global("text_input_output", Value("Ash"));
    set_global("playerPaused", Value(true));
    const Value field = Call(s(), "instance_create_layer", {Value(0), Value(0), Value("Instances"),
                                                             Value(object::ctrl_text_input)});
    game->step(1);
    EXPECT_TRUE(flag(forest, "renamingCard")) << "waits while the field is open";
    Call(s(), "instance_destroy", {field});
    set_global("text_input_output", Value("Ash"));
    game->step(1);
    EXPECT_FALSE(flag(forest, "renamingCard"));
    EXPECT_EQ(text(forest, "customCardName"), "Ash");
    EXPECT_FALSE(global("playerPaused").truthy());
}

TEST_F(Upkeep, APermaLockedCardStaysPermaLockedWhenUnlocked)
{
    const Value slot = make("cTraderSlot", 3400, 2900);
    game->step(1);
    EXPECT_TRUE(flag(slot, "locked"));
    EXPECT_TRUE(flag(slot, "permaLocked"));
    set(slot, "locked", Value(false));
    game->step(1);
    EXPECT_TRUE(flag(slot, "permaLocked"));
}

// ---- the judge's bounded draw ----

Value g_stuck;
Value stuck_draw() { return g_stuck; }
int g_draws = 0;
Value counted_second()
{
    ++g_draws;
    return g_draws < 3 ? Value("cFatedJudgeQuest1") : Value("cFatedJudgeQuest2");
}

TEST(JudgeDraw, AStuckDrawEndsWithTheFirstQuestThatDiffers)
{
    struct Case {
        const char* previous;
        const char* expected;
    };
    const Case cases[] = {{"cFatedJudgeQuest0", "cFatedJudgeQuest1"}, {"cFatedJudgeQuest1", "cFatedJudgeQuest0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previous);
        g_stuck = Value(c.previous);
        EXPECT_EQ(card_step::draw_judgment_quest(Value(c.previous), &stuck_draw).text(), c.expected);
    }
    // Below the bound the draw decides.
    g_draws = 0;
    EXPECT_EQ(card_step::draw_judgment_quest(Value("cFatedJudgeQuest1"), &counted_second).text(), "cFatedJudgeQuest2");
    EXPECT_EQ(g_draws, 3);
}

// ---- the hunt's bounded draw ----

// A draw stuck on one index of the city list, and a roll that never lets a city on the board be
// called again.
Value g_hunt_index;
Value stuck_index(const Value&) { return g_hunt_index; }
Value high_roll() { return Value(99); }

// After its hundred draws the hunt still keeps its rules: of the cities that are not one of the
// last two, it calls one that is not on the board (and not the first faerie city late in the
// day); only when none may be called does it take the first city that is not one of the last two.
TEST_F(Upkeep, TheHuntsLastResortKeepsItsRules)
{
    const std::vector<std::string> cities = list(game_var("all_faerie_cities"));
    ASSERT_GE(cities.size(), 5u);
    const size_t last = cities.size() - 1;
    set_global("cityPrevious", Value(cities[0]));
    set_global("cityPreviousPrevious", Value(cities[1]));
    // Every city but the last on the board; the draws keep landing on the third, which is there.
    std::vector<Value> made;
    for (size_t i = 2; i < last; ++i) made.push_back(make(cities[i].c_str(), 2600 + 300 * double(i), 2400));
    g_hunt_index = Value(2);
    const card_step::HuntDraws stuck{&stuck_index, &high_roll};
    EXPECT_EQ(card_step::hunt_city(stuck).text(), cities[last]) << "the one city not on the board";
    EXPECT_EQ(global("cityPrevious").text(), cities[last]);
    EXPECT_EQ(global("cityPreviousPrevious").text(), cities[0]);

    // The first faerie city is not called in the day's last quarter.
    const auto first = std::find(cities.begin(), cities.end(), "cFaerieCity1");
    if (first != cities.end() && size_t(first - cities.begin()) >= 2) {
        for (const std::string& other : cities)
            if (other != "cFaerieCity1" && Call(s(), "card_find", {Value(other)}).real() == -1)
                made.push_back(make(other.c_str(), 2600, 2900));
        for (const Value& c : made)
            if (text(c, "key") == "cFaerieCity1") Call(s(), "instance_destroy", {c});
        set_global("cityPrevious", Value(cities[0]));
        set_global("cityPreviousPrevious", Value(cities[1]));
        set_global("dayTimer", Value(global("dayTimerMax").real() * 0.8));
        EXPECT_EQ(card_step::hunt_city(stuck).text(), cities[2]) << "late in the day: the first city not just called";
        set_global("cityPrevious", Value(cities[0]));
        set_global("cityPreviousPrevious", Value(cities[1]));
        set_global("dayTimer", Value(0));
        EXPECT_EQ(card_step::hunt_city(stuck).text(), "cFaerieCity1") << "earlier in the day it may be called";
    }

    // Every city on the board: the first that is not one of the last two.
    set_global("cityPrevious", Value(cities[0]));
    set_global("cityPreviousPrevious", Value(cities[1]));
    for (const std::string& other : cities)
        if (Call(s(), "card_find", {Value(other)}).real() == -1) make(other.c_str(), 2600, 3200);
    EXPECT_EQ(card_step::hunt_city(stuck).text(), cities[2]);
}

} // namespace
