// The seven recipe tables in the recipe list the game manager builds at start, among its own
// literal rows: the places of the tables, the fields of their records, the wonders'
// prerequisites, and what a second call or a broken list does. Runs in the default game with its
// shipped tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/game/cards_fixture.h"

namespace {

using cards_fixture::ArrayTexts;
using knl::Value;
using scenario::Answer;
using scenario::Scenario;
using Keys = std::vector<std::string>;

class RecipeTables : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    Value entry(const char* list, int index) { return s.global(list).value.at(index); }
    Value field(const Value& record, const char* name) { return s.call("struct_get", {record, Value(name)}).value; }
    // A record's member names, sorted (the runtime lists members in an order of its own).
    Keys names(const Value& record)
    {
        Keys out = ArrayTexts(s, s.call("variable_struct_get_names", {record}).value);
        std::sort(out.begin(), out.end());
        return out;
    }
    Keys inputs(int index) { return ArrayTexts(s, field(entry("recipeList", index), "recipe")); }
    int length(const char* list) { return s.call("array_length", {s.global(list).value}).value.to_int(); }
    Scenario s{cards_fixture::Game()};
};

TEST_F(RecipeTables, EachTableStandsAtItsPlace)
{
    ASSERT_EQ(length("recipeList"), 354);
    ASSERT_EQ(length("spellPrerequisites"), 95);
    struct Case {
        int index;
        const char* key;
        Keys recipe;
        const char* type;
        double craft_time;
    };
    const Case cases[] = {
        {96, "cReagents", {"cTerrainRecycler", "cForest", "cForest"}, "building", 1800},
        {131, "cReagents", {"cTerrainRecycler", "cMeadow", "cMeadow"}, "building", 1800},
        {147, "cFamiliar", {"cSoulTrainer", "cFamiliarWarrior"}, "building", 900},
        {157, "cFamiliar", {"cSoulTrainer", "cFatedJudge"}, "building", 900},
        {160, "cLighthouse",
         {"cLighthouseBlueprint", "cLighthouseFoundation", "cLighthouseSpire", "cLighthouseLamp", "cLighthouseCore"},
         "blueprint", 1800},
        {173, "cLighthouse", {"cLighthouse"}, "standard", 9999},
        {174, "cMoondrop",
         {"cLighthouseFilled", "cLighthouseFoundationComponent", "cLighthouseSpireComponent",
          "cLighthouseLampComponent", "cLighthouseCoreComponent"},
         "building", 450},
        {231, "cCookingToken", {"cFoodProcessor", "cInkyMushroom"}, "building", 1800},
        {238, "cCookingToken", {"cFoodProcessor", "cVoidSpice"}, "building", 1800},
        {242, "cFlameCake", {"cCauldron", "cPepberry", "cWitchsWheat"}, "standard", 900},
        {250, "cHoneyedTreat heal", {"cHoneyedTreat"}, "standard", 600},
        {253, "cSword", {"cFlameCake"}, "standard", 900},
        {282, "cRecursiveArmor2", {"cRecursiveArmor1", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"},
         "blueprint", 5400},
        {303, "cTradeConnections3", {"cTradeConnections2", "cMana", "cMana", "cMana", "cMana", "cMana"}, "blueprint",
         5400},
        {304, "cRockGlem", {"cFamiliarMerchant"}, "city", 3600},
        {353, "cMoondrop", {"cFamiliarWarrior"}, "city", 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Value r = entry("recipeList", c.index);
        EXPECT_EQ(field(r, "key").text(), c.key);
        EXPECT_EQ(inputs(c.index), c.recipe);
        EXPECT_EQ(field(r, "type").text(), c.type);
        EXPECT_EQ(field(r, "craftTime").real(), c.craft_time);
    }
    // The core component takes the core assembler and ten stardrops.
    EXPECT_EQ(inputs(172).size(), 11u);
}

TEST_F(RecipeTables, RecordsHaveTheirFieldsAndOnlyCitiesACity)
{
    // The indices of the seven tables' rows, first to last.
    const std::pair<int, int> tables[] = {{96, 131},  {147, 157}, {160, 174}, {231, 238},
                                          {242, 253}, {282, 303}, {304, 353}};
    std::vector<int> indices;
    for (const auto& [first, last] : tables)
        for (int i = first; i <= last; ++i) indices.push_back(i);
    std::map<std::string, int> types;
    for (int i : indices) {
        const Value r = entry("recipeList", i);
        SCOPED_TRACE(i);
        const bool city = i >= 304;
        const Keys expected = city ? Keys{"city", "craftTime", "key", "recipe", "type"}
                                   : Keys{"craftTime", "key", "recipe", "type"};
        EXPECT_EQ(names(r), expected);
        ++types[field(r, "type").text()];
    }
    EXPECT_EQ(types, (std::map<std::string, int>{{"blueprint", 31}, {"building", 60}, {"city", 50}, {"standard", 13}}));
    // The cities in their fixed order, then the warrior's row for city 0 only.
    const char* const cities[] = {"cFaerieCity0", "cFaerieCity1", "cFaerieCity2", "cFaerieCity3",
                                  "cFaerieCity4", "cFaerieCity5", "cFaerieCapital"};
    for (int c = 0; c < 7; ++c) {
        SCOPED_TRACE(cities[c]);
        EXPECT_EQ(field(entry("recipeList", 304 + 2 * c), "city").text(), cities[c]);
        EXPECT_EQ(field(entry("recipeList", 318 + 2 * c), "city").text(), cities[c]);
        EXPECT_EQ(field(entry("recipeList", 332 + 3 * c), "city").text(), cities[c]);
    }
    EXPECT_EQ(field(entry("recipeList", 353), "city").text(), "cFaerieCity0");
}

TEST_F(RecipeTables, WonderPrerequisitesFollowTheLiteralRows)
{
    const Value lunatorium = entry("spellPrerequisites", 85);
    ASSERT_EQ(field(lunatorium, "key").text(), "cLunatorium1");
    const Value none = field(lunatorium, "required");
    EXPECT_TRUE(none.is_number());
    EXPECT_EQ(none.real(), -4);
    const Value armor = entry("spellPrerequisites", 84);
    ASSERT_EQ(field(armor, "key").text(), "cRecursiveArmor1");
    EXPECT_EQ(ArrayTexts(s, field(armor, "required")), (Keys{"cManaExtractorBlueprint"}));
    EXPECT_EQ(ArrayTexts(s, field(entry("spellPrerequisites", 93), "required")), (Keys{"cTempleOfRitesBlueprint"}));
    EXPECT_EQ(field(entry("spellPrerequisites", 94), "key").text(), "cTradeConnections1");
    for (int i = 84; i < 95; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(names(entry("spellPrerequisites", i)), (Keys{"key", "required"})) << "no witch";
    }
    EXPECT_EQ(field(entry("spellPrerequisites", 83), "key").text(), "cRiteOfTheNewMoon");
}

TEST_F(RecipeTables, EveryRecordHasAnInputArrayOfItsOwn)
{
    // The terrain pair rows share their first input; writing into one leaves the other.
    const Value first = field(entry("recipeList", 96), "recipe");
    ASSERT_TRUE(s.call("array_set", {first, Value(0), Value("cChanged")}).ok);
    EXPECT_EQ(inputs(96).front(), "cChanged");
    EXPECT_EQ(inputs(97).front(), "cTerrainRecycler");
    // Rows 1 and 3 of the faerie cities differ only in their city, and stay two records.
    const Value row1 = entry("recipeList", 304);
    ASSERT_TRUE(s.call("struct_set", {row1, Value("key"), Value("cChanged")}).ok);
    EXPECT_EQ(field(entry("recipeList", 306), "key").text(), "cRockGlem");
}

TEST_F(RecipeTables, ASecondCallAppendsTheWholeTableAgain)
{
    const struct {
        const char* script;
        int recipes;
        int prerequisites;
    } cases[] = {{"terrain_recycler_recipes", 36, 0}, {"soul_trainer_recipes", 11, 0}, {"cooking_recipes", 12, 0},
                 {"food_processor_recipes", 8, 0},    {"faerie_city_recipes", 50, 0}, {"lighthouse_recipes", 15, 0},
                 {"wonder_recipes_and_prereqs", 22, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const int recipes = length("recipeList"), prerequisites = length("spellPrerequisites");
        const Answer a = s.call(c.script);
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_TRUE(a.value.is_undefined());
        EXPECT_EQ(length("recipeList"), recipes + c.recipes);
        EXPECT_EQ(length("spellPrerequisites"), prerequisites + c.prerequisites);
        // The new rows are those of the first call, in order.
        EXPECT_EQ(field(entry("recipeList", recipes), "key").text(),
                  field(entry("recipeList", length("recipeList") - c.recipes), "key").text());
    }
    EXPECT_EQ(inputs(354), (Keys{"cTerrainRecycler", "cForest", "cForest"}));
}

TEST_F(RecipeTables, AListThatIsNoArrayStopsTheScript)
{
    ASSERT_TRUE(s.set_global("recipeList", Value(0)).ok);
    const Answer a = s.call("cooking_recipes");
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find("not an array"), std::string::npos) << a.error;
    // The prerequisites are appended after all 22 recipes, so a broken recipe list adds none.
    ASSERT_TRUE(s.set_global("recipeList", knl::Array({})).ok);
    ASSERT_TRUE(s.set_global("spellPrerequisites", Value("none")).ok);
    EXPECT_FALSE(s.call("wonder_recipes_and_prereqs").ok);
    EXPECT_EQ(length("recipeList"), 22);
}

TEST_F(RecipeTables, TheInitialisersBindEveryFunctionToItsGlobal)
{
    const char* const functions[] = {
        "terrain_recycler_recipes", "soul_trainer_recipes", "cooking_recipes", "food_processor_recipes",
        "faerie_city_recipes", "wonder_recipes_and_prereqs", "lighthouse_recipes",
        // The card helpers written so far, in their file's order.
        "card_lists", "card_stats_get", "card_localize", "crafting_reset", "card_find", "card_name_get",
        "card_type_get", "card_value_get", "card_sprite_get", "blueprint_known_check", "card_known_check",
        "card_seen_check", "wonder_owned_check", "add_blueprint_name", "autocaster_check", "fated_delegate_check",
        "phoenix_building_check", "phoenix_building_count", "phoenix_calculate_happiness",
        "find_recipe_for_stack"};
    double previous = -1;
    for (const char* name : functions) {
        SCOPED_TRACE(name);
        // The script table lists each file's functions in the file's order.
        const double index = s.call("asset_get_index", {Value(name)}).value.real();
        if (std::string(name) != "card_lists") {
            EXPECT_GT(index, previous);
        }
        previous = index;
        const Answer global = s.global(name);
        ASSERT_TRUE(global.ok) << global.error;
        ASSERT_TRUE(s.call("is_method", {global.value}).value.truthy());
        // The method runs the script of that name.
        EXPECT_EQ(s.call("method_get_index", {global.value}).value.real(), index);
    }
}

}  // namespace
