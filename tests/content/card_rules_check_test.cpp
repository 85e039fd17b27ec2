// The card table against the rules of crafting: the shipped table holds, and a copy with one card
// kind of the wrong type or flag is refused with the recipe or chest that needs it named. The
// recipe list and the chests are read from the shipped game as its start-up builds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "knl_functions.h"
#include "tests/content/card_rules_check.h"
#include "tests/content/content_check.h"
#include "tests/support/scenario/scenario.h"
#include "tests/support/scenario/shipped_game.h"
#include "tests/support/source_tree.h"

namespace fs = std::filesystem;
using card_rules_check::Recipe;
using card_rules_check::Tables;
using knl::Value;

namespace {

std::string card_table()
{
    return scenario::ReadWholeFile(fs::path(kilnary_test::SourceDir()) / "content/card_stats.csv");
}

// recipeList, the chest lists and what each special chest holds when create_card makes it, read
// from the shipped game once.
const Tables& shipped_tables()
{
    static const Tables tables = [] {
        Tables t;
        scenario::Scenario s(scenario::ShippedGame(KILNARY_GAME_DIR, k_knl_game));
        if (!s.started()) {
            ADD_FAILURE() << "the shipped game does not start: " << s.error();
            return t;
        }
        const auto length = [&](const Value& v) { return v.is_array() ? s.call("array_length", {v}).value.to_int() : 0; };
        const auto texts = [&](const Value& v) {
            std::vector<std::string> out;
            for (int i = 0; i < length(v); ++i) out.push_back(v.at(i).text());
            return out;
        };
        const auto member = [&](const Value& record, const char* name) {
            const Value v = s.call("struct_get", {record, Value(name)}).value;
            return v.is_undefined() ? std::string() : v.text();
        };
        const Value list = s.global("recipeList").value;
        for (int i = 0; i < length(list); ++i) {
            const Value row = list.at(i);
            Recipe r;
            r.row = i + 1;
            r.key = member(row, "key");
            r.type = member(row, "type");
            r.city = member(row, "city");
            r.inputs = texts(s.call("struct_get", {row, Value("recipe")}).value);
            t.recipes.push_back(r);
        }
        t.chest_cards = texts(s.global("chestCards").value);
        t.special_chest_cards = texts(s.global("specialChestCards").value);
        // A chest made as a run makes it: the run's globals set, the game manager making the card.
        EXPECT_TRUE(s.call("game_init").ok);
        const Value manager = s.call("instance_find", {Value(knl_asset::object::oGame), Value(0)}).value;
        const Value bound = s.call("method", {manager, s.global("create_card").value}).value;
        for (const std::string& chest : t.special_chest_cards) {
            const int card = knl_asset::object::oCard;
            const int before = s.call("instance_number", {Value(card)}).value.to_int();
            const scenario::Answer made = s.call("method_call", {bound, knl::Array({Value(chest), Value(0), Value(0)})});
            if (!made.ok) {
                ADD_FAILURE() << chest << " is not made: " << made.error;
                continue;
            }
            // The chest is the first card made; a follow-up card may come after it.
            const Value chest_card = s.call("instance_find", {Value(card), Value(before)}).value;
            const scenario::Answer holds = s.var(chest_card.real(), "storageChestContains");
            EXPECT_TRUE(holds.ok) << chest << ": " << holds.error;
            t.chest_holds.push_back({chest, holds.value.is_undefined() ? std::string() : holds.value.text()});
        }
        return t;
    }();
    return tables;
}

std::string join(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::string with_cell(const std::string& csv, const std::string& key, size_t column, const std::string& value)
{
    auto rows = content_check::ReadCsv(csv);
    for (auto& row : rows)
        if (!row.empty() && row[0] == key) row[column] = value;
    return content_check::WriteCsv(rows);
}

TEST(CardRules, TheShippedCardTableHoldsToTheRules)
{
    const Tables& t = shipped_tables();
    // The tables were read: the whole recipe list, and the lighthouse chests made holding their parts.
    ASSERT_GE(t.recipes.size(), 354u);
    EXPECT_EQ(t.recipes.front().type, "standard");
    EXPECT_EQ(t.recipes.back().city, "cFaerieCity0");
    ASSERT_EQ(t.recipes.back().inputs, std::vector<std::string>{"cFamiliarWarrior"});
    const auto holds = [&](const std::string& chest) {
        for (const auto& [c, h] : t.chest_holds)
            if (c == chest) return h;
        return std::string("(not made)");
    };
    EXPECT_EQ(holds("cLighthouseFoundationChest"), "cLighthouseFoundationComponent");
    EXPECT_EQ(holds("cLighthouseCoreChest"), "cLighthouseCoreComponent");
    ASSERT_GT(content_check::ReadCsv(card_table()).size(), 400u) << "the card table is read";
    const auto problems = card_rules_check::Check(t, card_table());
    EXPECT_TRUE(problems.empty()) << join(problems);
}

// One card kind given another type or flag: the check names its row, and the recipe or chest
// that needs it.
TEST(CardRules, ACardOfTheWrongKindIsNamedWithWhatNeedsIt)
{
    const struct Case {
        const char* what;
        const char* key;
        size_t column;
        const char* value;
        const char* named;  // a part of the line that names the fault
    } cases[] = {
        {"a flame as a building", "cFlameOfWar", 9, "Building", "(cFlameOfWar): type Building, must be Resource"},
        {"a flame as a witch card", "cFlameOfTrade", 9, "Witch", "flame trade at cFaerieCity0 from cFlameOfTrade"},
        {"a lighthouse part as a building", "cLighthouseSpireComponent", 9, "Building",
         "(cLighthouseSpireComponent): type Building, must not be: a stack holding two buildings"},
        {"the same part outside its chest", "cLighthouseLampComponent", 9, "Building",
         "cLighthouseLampChest, made holding cLighthouseLampComponent"},
        {"the filled lighthouse as a resource", "cLighthouseFilled", 9, "Resource",
         "(cMoondrop from cLighthouseFilled, cLighthouseFoundationComponent"},
        {"a city as a village", "cFaerieCity3", 9, "Village", "(cFaerieCity3): type Village, must be City"},
        {"a sale good as a witch card", "cSilversage", 9, "Witch", "cStardrop at cFaerieCity0 from cSilversage"},
        {"a merchant as a resource", "cFamiliarMerchant", 9, "Resource", "(cFamiliarMerchant): type Resource, must be Witch"},
        {"a material as a witch card", "cCelestialDew", 9, "Witch",
         "(cCelestialDew): type Witch, must not be: a witch card is never recorded"},
        {"a second blueprint", "cGemHeart", 9, "Blueprint", "two blueprints"},
        {"a building that is no building", "cGreenhouse", 9, "Resource", "(all_ingredients from cGreenhouse)"},
        {"a card that does not stack", "cCookingToken", 10, "0", "(cCookingToken): not stackable"},
    };
    const std::string shipped = card_table();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto problems = card_rules_check::Check(shipped_tables(), with_cell(shipped, c.key, c.column, c.value));
        ASSERT_FALSE(problems.empty());
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&](const std::string& l) { return l.find(c.named) != std::string::npos; }))
            << join(problems);
        for (const std::string& line : problems) EXPECT_NE(line.find(c.key), std::string::npos) << line;
    }
}

}  // namespace
