// A card's statistics and texts from the card table (card_stats_get, card_localize) and the
// reset of a card's crafting state, run in the default game with a fixture card table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"
#include "tests/scenario/scenario_test_support.h"

namespace {

using cards_fixture::Card;
using cards_fixture::CallAs;
using knl::Value;
using scenario::Scenario;

// A forest in four languages, a mana card whose German texts are empty, a second row for the
// forest (the first must win) and a lower-case key that differs from another only by case.
std::vector<Card> fixture_cards()
{
    Card forest("cForest", "Land", "Forest", "Trees, mostly.", "Green.");
    forest.de[0] = "Wald", forest.de[1] = "Vor allem Bäume.", forest.de[2] = "Grün.";
    forest.pl[0] = "Las", forest.pl[1] = "Głównie drzewa.", forest.pl[2] = "Zielono.";
    forest.fr[0] = "Forêt", forest.fr[1] = "Surtout des arbres.", forest.fr[2] = "Vert.";
    forest.value = "2", forest.hp = "5", forest.attack = "1", forest.stackable = "0", forest.witch = "chef";
    forest.colour = "#D83947";
    Card mana("cMana", "Resource", "Mana", "Raw magic.", "Hums.");
    mana.pl[0] = "Mana", mana.pl[1] = "Surowa magia.", mana.pl[2] = "Brzęczy.";
    mana.fr[0] = "Mana", mana.fr[1] = "Magie brute.", mana.fr[2] = "Vibre.";
    mana.sprite = "sNoSuchSprite";
    Card second_forest("cForest", "Resource", "Second forest", "Never read.", "Never.");
    second_forest.de[0] = "Zweiter Wald";
    Card lower("cfOREST", "Resource", "Lower", "d", "f");
    return {forest, mana, second_forest, lower};
}

class CardStats : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        game = cards_fixture::GameObject(s);
    }
    Value var(const std::string& name) { return s.var(game.real(), name).value; }
    void call(const std::string& name, const std::vector<Value>& args)
    {
        const scenario::Answer a = CallAs(s, game, name, args);
        ASSERT_TRUE(a.ok) << name << ": " << a.error;
        EXPECT_TRUE(a.value.is_undefined()) << name << " gives no result";
    }
    Scenario s{cards_fixture::Game(cards_fixture::CardTable(fixture_cards()))};
    Value game;
};

TEST_F(CardStats, CopiesTheFirstRecordAndTextsOfTheLanguage)
{
    struct Case {
        const char* language;
        const char* name;
        const char* desc;
        const char* flavor;
    };
    const Case cases[] = {
        {"english", "Forest", "Trees, mostly.", "Green."},
        {"german", "Wald", "Vor allem Bäume.", "Grün."},
        {"polish", "Las", "Głównie drzewa.", "Zielono."},
        {"french", "Forêt", "Surtout des arbres.", "Vert."},
        // A language the table has no columns for leaves the English texts copied first.
        {"klingon", "Forest", "Trees, mostly.", "Green."},
    };
    const Value sprite = s.call("asset_get_index", {Value("sCardForest")}).value;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(s.set_global("currentLanguage", Value(c.language)).ok);
        call("card_stats_get", {Value("cForest")});
        EXPECT_EQ(var("createName").text(), c.name);
        EXPECT_EQ(var("createDesc").text(), c.desc);
        EXPECT_EQ(var("createFlavor").text(), c.flavor);
        // The language-independent fields, from the first of the two forest rows.
        EXPECT_EQ(var("createKey").text(), "cForest");
        EXPECT_EQ(var("createType").text(), "Land");
        EXPECT_EQ(var("createValue").real(), 2);
        EXPECT_EQ(var("createHp").real(), 5);
        EXPECT_EQ(var("createAttack").real(), 1);
        EXPECT_EQ(var("createStackable").real(), 0);
        EXPECT_EQ(var("createWitch").text(), "chef");
        EXPECT_EQ(var("createColor").real(), 4667864);
        EXPECT_EQ(var("createSprite").text(), sprite.text());
    }
}

TEST_F(CardStats, AnEmptyTranslationStaysEmpty)
{
    ASSERT_TRUE(s.set_global("currentLanguage", Value("german")).ok);
    call("card_stats_get", {Value("cMana")});
    EXPECT_EQ(var("createKey").text(), "cMana");
    EXPECT_EQ(var("createName").text(), "");
    EXPECT_EQ(var("createDesc").text(), "");
    // No sprite of that name: the record holds -1.
    EXPECT_EQ(var("createSprite").real(), -1);
}

TEST_F(CardStats, AnUnknownKeyChangesNothingAndIsLoggedOnce)
{
    ASSERT_TRUE(s.set_global("currentLanguage", Value("german")).ok);
    call("card_stats_get", {Value("cForest")});
    const char* const names[] = {"createKey",   "createName", "createDesc",  "createFlavor",
                                 "createSprite", "createColor", "createValue", "createHp",
                                 "createAttack", "createType", "createStackable", "createWitch"};
    std::vector<std::string> before;
    for (const char* n : names) before.push_back(var(n).text());

    // A key no row holds, one that differs only in case, and no key at all.
    for (const Value& key : {Value("cForests"), Value("cforest"), Value("cForests"), Value()}) {
        SCOPED_TRACE(key.text());
        call("card_stats_get", {key});
        for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(var(names[i]).text(), before[i]) << names[i];
    }
    const auto lines = fixture::lines_starting(s.debug_log(), "card_stats_get: ");
    ASSERT_EQ(lines.size(), 3u) << "each unknown key is named once";
    EXPECT_NE(lines[0].find("\"cForests\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"cforest\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"undefined\""), std::string::npos) << lines[2];
    // The lower-case key that is in the table is found as itself.
    call("card_stats_get", {Value("cfOREST")});
    EXPECT_EQ(var("createName").text(), "");  // no German name in that row
    EXPECT_EQ(var("createKey").text(), "cfOREST");
}

TEST_F(CardStats, LocalizeWritesTheCardTextsOrTheCreateVariables)
{
    ASSERT_TRUE(s.set_global("currentLanguage", Value("french")).ok);
    ASSERT_TRUE(s.set_var(game.real(), "createName", Value("kept")).ok);
    // No second argument, and undefined, both mean the instance's own texts.
    for (const std::vector<Value>& args : {std::vector<Value>{Value("cForest")}, {Value("cForest"), Value()}}) {
        ASSERT_TRUE(s.set_var(game.real(), "name", Value("old")).ok);
        call("card_localize", args);
        EXPECT_EQ(var("name").text(), "Forêt");
        EXPECT_EQ(var("desc").text(), "Surtout des arbres.");
        EXPECT_EQ(var("flavor").text(), "Vert.");
        EXPECT_EQ(var("createName").text(), "kept");
    }
    ASSERT_TRUE(s.set_global("currentLanguage", Value("polish")).ok);
    call("card_localize", {Value("cForest"), Value(true)});
    EXPECT_EQ(var("createName").text(), "Las");
    EXPECT_EQ(var("createFlavor").text(), "Zielono.");
    EXPECT_EQ(var("name").text(), "Forêt");
    // An unknown key, and an unknown language, write nothing.
    call("card_localize", {Value("cNothing")});
    ASSERT_TRUE(s.set_global("currentLanguage", Value("English")).ok);
    call("card_localize", {Value("cForest")});
    EXPECT_EQ(var("name").text(), "Forêt");
}

TEST_F(CardStats, WithoutACardTableNothingIsWrittenOrLogged)
{
    ASSERT_TRUE(s.set_global("cardStats", Value(0)).ok);
    ASSERT_TRUE(s.set_var(game.real(), "createKey", Value("before")).ok);
    call("card_stats_get", {Value("cForest")});
    call("card_localize", {Value("cForest")});
    EXPECT_EQ(var("createKey").text(), "before");
    EXPECT_TRUE(fixture::lines_starting(s.debug_log(), "card_stats_get: ").empty());
}

TEST_F(CardStats, CraftingResetClearsACardAndTwiceEqualsOnce)
{
    const Value card = cards_fixture::MakeCard(s, "cForest");
    const double id = card.real();
    const Value recipe_ids = s.var(id, "recipeCardIDs").value;
    const Value stack_ids = s.var(id, "stackCardIDs").value;
    for (const char* name : {"recipeWitchID", "recipeSourceCardID", "recipeCorpseID"})
        ASSERT_TRUE(s.set_var(id, name, Value(id)).ok);
    ASSERT_TRUE(s.set_var(id, "recipeOutputKey", Value("cMana")).ok);
    ASSERT_TRUE(s.set_var(id, "recipeOutputType", Value("standard")).ok);
    ASSERT_TRUE(s.call("ds_list_add", {recipe_ids, card}).ok);
    ASSERT_TRUE(s.call("ds_list_add", {stack_ids, card, card}).ok);
    ASSERT_TRUE(s.set_var(id, "recipeFound", knl::Array({Value("cForest"), Value(3), Value(true)})).ok);
    ASSERT_TRUE(s.set_var(id, "timer", Value(500)).ok);
    ASSERT_TRUE(s.set_var(id, "timerStart", Value(900)).ok);
    ASSERT_TRUE(s.set_var(id, "timerYDefault", Value(-30)).ok);
    ASSERT_TRUE(s.set_var(id, "timerY", Value(12)).ok);

    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const scenario::Answer a = CallAs(s, card, "crafting_reset");
        ASSERT_TRUE(a.ok) << a.error;
        for (const char* name :
             {"recipeWitchID", "recipeSourceCardID", "recipeCorpseID", "recipeOutputKey", "recipeOutputType", "timer",
              "timerStart"}) {
            const Value v = s.var(id, name).value;
            EXPECT_TRUE(v.is_number()) << name;
            EXPECT_EQ(v.real(), -1) << name;
        }
        EXPECT_EQ(s.var(id, "timerY").value.real(), -30);
        // The lists are emptied, not replaced; the array keeps its length.
        EXPECT_EQ(s.var(id, "recipeCardIDs").value.text(), recipe_ids.text());
        EXPECT_EQ(s.call("ds_list_size", {recipe_ids}).value.real(), 0);
        EXPECT_EQ(s.call("ds_list_size", {stack_ids}).value.real(), 0);
        EXPECT_EQ(cards_fixture::ArrayTexts(s, s.var(id, "recipeFound").value),
                  (std::vector<std::string>{"-1", "-1", "-1"}));
    }
    // recipeFound that is no array is left as it is.
    ASSERT_TRUE(s.set_var(id, "recipeFound", Value("none")).ok);
    ASSERT_TRUE(CallAs(s, card, "crafting_reset").ok);
    EXPECT_EQ(s.var(id, "recipeFound").value.text(), "none");
}

}  // namespace
