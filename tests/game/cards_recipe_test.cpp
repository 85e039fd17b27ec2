// Recipe matching, its rules and crafting time in the game as it ships: kilnary's own data file
// started through the real start-up and run state, cards made by create_card from the shipped
// card table, and find_recipe_for_stack called by name as the card, the way the card step will.
// Small recipe lists written here show what the order of the list decides; the shipped list
// shows the real city and village records.
#include <gtest/gtest.h>

#include <algorithm>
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

class RecipeMatching : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = board_room::Board();
        ASSERT_TRUE(game);
        ASSERT_EQ(global("currentWitch").text(), "celestial");
        ASSERT_EQ(global("dayTimerMax").real(), 9000);
    }

    Value global(const char* name) { return game->global(name).value; }
    void set_global(const char* name, const Value& v) { ASSERT_TRUE(game->set_global(name, v).ok) << name; }
    Value var(const Value& instance, const char* name) { return game->var(instance.real(), name).value; }
    void set(const Value& instance, const char* name, const Value& v)
    {
        ASSERT_TRUE(game->set_var(instance.real(), name, v).ok) << name;
    }
    std::string text(const Value& instance, const char* name) { return var(instance, name).text(); }

    // create_card by name, made by the game manager (no stacking onto cards nearby), laid on
    // `target` when one is given.
    Value make(const std::string& key, const Value& target = Value())
    {
        Scenario& s = *game;
        const int before = Call(s, "instance_number", {Value(object::oCard)}).to_int();
        const double x = 2000 + 300 * (made % 10), y = 2000 + 400 * (made / 10);
        ++made;
        const scenario::Answer a = cards_fixture::CallAs(
            s, cards_fixture::GameObject(s), "create_card",
            {Value(key), Value(x), Value(y), Value(false), Value(false), Value(), target, Value()});
        EXPECT_TRUE(a.ok) << key << ": " << a.error;
        return Call(s, "instance_find", {Value(object::oCard), Value(before)});
    }
    // A stack of the keys, bottom first; a "cWitch" among them is the player's witch card.
    std::vector<Value> stack(const std::vector<std::string>& keys)
    {
        std::vector<Value> cards;
        for (const std::string& k : keys) {
            cards.push_back(make(k, cards.empty() ? Value() : cards.back()));
            if (k == "cWitch") set_global("witchCard", cards.back());
        }
        return cards;
    }
    // The recipe list given as JSON records.
    void recipes(const std::string& json) { set_global("recipeList", Call(*game, "json_parse", {Value(json)})); }

    // find_recipe_for_stack run as the card; it must succeed.
    void find(const Value& card)
    {
        const scenario::Answer a = cards_fixture::CallAs(*game, card, "find_recipe_for_stack");
        ASSERT_TRUE(a.ok) << a.error;
    }
    // Asks for a full check and runs it; the output key as text ("-1" for none).
    std::string check(const Value& card)
    {
        set(card, "manualRecipeCheck", true);
        find(card);
        return text(card, "recipeOutputKey");
    }
    std::vector<double> recorded(const Value& card)
    {
        std::vector<double> ids;
        const Value list = var(card, "recipeCardIDs");
        const int n = Call(*game, "ds_list_size", {list}).to_int();
        for (int i = 0; i < n; ++i) ids.push_back(Call(*game, "ds_list_find_value", {list, Value(i)}).real());
        return ids;
    }
    // A slot of the village card, holding the card (or nothing).
    Value slot_of(const Value& village, const Value& card, bool city = false)
    {
        const Value slot = cards_fixture::MakeInstance(*game, object::oVillageSlot, 500, 500);
        set(slot, "originVillage", village);
        set(slot, "citySlot", city);
        if (!card.is_undefined()) {
            set(slot, "slottedBuildingID", card);
            set(card, "buildingSlotID", slot);
        }
        return slot;
    }

    std::unique_ptr<Scenario> game;
    int made = 0;
};

std::vector<double> ids(std::initializer_list<Value> cards)
{
    std::vector<double> out;
    for (const Value& c : cards) out.push_back(c.real());
    return out;
}

TEST_F(RecipeMatching, TheInitialiserBindsTheMatcherLastInItsFile)
{
    const Value bound = global("find_recipe_for_stack");
    ASSERT_TRUE(Call(*game, "is_method", {bound}).truthy());
    const double index = Call(*game, "asset_get_index", {Value("find_recipe_for_stack")}).real();
    EXPECT_EQ(Call(*game, "method_get_index", {bound}).real(), index);
    EXPECT_GT(index, Call(*game, "asset_get_index", {Value("phoenix_calculate_happiness")}).real());
}

// A forest, a beacon and the witch card found a forest village whichever card lies where: the
// shipped list's first record of the two, with the two recorded in ingredient order and the
// witch card as the caster, started at its full time.
TEST_F(RecipeMatching, AnyOrderOfTheStackTakesTheFirstRecordOfItsIngredients)
{
    const std::vector<std::vector<std::string>> orders = {{"cForest", "cBeacon", "cWitch"},
                                                          {"cBeacon", "cWitch", "cForest"},
                                                          {"cWitch", "cForest", "cBeacon"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0] + " " + order[1] + " " + order[2]);
        const std::vector<Value> cards = stack(order);
        Value forest, beacon, witch;
        for (size_t i = 0; i < 3; ++i) (order[i] == "cForest" ? forest : order[i] == "cBeacon" ? beacon : witch) = cards[i];
        find(cards[0]);  // new cards ask for their first check themselves
        EXPECT_EQ(text(cards[0], "recipeOutputKey"), "cForestVillage");
        EXPECT_EQ(text(cards[0], "recipeOutputType"), "standard");
        EXPECT_EQ(recorded(cards[0]), ids({forest, beacon}));
        EXPECT_EQ(var(cards[0], "recipeWitchID").real(), witch.real());
        EXPECT_EQ(var(cards[0], "timerStart").real(), 1800);
        EXPECT_EQ(var(cards[0], "timer").real(), 1800);
        EXPECT_FALSE(var(cards[0], "manualRecipeCheck").truthy());
        EXPECT_EQ(var(cards[0], "cardTopPrevious").real(), cards[2].real());
    }
}

// The walk takes the first record the stack holds: a key counted k times needs k cards, and an
// earlier record beats a later one that would use more of the stack.
TEST_F(RecipeMatching, TheFirstHeldRecordOfTheListWins)
{
    const std::string three = R"({"key":"three","recipe":["cCrystal","cCrystal","cCrystal"],"type":"standard","craftTime":600})";
    const std::string one = R"({"key":"one","recipe":["cCrystal"],"type":"standard","craftTime":600})";
    const std::string more = R"({"key":"more","recipe":["cCrystal","cCrystal","cForest"],"type":"standard","craftTime":600})";
    const std::vector<Value> cards = stack({"cCrystal", "cForest", "cCrystal", "cForest", "cForest", "cWitch"});
    struct Case {
        std::string list, expected;
    };
    const Case cases[] = {
        {"[" + three + "]", "-1"},
        {"[" + three + "," + more + "]", "more"},
        {"[" + one + "," + more + "]", "one"},
        {"[" + more + "," + one + "]", "more"},
        {"[]", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        recipes(c.list);
        EXPECT_EQ(check(cards[0]), c.expected);
    }
    // The record's ingredient cards in ingredient order, never the witch card.
    recipes("[" + more + "]");
    ASSERT_EQ(check(cards[0]), "more");
    std::vector<double> got = recorded(cards[0]);
    ASSERT_EQ(got.size(), 3u);
    std::sort(got.begin(), got.begin() + 2);
    EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 2), ids({cards[0], cards[2]}));
    EXPECT_TRUE(got[2] == cards[1].real() || got[2] == cards[3].real() || got[2] == cards[4].real());
    // A list that is no array is an empty walk.
    set_global("recipeList", Value(3));
    EXPECT_EQ(check(cards[0]), "-1");
    EXPECT_EQ(var(cards[0], "timer").real(), -1);
}

// A familiar that stands for an ingredient serves it but is never recorded; the recipe starts
// when its record names a familiar, whose place the count then leaves out.
TEST_F(RecipeMatching, AWitchCardServesAnIngredientButIsNeverRecorded)
{
    recipes(R"([{"key":"warrior","recipe":["cFamiliarWarrior","cCrystal"],"type":"standard","craftTime":600},
                {"key":"envoy","recipe":["cFamiliarEnvoy","cForest"],"type":"standard","craftTime":600}])");
    const std::vector<Value> warrior = stack({"cCrystal", "cFamiliarWarrior"});
    EXPECT_EQ(check(warrior[0]), "warrior");
    EXPECT_EQ(recorded(warrior[0]), ids({warrior[0]}));
    EXPECT_EQ(var(warrior[0], "recipeWitchID").real(), warrior[1].real());
    EXPECT_EQ(var(warrior[0], "timer").real(), 600);

    const std::vector<Value> envoy = stack({"cForest", "cFamiliarEnvoy"});
    EXPECT_EQ(check(envoy[0]), "envoy");
    EXPECT_EQ(recorded(envoy[0]), ids({envoy[0]}));
    EXPECT_EQ(var(envoy[0], "timer").real(), -1) << "one card recorded of two needed";
}

// A stack with a blueprint and a sword passes over records that are no blueprint's, the one-card
// sword record of the shipped list's kind among them.
TEST_F(RecipeMatching, ABlueprintWithASwordSkipsRecordsThatAreNoBlueprints)
{
    recipes(R"([{"key":"cSword","recipe":["cSword"],"type":"standard","craftTime":600},
                {"key":"forged","recipe":["cSword"],"type":"blueprint","craftTime":600}])");
    const std::vector<Value> cards = stack({"cAlchemistBlueprint", "cSword", "cWitch"});
    EXPECT_EQ(check(cards[0]), "forged");
    // Without the blueprint the sword record is taken (by a familiar: the player's own witch card
    // may not take a sword under this witch, and the walk would not go on).
    const std::vector<Value> plain = stack({"cCrystal", "cSword", "cFamiliarWarrior"});
    EXPECT_EQ(check(plain[0]), "cSword");
}

// Nothing changed and no re-check asked: the call leaves everything, the timer too.
TEST_F(RecipeMatching, AnUnchangedStackIsLeftAlone)
{
    const std::vector<Value> cards = stack({"cForest", "cBeacon", "cWitch"});
    find(cards[0]);
    ASSERT_EQ(text(cards[0], "recipeOutputKey"), "cForestVillage");
    set(cards[0], "timer", 700);
    recipes("[]");
    find(cards[0]);
    EXPECT_EQ(var(cards[0], "timer").real(), 700);
    EXPECT_EQ(text(cards[0], "recipeOutputKey"), "cForestVillage");
    EXPECT_EQ(recorded(cards[0]).size(), 2u);
    // A card laid on top is a change.
    const Value more = make("cCrystal", cards[2]);
    ASSERT_EQ(var(cards[0], "cardTop").real(), more.real());
    find(cards[0]);
    EXPECT_EQ(text(cards[0], "recipeOutputKey"), "-1");
    EXPECT_EQ(var(cards[0], "timer").real(), -1);
    EXPECT_EQ(var(cards[0], "cardTopPrevious").real(), more.real());
}

// An ordinary card lying alone crafts nothing; the lone crafters and buildings do look.
TEST_F(RecipeMatching, ALoneOrdinaryCardCraftsNothing)
{
    recipes(R"([{"key":"beacon","recipe":["cSummonBeacon"],"type":"standard","craftTime":600},
                {"key":"any","recipe":[],"type":"standard","craftTime":600}])");
    const Value crystal = make("cCrystal");
    EXPECT_EQ(check(crystal), "-1");
    const Value beacon = make("cSummonBeacon");
    EXPECT_EQ(check(beacon), "beacon");
    EXPECT_EQ(var(beacon, "timer").real(), 600) << "a lone crafter needs no witch";
}

// The lone envoy familiar in a city slot takes the warrior familiar's moondrop record of the
// shipped city table; by the city's friendship the start follows the war and friendship cases.
TEST_F(RecipeMatching, ALoneEnvoyInACitySlotTakesTheWarriorsMoondropRecord)
{
    struct Case {
        const char* city;
        const char* friendship;
        bool starts;
    };
    const Case cases[] = {
        {"cFaerieCity0", "Neutral", true},  {"cFaerieCity0", "Friendly", true}, {"cFaerieCity0", "Hostile", true},
        {"cVoidNest", "Hostile", false},    {"cVoidHive", "Hostile", false},    {"cAncientEmpire", "Hostile", false},
        {"cAncientEmpire", "Neutral", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.city) + " " + c.friendship);
        const Value city = make(c.city);
        set(city, "friendshipState", Value(c.friendship));
        const Value envoy = make("cFamiliarEnvoy");
        slot_of(city, envoy, true);
        EXPECT_EQ(check(envoy), "cMoondrop");
        EXPECT_EQ(text(envoy, "recipeOutputType"), "city");
        EXPECT_EQ(var(envoy, "timer").real(), c.starts ? 1800 : -1);
    }
    // With a second witch card the exception is gone, and nothing else fits.
    const Value city = make("cFaerieCity0");
    const std::vector<Value> two = stack({"cFamiliarEnvoy", "cFamiliarApprentice"});
    slot_of(city, two[0], true);
    set(two[1], "buildingSlotID", var(two[0], "buildingSlotID"));
    EXPECT_NE(check(two[0]), "cMoondrop");
    EXPECT_EQ(var(two[0], "timer").real(), -1);
}

// The rules that refuse a record, and the case beside each that passes.
TEST_F(RecipeMatching, RejectionRulesRefuseTheRecord)
{
    // Building records work in a slot, one building at a time.
    recipes(R"([{"key":"made","recipe":["cBlacksmith"],"type":"building","craftTime":600}])");
    const Value village = make("cForestVillage");
    const std::vector<Value> one = stack({"cBlacksmith"});
    slot_of(village, one[0]);
    EXPECT_EQ(check(one[0]), "made");
    EXPECT_EQ(var(one[0], "timer").real(), 600);
    const std::vector<Value> two = stack({"cBlacksmith", "cAlchemist"});
    slot_of(village, two[0]);
    EXPECT_EQ(check(two[0]), "-1");
    const std::vector<Value> loose = stack({"cBlacksmith"});
    EXPECT_EQ(check(loose[0]), "-1");

    // Blueprints: only the player's witch card or the apprentice casts them, under the first
    // three witches.
    recipes(R"([{"key":"cast","recipe":["cAlchemistBlueprint"],"type":"blueprint","craftTime":600}])");
    struct Caster {
        const char* witch;
        const char* caster;
        bool cast;
    };
    const Caster casters[] = {{"celestial", "cWitch", true},          {"celestial", "cFamiliarApprentice", true},
                              {"celestial", "cFamiliarWarrior", false}, {"chaos", "cFamiliarEnvoy", false},
                              {"chef", "cFamiliarApprentice", true},     {"phoenix", "cFamiliarEnvoy", true}};
    for (const Caster& c : casters) {
        SCOPED_TRACE(std::string(c.witch) + " " + c.caster);
        set_global("currentWitch", Value(c.witch));
        const std::vector<Value> cards = stack({"cAlchemistBlueprint", c.caster});
        EXPECT_EQ(check(cards[0]), c.cast ? "cast" : "-1");
    }
    const std::vector<Value> blueprints = stack({"cAlchemistBlueprint", "cAlchemistBlueprint", "cWitch"});
    EXPECT_EQ(check(blueprints[0]), "-1");

    // The shield goes to the player's witch card only under the chaos witch, to a familiar
    // only under the others.
    recipes(R"([{"key":"cShield","recipe":["cShield"],"type":"standard","craftTime":600}])");
    const Caster shields[] = {{"celestial", "cWitch", false}, {"chaos", "cWitch", true},
                              {"celestial", "cFamiliarWarrior", true}, {"chaos", "cFamiliarWarrior", false}};
    for (const Caster& c : shields) {
        SCOPED_TRACE(std::string("shield ") + c.witch + " " + c.caster);
        set_global("currentWitch", Value(c.witch));
        const std::vector<Value> cards = stack({"cShield", c.caster});
        set(cards[1], "armorCap", 5);
        EXPECT_EQ(check(cards[0]), c.cast ? "cShield" : "-1");
        set(cards[1], "armor", 5);
        EXPECT_EQ(check(cards[0]), "-1") << "armour at its cap";
    }
    set_global("currentWitch", Value("celestial"));

    // A flame acts only on a card with nothing on it. (It is a resource: alone, only a slot
    // makes the matcher look at it.)
    recipes(R"([{"key":"flame war","recipe":["cFlameOfWar"],"type":"standard","craftTime":600}])");
    const Value flame = make("cFlameOfWar");
    slot_of(make("cFaerieCity0"), flame, true);
    EXPECT_EQ(check(flame), "flame war");
    const std::vector<Value> covered = stack({"cFlameOfWar", "cWitch"});
    slot_of(make("cFaerieCity0"), covered[0], true);
    EXPECT_EQ(check(covered[0]), "-1");
}

// The rules on the caster's own state and kind: each case a record made with a crystal and the
// caster, refused or taken as the caster stands.
TEST_F(RecipeMatching, CasterRulesRefuseWhatTheCasterMayNotDo)
{
    struct Case {
        const char* what;
        const char* record;
        const char* caster;
        const char* variable;  // set on the caster first, when not null
        double value;
        bool taken;
    };
    const Case cases[] = {
        {"haste on a caster not hasted", "haste", "cFamiliarWarrior", "hasteTimer", 0, true},
        {"haste on a hasted caster", "haste", "cFamiliarWarrior", "hasteTimer", 50, false},
        {"healing a hurt caster", "cHealBlueprint", "cFamiliarWarrior", "currentHP", 1, true},
        {"healing a caster at full health", "cHealBlueprint", "cFamiliarWarrior", "currentHP", 99, false},
        {"return orders by the fated judge", "return orders", "cFatedJudge", nullptr, 0, true},
        {"return orders by another", "return orders", "cFamiliarWarrior", nullptr, 0, false},
        {"the fated judge makes nothing else", "made", "cFatedJudge", nullptr, 0, false},
        {"a shackled caster makes nothing", "made", "cShackledFaerie", nullptr, 0, false},
        {"an attack spell only fights", "made", "cFireball", nullptr, 0, false},
        {"a familiar makes it", "made", "cFamiliarWarrior", nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recipes(std::string(R"([{"key":")") + c.record + R"(","recipe":["cCrystal"],"type":"standard","craftTime":600}])");
        const std::vector<Value> cards = stack({"cCrystal", c.caster});
        set(cards[1], "hp", 10);
        if (c.variable != nullptr) set(cards[1], c.variable, c.value);
        EXPECT_EQ(check(cards[0]), c.taken ? c.record : "-1");
    }
}

// The phoenix familiar casts blueprints only with a sorcerers' school standing; its first
// refusal opens the phoenix casting tutorial, later ones do not.
TEST_F(RecipeMatching, ThePhoenixFamiliarsRefusalExplainsItselfOnce)
{
    recipes(R"([{"key":"cast","recipe":["cAlchemistBlueprint"],"type":"blueprint","craftTime":600}])");
    set_global("currentWitch", Value("phoenix"));
    set_global("tutorialPhoenixCast", false);
    const std::vector<Value> cards = stack({"cAlchemistBlueprint", "cFamiliarPhoenix"});
    EXPECT_EQ(check(cards[0]), "-1");
    EXPECT_TRUE(global("tutorialPhoenixCast").truthy());
    EXPECT_EQ(Call(*game, "instance_number", {Value(object::oTextBoxTutorial)}).to_int(), 1);
    Call(*game, "instance_destroy", {Call(*game, "instance_find", {Value(object::oTextBoxTutorial), Value(0)})});
    EXPECT_EQ(check(cards[0]), "-1");
    EXPECT_EQ(Call(*game, "instance_number", {Value(object::oTextBoxTutorial)}).to_int(), 0);

    // A school standing in a village slot lets her cast.
    const Value school = make("cSorcerersSchoolPhoenix");
    slot_of(make("cForestVillage"), school);
    set(school, "state", Value("placed"));
    Call(*game, "ds_list_add", {global("buildingIDList"), school});
    ASSERT_TRUE(Call(*game, "phoenix_building_check", {Value("cSorcerersSchoolPhoenix")}).truthy());
    EXPECT_EQ(check(cards[0]), "cast");
}

// An enemy whose blow would end the witch card throws her off its stack instead of fighting.
TEST_F(RecipeMatching, AnEnemyThatWouldKillTheWitchCardThrowsHerOff)
{
    recipes(R"([{"key":"fight","recipe":["cFaerieFighter"],"type":"enemy","craftTime":600}])");
    struct Case {
        const char* what;
        double hp;
        bool marked, frozen, thrown;
    };
    const Case cases[] = {
        {"blow 3 against 2 + 1", 2, false, false, true},
        {"blow 3 against 5 + 1", 5, false, false, false},
        {"marked: blow 6 against 5 + 1", 5, true, false, true},
        {"frozen: no blow", 2, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Value> cards = stack({"cFaerieFighter", "cWitch"});
        const Value enemy = cards[0], witch = cards[1];
        set(enemy, "attack", 3);
        set(enemy, "frozen", c.frozen);
        set(witch, "currentHP", c.hp);
        set(witch, "armor", 1);
        set(witch, "marked", c.marked);
        find(enemy);
        if (c.thrown) {
            EXPECT_EQ(text(witch, "state"), "jump");
            EXPECT_EQ(var(witch, "cardBelow").real(), knl::noone.number);
            EXPECT_EQ(var(witch, "cardTop").real(), witch.real());
            EXPECT_EQ(var(witch, "buildingSlotID").real(), -1);
            EXPECT_EQ(var(enemy, "cardTop").real(), enemy.real());
            EXPECT_EQ(text(enemy, "recipeOutputKey"), "-1");
            EXPECT_EQ(var(enemy, "recipeWitchID").real(), -1);
            EXPECT_EQ(var(enemy, "timer").real(), -1);
            EXPECT_TRUE(var(enemy, "manualRecipeCheck").truthy());
        } else {
            EXPECT_EQ(text(enemy, "recipeOutputKey"), "fight");
            EXPECT_EQ(var(enemy, "timer").real(), 600);
            EXPECT_EQ(var(witch, "cardBelow").real(), enemy.real());
        }
    }
}

// The crafting time of a started recipe: bounds, the day's end, the village's familiars, the
// unhappy phoenix, and the progress a recipe found again keeps.
TEST_F(RecipeMatching, CraftingTimeFollowsItsRules)
{
    struct Case {
        const char* what;
        const char* record;  // the record's key
        double craft, day;
        double expected;
    };
    const Case cases[] = {
        {"below the bound", "short", 30, 0, 60},
        {"lighthouse early in the day", "cLighthouse", 500, 1000, 8005},
        {"lighthouse in the day's last frames", "cLighthouse", 500, 8950, 60},
        {"void ending 100 frames before night", "void_ruins_list", 900, 8000, 1060},
        {"void ending 700 frames before night", "void_ruins_list", 900, 7400, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recipes(std::string(R"([{"key":")") + c.record + R"(","recipe":["cCrystal"],"type":"standard","craftTime":)" +
                std::to_string(c.craft) + "}]");
        set_global("dayTimer", c.day);
        const std::vector<Value> cards = stack({"cCrystal", "cWitch"});
        EXPECT_EQ(check(cards[0]), c.record);
        EXPECT_DOUBLE_EQ(var(cards[0], "timer").real(), c.expected);
        EXPECT_DOUBLE_EQ(var(cards[0], "timerStart").real(), c.expected);
    }
    set_global("dayTimer", 0);

    // A building beside two astrologian familiars in its village's slots, under the celestial witch.
    recipes(R"([{"key":"made","recipe":["cBlacksmith"],"type":"building","craftTime":1000}])");
    const Value village = make("cForestVillage");
    const Value smithy = make("cBlacksmith");
    slot_of(village, smithy);
    slot_of(village, make("cFamiliarAstrologian"));
    slot_of(village, make("cFamiliarAstrologian"));
    slot_of(make("cForestVillage"), make("cFamiliarAstrologian"));  // another village's
    EXPECT_EQ(check(smithy), "made");
    EXPECT_DOUBLE_EQ(var(smithy, "timer").real(), 600);

    // An unhappy phoenix familiar works slower.
    recipes(R"([{"key":"slow","recipe":["cCrystal"],"type":"standard","craftTime":1000}])");
    set_global("currentWitch", Value("phoenix"));
    const std::vector<Value> phoenix = stack({"cCrystal", "cFamiliarPhoenix"});
    set(phoenix[1], "happiness", 40);
    EXPECT_EQ(check(phoenix[0]), "slow");
    EXPECT_DOUBLE_EQ(var(phoenix[0], "timer").real(), 1200);
    set_global("currentWitch", Value("celestial"));
}

TEST_F(RecipeMatching, ARecipeFoundAgainKeepsItsProgress)
{
    recipes(R"([{"key":"other","recipe":["cCrystal","cBone"],"type":"standard","craftTime":2000},
                {"key":"kept","recipe":["cCrystal"],"type":"standard","craftTime":1000}])");
    const std::vector<Value> cards = stack({"cCrystal", "cWitch"});
    ASSERT_EQ(check(cards[0]), "kept");
    set(cards[0], "timer", 700);
    // A hasted caster makes the full time shorter; the time left stays.
    set(cards[1], "hasteTimer", 100);
    const Value forest = make("cForest", cards[1]);
    find(cards[0]);
    EXPECT_EQ(text(cards[0], "recipeOutputKey"), "kept");
    EXPECT_DOUBLE_EQ(var(cards[0], "timerStart").real(), 750);
    EXPECT_DOUBLE_EQ(var(cards[0], "timer").real(), 700);
    // Another record restarts from its own time.
    make("cBone", forest);
    find(cards[0]);
    EXPECT_EQ(text(cards[0], "recipeOutputKey"), "other");
    EXPECT_DOUBLE_EQ(var(cards[0], "timerStart").real(), 1500);
    EXPECT_DOUBLE_EQ(var(cards[0], "timer").real(), 1500);
}

// Summons that would end together are spread apart by 10 to 60 frames.
TEST_F(RecipeMatching, SummonsOfTheSameLengthAreSpreadApart)
{
    recipes(R"([{"key":"cFamiliar","recipe":["cCrystal"],"type":"standard","craftTime":1000}])");
    const Value same = make("cSummonFamiliar");
    set(same, "timer", 1000);
    const Value other = make("cSummonFamiliar");
    set(other, "timer", 900);
    // The player's witch card does not summon (her recipe's output is a witch card); a familiar does.
    const std::vector<Value> cards = stack({"cCrystal", "cFamiliarApprentice"});
    EXPECT_EQ(check(cards[0]), "cFamiliar");
    const double t = var(cards[0], "timerStart").real();
    EXPECT_GE(t, 1010);
    EXPECT_LE(t, 1060);
    set(same, "timer", 5);
    EXPECT_EQ(check(cards[0]), "cFamiliar");
    EXPECT_DOUBLE_EQ(var(cards[0], "timerStart").real(), 1000);
    EXPECT_DOUBLE_EQ(var(cards[0], "timer").real(), t) << "the same recipe keeps its time left";
}

} // namespace
