// The recipe and prerequisite lists as the game manager builds them when the shipped game
// starts: the literal rows of its seven tables and its prerequisites at their places among the
// recipe scripts' rows, each a record of its own with an array of its own, and a second build
// giving new lists equal to the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/scripts/data/recipe_lists.h"
#include "tests/game/cards_fixture.h"

namespace {

using cards_fixture::ArrayTexts;
using knl::Value;
using scenario::Scenario;
using Keys = std::vector<std::string>;

// A record as read back: its members and, for the arrays, the array object itself.
struct Recipe {
    std::string key;
    Keys recipe;
    const void* recipe_array = nullptr;
    std::string type;
    double craft_time = 0;
    bool has_city = false;
    std::string city;
    Keys names;
};

struct Prerequisite {
    std::string key;
    bool noone = false;  // `required` is the number noone
    Keys required;
    const void* required_array = nullptr;
    bool has_witch = false;
    std::string witch;
};

class RecipeLists : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }

    Value field(const Value& record, const char* name) { return s.call("struct_get", {record, Value(name)}).value; }
    bool exists(const Value& record, const char* name)
    {
        return s.call("variable_struct_exists", {record, Value(name)}).value.truthy();
    }
    int length(const Value& array) { return s.call("array_length", {array}).value.to_int(); }

    std::vector<Recipe> recipes(const Value& list)
    {
        std::vector<Recipe> out;
        for (int i = 0; i < length(list); ++i) {
            const Value r = list.at(i);
            Recipe row;
            row.key = field(r, "key").text();
            const Value inputs = field(r, "recipe");
            row.recipe = ArrayTexts(s, inputs);
            row.recipe_array = inputs.is_array() ? inputs.raw().arr : nullptr;
            row.type = field(r, "type").text();
            row.craft_time = field(r, "craftTime").real();
            row.has_city = exists(r, "city");
            if (row.has_city) row.city = field(r, "city").text();
            row.names = ArrayTexts(s, s.call("variable_struct_get_names", {r}).value);
            std::sort(row.names.begin(), row.names.end());
            out.push_back(row);
        }
        return out;
    }

    std::vector<Prerequisite> prerequisites(const Value& list)
    {
        std::vector<Prerequisite> out;
        for (int i = 0; i < length(list); ++i) {
            const Value r = list.at(i);
            Prerequisite row;
            row.key = field(r, "key").text();
            const Value required = field(r, "required");
            row.noone = required.is_number() && required.real() == -4;
            row.required = ArrayTexts(s, required);
            row.required_array = required.is_array() ? required.raw().arr : nullptr;
            row.has_witch = exists(r, "witch");
            if (row.has_witch) row.witch = field(r, "witch").text();
            out.push_back(row);
        }
        return out;
    }

    std::vector<Recipe> recipe_list() { return recipes(s.global("recipeList").value); }
    std::vector<Prerequisite> prerequisite_list() { return prerequisites(s.global("spellPrerequisites").value); }

    Scenario s{cards_fixture::Game()};
};

// Positions count from 1, as the list's order is told.
TEST_F(RecipeLists, EachBlockStandsAtItsPlace)
{
    const auto list = recipe_list();
    ASSERT_EQ(list.size(), 354u);
    ASSERT_EQ(prerequisite_list().size(), 95u);
    const struct {
        int position;
        const char* key;
        Keys recipe;
        const char* type;
        double craft_time;
    } cases[] = {
        {1, "cForestVillage", {"cForest", "cBeacon"}, "standard", 1800},
        {28, "cCardPackAncient", {"cAncientEmpireFriendly"}, "standard", 72000},
        {36, "cSpellPage", {"cAbandonedLibrary"}, "standard", 600},
        {37, "cSummonBeacon", {"cBeaconBlueprint", "cMoondrop", "cMoondrop", "cMoondrop"}, "blueprint", 1200},
        {92, "burial spell", {"cBurialBlueprint", "cCorpse", "cCorpse"}, "blueprint", 600},
        {94, "cAncientWaypoint", {"cAncientWaypointBlueprint", "cThirdWaypoint", "cThirdWaypoint", "cShield", "cSword"},
         "blueprint", 7200},
        {95, "cPotion", {"cAlchemist"}, "building", 9000},
        {96, "cMana", {"cManaExtractor", "cCrystal", "cCrystal", "cCrystal"}, "building", 1800},
        {97, "cReagents", {"cTerrainRecycler", "cForest", "cForest"}, "building", 1800},
        {133, "cSilversage", {"cHerbalist", "cSilversage"}, "building", 3600},
        {147, "cGemShard", {"cGemQuarry"}, "building", 3600},
        {148, "cFamiliar", {"cSoulTrainer", "cFamiliarWarrior"}, "building", 900},
        {159, "cFamiliarScout", {"cOutpost", "cFamiliar", "cMana"}, "building", 900},
        {160, "cAncientWaypoint", {"cAncientWaypoint"}, "building", 9999},
        {175, "cMoondrop",
         {"cLighthouseFilled", "cLighthouseFoundationComponent", "cLighthouseSpireComponent",
          "cLighthouseLampComponent", "cLighthouseCoreComponent"},
         "building", 450},
        {176, "loot_voidling", {"cVoidling"}, "enemy", 360},
        {204, "cBone", {"cAncientSentinel"}, "enemy", 360},
        {205, "cCardPackFate", {"cCouncilQuest0", "cCrystal", "cCrystal"}, "quest", 200},
        {213, "cCardPackFateSilver", {"cCouncilQuestSilverFamiliar"}, "standard", 200},
        {216, "cAncientQuest0", {"cAncientQuest0", "cMoondrop", "cMoondrop"}, "quest", 200},
        {217, "cCelestialLink",
         {"cCelestialLinkBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCelestialDew", "cCelestialDew",
          "cCelestialDew"},
         "blueprint", 1800},
        {231, "all_ingredients", {"cGreenhouse"}, "building", 5400},
        {232, "cCookingToken", {"cFoodProcessor", "cInkyMushroom"}, "building", 1800},
        {240, "cFamiliarChef", {"cChefsBlock", "cFamiliar", "cMana"}, "building", 900},
        {243, "cFlameCake", {"cCauldron", "cPepberry", "cWitchsWheat"}, "standard", 900},
        {255, "cChaosSanctum", {"cChaosSanctumBlueprint", "cMoondrop", "cGemHeart", "cChaosSkull"}, "blueprint", 1800},
        {267, "cPhoenixTreat heal", {"cPhoenixTreat"}, "standard", 600},
        {282, "cOutpostPhoenix",
         {"cOutpostPhoenixBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"}, "blueprint", 1800},
        {283, "cRecursiveArmor2", {"cRecursiveArmor1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"},
         "blueprint", 5400},
        {305, "cRockGlem", {"cFamiliarMerchant"}, "city", 3600},
        {354, "cMoondrop", {"cFamiliarWarrior"}, "city", 1800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const Recipe& r = list[c.position - 1];
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.recipe, c.recipe);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.craft_time, c.craft_time);
    }
    // The golden quests take twenty stardrops each, the sanctum upgrades ten materials.
    EXPECT_EQ(list[213].recipe.size(), 21u);
    EXPECT_EQ(std::count(list[214].recipe.begin(), list[214].recipe.end(), "cStardrop"), 20);
    EXPECT_EQ(list[241].recipe.front(), "cChefSanctumAttack");
    EXPECT_EQ(list[241].recipe.size(), 12u);
    // Action keys are kept byte for byte, blank included.
    EXPECT_EQ(s.call("string_length", {Value(list[91].key)}).value.to_int(), 12);
    EXPECT_EQ(list[353].city, "cFaerieCity0");
}

TEST_F(RecipeLists, EachTableGivesItsTypesAndOnlyCitiesHaveACity)
{
    const auto list = recipe_list();
    ASSERT_EQ(list.size(), 354u);
    using Types = std::map<std::string, int>;
    const auto types_in = [&](std::vector<std::pair<int, int>> ranges) {
        Types out;
        for (const auto& [first, last] : ranges)
            for (int p = first; p <= last; ++p) ++out[list[p - 1].type];
        return out;
    };
    const struct {
        const char* table;
        std::vector<std::pair<int, int>> ranges;
        Types types;
    } cases[] = {
        {"standard", {{1, 36}}, {{"standard", 36}}},
        {"blueprint", {{37, 94}}, {{"blueprint", 58}}},
        {"building", {{95, 96}, {133, 147}, {159, 160}}, {{"building", 19}}},
        {"enemy loot", {{176, 204}}, {{"enemy", 29}}},
        {"quest", {{205, 216}}, {{"quest", 11}, {"standard", 1}}},
        {"celestial and chef", {{217, 231}, {240, 242}}, {{"blueprint", 10}, {"building", 8}}},
        {"chaos and phoenix", {{255, 282}}, {{"blueprint", 20}, {"building", 6}, {"standard", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(types_in(c.ranges), c.types);
    }
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const Recipe& r) { return r.key == "loot_voidling"; }), 12);
    const Keys plain = {"craftTime", "key", "recipe", "type"};
    const Keys with_city = {"city", "craftTime", "key", "recipe", "type"};
    for (int p = 1; p <= 354; ++p) {
        SCOPED_TRACE(p);
        const bool city = p >= 305;
        EXPECT_EQ(list[p - 1].has_city, city);
        EXPECT_EQ(list[p - 1].names, city ? with_city : plain);
    }
}

TEST_F(RecipeLists, PrerequisitesFormChainsWithoutCycles)
{
    const auto list = prerequisite_list();
    ASSERT_EQ(list.size(), 95u);
    EXPECT_EQ(list[83].key, "cRiteOfTheNewMoon");
    EXPECT_EQ(list[84].key, "cRecursiveArmor1");
    std::map<std::string, int> row_of;  // key -> row, from 1
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_TRUE(row_of.emplace(list[i].key, int(i) + 1).second) << list[i].key << " is not unique";

    // Among the 84 literal rows only rows 1, 60 and 63 need nothing; every required key is a row's
    // own key and never the row's.
    for (int row = 1; row <= 84; ++row) {
        SCOPED_TRACE(row);
        const Prerequisite& p = list[row - 1];
        EXPECT_EQ(p.noone, row == 1 || row == 60 || row == 63);
        EXPECT_EQ(p.noone, p.required.empty());
        for (const std::string& k : p.required) {
            EXPECT_TRUE(row_of.count(k)) << k;
            EXPECT_NE(k, p.key);
        }
    }

    // Following `required` from a row: the rows where its chains end and the longest chain's
    // steps. A cycle would come back to a row on the way.
    std::function<int(int, std::set<int>&, std::set<int>&)> walk = [&](int row, std::set<int>& path,
                                                                     std::set<int>& ends) {
        if (!path.insert(row).second) {
            ADD_FAILURE() << "a cycle through row " << row;
            return 0;
        }
        int longest = 0;
        if (list[row - 1].required.empty()) ends.insert(row);
        for (const std::string& k : list[row - 1].required) longest = std::max(longest, 1 + walk(row_of[k], path, ends));
        path.erase(row);
        return longest;
    };
    int longest = 0;
    std::map<int, std::set<int>> ends_of;
    std::set<int> longest_rows;
    for (int row = 1; row <= 84; ++row) {
        std::set<int> path, ends;
        const int steps = walk(row, path, ends);
        ends_of[row] = ends;
        EXPECT_TRUE(std::includes(std::set<int>{1, 60, 63}.begin(), std::set<int>{1, 60, 63}.end(), ends.begin(),
                                  ends.end()))
            << row;
        if (steps > longest) longest_rows.clear(), longest = steps;
        if (steps == longest) longest_rows.insert(row);
    }
    EXPECT_EQ(longest, 14);
    EXPECT_EQ(longest_rows, (std::set<int>{45, 46}));
    EXPECT_EQ(ends_of[57], (std::set<int>{1, 60}));
    EXPECT_EQ(ends_of[61], (std::set<int>{1, 60}));
    EXPECT_EQ(ends_of[62], (std::set<int>{60}));
    EXPECT_EQ(ends_of[55], (std::set<int>{1}));
}

TEST_F(RecipeLists, OnlyTheWitchesRowsNameAWitch)
{
    const auto list = prerequisite_list();
    ASSERT_EQ(list.size(), 95u);
    const struct {
        int first, last;
        const char* witch;
    } witches[] = {{47, 50, "celestial"}, {51, 54, "chef"}, {56, 59, "chaos"}, {64, 76, "phoenix"}};
    std::map<int, std::string> expected;
    for (const auto& w : witches)
        for (int row = w.first; row <= w.last; ++row) expected[row] = w.witch;
    int without = 0;
    for (int row = 1; row <= 95; ++row) {
        SCOPED_TRACE(row);
        const Prerequisite& p = list[row - 1];
        EXPECT_EQ(p.has_witch, expected.count(row) == 1);
        if (p.has_witch) { EXPECT_EQ(p.witch, expected[row]); }
        if (row <= 84 && !p.has_witch) ++without;
    }
    EXPECT_EQ(without, 59);
    // Row 55 names no witch but needs two of the chef's blueprints.
    EXPECT_EQ(list[54].required, (Keys{"cThirdWaypointBlueprint", "cCulinarySanctumBlueprint", "cGreenhouseBlueprint"}));
}

TEST_F(RecipeLists, EveryRowHasArraysOfItsOwn)
{
    const auto list = recipe_list();
    const auto prereqs = prerequisite_list();
    std::set<const void*> arrays;
    for (const Recipe& r : list) EXPECT_TRUE(arrays.insert(r.recipe_array).second) << r.key;
    for (const Prerequisite& p : prereqs)
        if (!p.noone) { EXPECT_TRUE(arrays.insert(p.required_array).second) << p.key; }
    EXPECT_EQ(arrays.count(nullptr), 0u);

    // Rows 77 to 84 all require the temple of rites: a push onto one reaches no other.
    const Value rows = s.global("spellPrerequisites").value;
    ASSERT_TRUE(s.call("array_push", {field(rows.at(76), "required"), Value("cExtra")}).ok);
    const auto after = prerequisite_list();
    EXPECT_EQ(after[76].required, (Keys{"cTempleOfRitesBlueprint", "cExtra"}));
    for (int i = 77; i < 84; ++i) EXPECT_EQ(after[i].required, (Keys{"cTempleOfRitesBlueprint"})) << i + 1;
    // The first two villages share their beacon.
    const Value recipe_rows = s.global("recipeList").value;
    ASSERT_TRUE(s.call("array_push", {field(recipe_rows.at(0), "recipe"), Value("cExtra")}).ok);
    const auto recipes_after = recipe_list();
    EXPECT_EQ(recipes_after[0].recipe, (Keys{"cForest", "cBeacon", "cExtra"}));
    EXPECT_EQ(recipes_after[1].recipe, (Keys{"cMountain", "cBeacon"}));
}

TEST_F(RecipeLists, ASecondBuildMakesNewEqualListsAndTakesTheDayAsItIsThen)
{
    const Value first_recipes = s.global("recipeList").value;
    const Value first_prerequisites = s.global("spellPrerequisites").value;
    const auto recipes_before = recipes(first_recipes);
    const auto prerequisites_before = prerequisites(first_prerequisites);

    ASSERT_TRUE(s.set_global("dayTimerMax", Value(4500)).ok);
    game_data::build_recipe_lists();
    const Value second_recipes = s.global("recipeList").value;
    const Value second_prerequisites = s.global("spellPrerequisites").value;
    EXPECT_NE(second_recipes.raw().arr, first_recipes.raw().arr);
    EXPECT_NE(second_prerequisites.raw().arr, first_prerequisites.raw().arr);
    const auto recipes_after = recipes(second_recipes);
    const auto prerequisites_after = prerequisites(second_prerequisites);
    ASSERT_EQ(recipes_after.size(), 354u);
    ASSERT_EQ(prerequisites_after.size(), 95u);
    for (size_t i = 0; i < recipes_after.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Recipe &a = recipes_before[i], &b = recipes_after[i];
        EXPECT_EQ(b.key, a.key);
        EXPECT_EQ(b.recipe, a.recipe);
        EXPECT_NE(b.recipe_array, a.recipe_array);
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.names, a.names);
        EXPECT_EQ(b.city, a.city);
        // The ancient empire's row takes eight of the days of the moment it is built.
        EXPECT_EQ(b.craft_time, i == 27 ? 36000 : a.craft_time);
    }
    for (size_t i = 0; i < prerequisites_after.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const Prerequisite &a = prerequisites_before[i], &b = prerequisites_after[i];
        EXPECT_EQ(b.key, a.key);
        EXPECT_EQ(b.noone, a.noone);
        EXPECT_EQ(b.required, a.required);
        EXPECT_EQ(b.has_witch, a.has_witch);
        EXPECT_EQ(b.witch, a.witch);
    }
    // The first build's row keeps the time it was built with.
    EXPECT_EQ(recipes(first_recipes)[27].craft_time, 72000);
}

TEST_F(RecipeLists, ABuildStoppedAmongTheRecipesLeavesThePrerequisiteListAsItWas)
{
    // A day of no length stops the build at the ancient empire's row; the prerequisite list is
    // made only after the last recipe table, so it is still the one from start-up.
    const Value before = s.global("spellPrerequisites").value;
    ASSERT_TRUE(s.set_global("dayTimerMax", Value()).ok);
    bool raised = false;
    try {
        game_data::build_recipe_lists();
    } catch (const knl::Thrown&) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(s.global("spellPrerequisites").value.raw().arr, before.raw().arr);
    EXPECT_EQ(length(s.global("recipeList").value), 27);
}

}  // namespace
