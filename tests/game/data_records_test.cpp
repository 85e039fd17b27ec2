// The four record constructors in the game as it ships: bound by name by their file's
// initialiser, accepted by `new`, and making records with exactly their members in place, an
// argument not passed left undefined and an optional member absent unless it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/game/cards_fixture.h"

namespace {

using knl::Value;
using scenario::Scenario;
using Names = std::vector<std::string>;

// The constructors as code names them, resolved with the game's own names at start-up.
knl::Fn k_constructors[] = {knl::Fn("string_record"), knl::Fn("card_record"), knl::Fn("recipe_record"),
                            knl::Fn("prerequisite_record")};

class DataRecords : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.started()) << s.error(); }
    // new name(args...), as a script makes it.
    Value make(const char* name, const std::vector<Value>& args)
    {
        return knl::NewWith(Value(double(knl::FunctionIdOf(name))), args.data(), int(args.size()));
    }
    Names names(const Value& record)
    {
        Names out = cards_fixture::ArrayTexts(s, s.call("variable_struct_get_names", {record}).value);
        std::sort(out.begin(), out.end());
        return out;
    }
    Value member(const Value& record, const char* name) { return s.call("struct_get", {record, Value(name)}).value; }
    bool exists(const Value& record, const char* name)
    {
        return s.call("variable_struct_exists", {record, Value(name)}).value.truthy();
    }
    Scenario s{cards_fixture::Game()};
};

TEST_F(DataRecords, EachConstructorIsBoundToItsNameAndMadeByNew)
{
    for (const knl::Fn& constructor : k_constructors) {
        const char* name = constructor.name();
        SCOPED_TRACE(name);
        const scenario::Answer bound = s.global(name);
        ASSERT_TRUE(bound.ok) << bound.error;
        ASSERT_TRUE(s.call("is_method", {bound.value}).value.truthy());
        EXPECT_EQ(s.call("method_get_index", {bound.value}).value.real(),
                  s.call("asset_get_index", {Value(name)}).value.real());
        // What new makes with the constructor is an instance of it.
        const Value record = make(name, {Value("cForest")});
        ASSERT_TRUE(record.is_struct());
        EXPECT_TRUE(knl::InstanceOf(record, constructor));
        EXPECT_EQ(member(record, "key").text(), "cForest");
    }
}

TEST_F(DataRecords, ArgumentsFillTheMembersInOrderAndMissingOnesAreUndefined)
{
    const Names string_members = {"english", "french", "german", "key", "polish"};
    const Value text = make("string_record", {Value("k"), Value("e")});
    EXPECT_EQ(names(text), string_members);
    EXPECT_EQ(member(text, "english").text(), "e");
    for (const char* language : {"german", "polish", "french"}) {
        SCOPED_TRACE(language);
        EXPECT_TRUE(member(text, language).is_undefined());
    }
    const Value full = make("string_record", {Value("k"), Value("e"), Value("d"), Value("p"), Value("f")});
    const std::map<std::string, std::string> texts = {
        {"key", "k"}, {"english", "e"}, {"german", "d"}, {"polish", "p"}, {"french", "f"}};
    for (const auto& [name, expected] : texts) EXPECT_EQ(member(full, name.c_str()).text(), expected) << name;

    const char* const card_members[] = {"key",    "name",     "desc",   "flavor",   "sprite", "color",  "value",
                                        "hp",     "attack",   "type",   "stackable", "witch", "nameDE", "descDE",
                                        "flavorDE", "namePL", "descPL", "flavorPL", "nameFR", "descFR", "flavorFR"};
    std::vector<Value> args;
    for (int i = 0; i < 21; ++i) args.push_back(Value(double(i * 10)));
    const Value card = make("card_record", args);
    Names expected_card(std::begin(card_members), std::end(card_members));
    std::sort(expected_card.begin(), expected_card.end());
    EXPECT_EQ(names(card), expected_card);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(member(card, card_members[i]).real(), i * 10) << card_members[i];
    const Value short_card = make("card_record", {Value("cForest"), Value("Forest")});
    EXPECT_EQ(names(short_card), expected_card);
    for (int i = 2; i < 21; ++i) EXPECT_TRUE(member(short_card, card_members[i]).is_undefined()) << card_members[i];
}

TEST_F(DataRecords, OptionalMembersExistOnlyWhenGiven)
{
    const struct {
        const char* what;
        const char* constructor;
        std::vector<Value> args;
        Names members;
    } cases[] = {
        {"a recipe", "recipe_record", {Value("cBeacon"), knl::Array({Value("cSummonBeacon")}), Value("standard"), Value(3600)},
         {"craftTime", "key", "recipe", "type"}},
        {"a faerie city's recipe", "recipe_record",
         {Value("cRockGlem"), knl::Array({Value("cFamiliarMerchant")}), Value("city"), Value(3600), Value("cFaerieCity0")},
         {"city", "craftTime", "key", "recipe", "type"}},
        {"a recipe without its time", "recipe_record", {Value("cCardPackAncient"), knl::Array({}), Value("standard")},
         {"craftTime", "key", "recipe", "type"}},
        {"a prerequisite for every witch", "prerequisite_record", {Value("cManaExtractorBlueprint"), Value(-4)},
         {"key", "required"}},
        {"a prerequisite for one witch", "prerequisite_record",
         {Value("cGreenhouseBlueprint"), knl::Array({Value("cFoodProcessorBlueprint")}), Value("chef")},
         {"key", "required", "witch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Value record = make(c.constructor, c.args);
        EXPECT_EQ(names(record), c.members);
        for (const char* optional : {"city", "witch"}) {
            const bool given = std::count(c.members.begin(), c.members.end(), optional) == 1;
            EXPECT_EQ(exists(record, optional), given) << optional;
        }
    }
    const Value city = make("recipe_record", cases[1].args);
    EXPECT_EQ(member(city, "city").text(), "cFaerieCity0");
    EXPECT_EQ(member(city, "craftTime").real(), 3600);
    EXPECT_TRUE(member(make("recipe_record", cases[2].args), "craftTime").is_undefined());
    EXPECT_EQ(member(make("prerequisite_record", cases[4].args), "witch").text(), "chef");
    EXPECT_EQ(member(make("prerequisite_record", cases[3].args), "required").real(), -4);
}

}  // namespace
