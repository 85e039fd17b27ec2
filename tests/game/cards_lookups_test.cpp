// The card lookups and knowledge checks, and the building checks, run in the default game with
// a fixture card table: cards found on the board, table columns by key and language, what the
// player knows, finished wonders, and the autocaster, fated delegate and phoenix checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/cards_fixture.h"

namespace {

using cards_fixture::Card;
using cards_fixture::CallAs;
using knl::Value;
using scenario::Answer;
using scenario::Scenario;

std::vector<Card> fixture_cards()
{
    Card forest("cForest", "Land", "Forest");
    forest.de[0] = "Wald", forest.pl[0] = "Las", forest.fr[0] = "Forêt";
    forest.value = "2";
    Card vault("cVaultBlueprint", "Blueprint", "Vault plan");
    vault.de[0] = "Tresorplan", vault.pl[0] = "Plan skarbca", vault.fr[0] = "Plan du coffre";
    vault.sprite = "sNoSuchSprite", vault.value = "7";
    Card doubled("cForest", "Resource", "Second forest");
    doubled.value = "9";
    return {forest, vault, doubled};
}

class CardLookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s.started()) << s.error();
        game = cards_fixture::GameObject(s);
    }
    Value call(const std::string& name, const std::vector<Value>& args = {})
    {
        const Answer a = s.call(name, args);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    // A check's answer, which must be a real boolean.
    std::string check(const std::string& name, const Value& key)
    {
        const Value v = call(name, {key});
        EXPECT_EQ(v.kind(), RValueKind::Bool) << name << "(" << key.text() << ")";
        return v.truthy() ? "true" : "false";
    }
    Scenario s{cards_fixture::Game(cards_fixture::CardTable(fixture_cards()))};
    Value game;
};

TEST_F(CardLookups, TableColumnsByKeyWithTheFirstRowWinning)
{
    const Value sprite = call("asset_get_index", {Value("sCardForest")});
    struct Case {
        const char* function;
        Value key;
        std::string expected;
    };
    const Case cases[] = {
        {"card_type_get", Value("cForest"), "Land"},
        {"card_value_get", Value("cForest"), "2"},
        {"card_sprite_get", Value("cForest"), sprite.text()},
        {"card_type_get", Value("cVaultBlueprint"), "Blueprint"},
        {"card_value_get", Value("cVaultBlueprint"), "7"},
        {"card_sprite_get", Value("cVaultBlueprint"), "-1"},
        // A miss is undefined, not -1 or an empty text; so is a key differing only in case.
        {"card_type_get", Value("cforest"), "undefined"},
        {"card_value_get", Value("cNothing"), "undefined"},
        {"card_sprite_get", Value(), "undefined"},
        {"card_name_get", Value("cNothing"), "undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.key.text());
        EXPECT_EQ(call(c.function, {c.key}).text(), c.expected);
    }
}

// The lookups are answered from an index of the table; every change a script can make to the
// table must show at once: a record's column or key edited, rows swapped in place, the table
// replaced or grown, a key that is no text, or a row that is no record.
TEST_F(CardLookups, TableColumnsFollowEditsOfTheTable)
{
    const auto value_of = [&](const char* k) { return call("card_value_get", {Value(k)}).text(); };
    const Value forest_art = call("asset_get_index", {Value("sCardForest")});
    const Value other_art = call("asset_get_index", {Value("sHeartSpark")});
    ASSERT_NE(forest_art.text(), other_art.text());
    Value table = call("variable_global_get", {Value("cardStats")});
    const Value first = table.at(0), vault = table.at(1), doubled = table.at(2);
    ASSERT_EQ(value_of("cForest"), "2");
    ASSERT_EQ(call("card_sprite_get", {Value("cForest")}).text(), forest_art.text());

    // A column edited in place is read afresh.
    call("struct_set", {first, Value("sprite"), other_art});
    EXPECT_EQ(call("card_sprite_get", {Value("cForest")}).text(), other_art.text());
    // The first row swapped with the second forest row: the new first row wins.
    call("array_set", {table, Value(0), doubled});
    call("array_set", {table, Value(2), first});
    EXPECT_EQ(value_of("cForest"), "9");
    EXPECT_EQ(call("card_type_get", {Value("cForest")}).text(), "Resource");
    call("array_set", {table, Value(0), first});
    call("array_set", {table, Value(2), doubled});
    EXPECT_EQ(value_of("cForest"), "2");
    // The first row renamed: the old key falls to the second row, the new key finds the first.
    call("struct_set", {first, Value("key"), Value("cRenamed")});
    EXPECT_EQ(value_of("cForest"), "9");
    EXPECT_EQ(call("card_sprite_get", {Value("cRenamed")}).text(), other_art.text());
    call("struct_set", {doubled, Value("key"), Value("cGone")});
    EXPECT_EQ(value_of("cForest"), "undefined");
    call("struct_set", {first, Value("key"), Value("cForest")});
    EXPECT_EQ(value_of("cForest"), "2");

    // A new table, then the same table grown by a row.
    ASSERT_TRUE(s.set_global("cardStats", call("array_create", {Value(1), vault})).ok);
    EXPECT_EQ(value_of("cForest"), "undefined");
    EXPECT_EQ(value_of("cVaultBlueprint"), "7");
    table = call("variable_global_get", {Value("cardStats")});
    call("array_push", {table, first});
    EXPECT_EQ(value_of("cForest"), "2");
    // A record whose key is no text: the other rows are still found, and the number key
    // matches the number.
    call("struct_set", {vault, Value("key"), Value(5)});
    EXPECT_EQ(call("card_value_get", {Value(5)}).text(), "7");
    EXPECT_EQ(value_of("cVaultBlueprint"), "undefined");
    EXPECT_EQ(value_of("cForest"), "2");
    // A row that is no record after the one asked for is never read (reading it is an error).
    call("struct_set", {vault, Value("key"), Value("cVaultBlueprint")});
    call("array_push", {table, Value(12)});
    EXPECT_EQ(value_of("cForest"), "2");
    EXPECT_EQ(value_of("cVaultBlueprint"), "7");
}

TEST_F(CardLookups, NamesFollowTheLanguage)
{
    const struct {
        const char* language;
        const char* name;
    } cases[] = {{"english", "Forest"}, {"german", "Wald"}, {"polish", "Las"}, {"french", "Forêt"},
                 {"latin", "undefined"}, {"German", "undefined"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(s.set_global("currentLanguage", Value(c.language)).ok);
        EXPECT_EQ(call("card_name_get", {Value("cForest")}).text(), c.name);
    }
}

TEST_F(CardLookups, CardFindGivesTheFirstCardVisited)
{
    EXPECT_EQ(call("card_find", {Value("cForest")}).real(), -1) << "an empty board";
    const Value a = cards_fixture::MakeCard(s, "cForest");
    const Value b = cards_fixture::MakeCard(s, "cForest");
    cards_fixture::MakeCard(s, "cMana");
    const Value bare = cards_fixture::MakeCard(s, "");

    const Value first = call("card_find", {Value("cForest")});
    EXPECT_TRUE(first.real() == a.real() || first.real() == b.real()) << first.text();
    // The walk stops at the first: hiding it brings up the other, and no other key matches.
    ASSERT_TRUE(s.set_var(first.real(), "key", Value("cHidden")).ok);
    const Value second = call("card_find", {Value("cForest")});
    EXPECT_EQ(second.real(), first.real() == a.real() ? b.real() : a.real());
    EXPECT_EQ(call("card_find", {Value("cforest")}).real(), -1);
    EXPECT_EQ(call("card_find", {Value()}).real(), -1);
    EXPECT_EQ(call("card_find", {Value("")}).real(), bare.real());
}

TEST_F(CardLookups, KnowledgeChecksAnswerTrueBooleans)
{
    const Value known_blueprints = s.var(game.real(), "known_blueprints").value;
    EXPECT_EQ(check("blueprint_known_check", Value("cVaultBlueprint")), "false");
    ASSERT_TRUE(s.call("ds_list_add", {known_blueprints, Value("cVaultBlueprint")}).ok);
    EXPECT_EQ(check("blueprint_known_check", Value("cVaultBlueprint")), "true");
    EXPECT_EQ(check("blueprint_known_check", Value("cvaultblueprint")), "false");

    ASSERT_TRUE(s.call("ds_list_add", {s.global("known_cards").value, Value("cForest")}).ok);
    ASSERT_TRUE(s.call("ds_list_add", {s.global("known_cards_seen").value, Value("cMana")}).ok);
    EXPECT_EQ(check("card_known_check", Value("cForest")), "true");
    EXPECT_EQ(check("card_known_check", Value("cMana")), "false");
    EXPECT_EQ(check("card_seen_check", Value("cMana")), "true");
    EXPECT_EQ(check("card_seen_check", Value("cForest")), "false");
    EXPECT_EQ(check("card_seen_check", Value()), "false");
}

TEST_F(CardLookups, WondersAreOwnedOnlyInTheirThirdTier)
{
    const Value card = cards_fixture::MakeCard(s, "cVault3");
    EXPECT_EQ(check("wonder_owned_check", Value("cVault3")), "false");
    ASSERT_TRUE(s.set_global("wonderVault3", card).ok);
    EXPECT_EQ(check("wonder_owned_check", Value("cVault3")), "true");
    ASSERT_TRUE(s.set_global("wonderVault2", card).ok);
    for (const char* other : {"cVault2", "cVault1", "cvault3", "cLunatorium3"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(check("wonder_owned_check", Value(other)), "false");
    }
    // Each third tier answers from its own global.
    ASSERT_TRUE(s.set_global("wonderTradeConnections3", card).ok);
    EXPECT_EQ(check("wonder_owned_check", Value("cTradeConnections3")), "true");
}

TEST_F(CardLookups, BlueprintNamesAreKeptInTheLanguageOfTheMoment)
{
    const Value names = s.var(game.real(), "known_blueprints_names").value;
    const Value keys = s.var(game.real(), "known_blueprints").value;
    // The run starts knowing the witch's blueprints; the lists here start from empty.
    call("ds_list_clear", {names});
    const double known = call("ds_list_size", {keys}).real();
    ASSERT_TRUE(s.set_global("currentLanguage", Value("german")).ok);
    ASSERT_TRUE(s.call("add_blueprint_name", {Value("cVaultBlueprint")}).ok);
    ASSERT_TRUE(s.call("add_blueprint_name", {Value("cNothing")}).ok);
    ASSERT_TRUE(s.set_global("currentLanguage", Value("polish")).ok);
    ASSERT_TRUE(s.call("add_blueprint_name", {Value("cVaultBlueprint")}).ok);
    EXPECT_EQ(cards_fixture::ListTexts(s, names), (std::vector<std::string>{"Tresorplan", "Plan skarbca"}));
    EXPECT_EQ(call("ds_list_size", {keys}).real(), known) << "the key list is the caller's";
}

// A village card owning a slot, and a card lying in that slot.
struct Slotted {
    Value owner, slot, card;
};

Slotted slotted(Scenario& s, const std::string& owner_key, const std::string& card_key)
{
    Slotted out;
    out.owner = cards_fixture::MakeCard(s, owner_key);
    out.slot = cards_fixture::MakeInstance(s, knl_asset::object::oVillageSlot);
    EXPECT_TRUE(s.set_var(out.slot.real(), "originVillage", out.owner).ok);
    out.card = cards_fixture::MakeCard(s, card_key);
    EXPECT_TRUE(s.set_var(out.card.real(), "buildingSlotID", out.slot).ok);
    return out;
}

TEST_F(CardLookups, AutocasterAndFatedDelegateSlots)
{
    const Slotted caster = slotted(s, "cAutocaster", "cVaultBlueprint");
    const Slotted delegate = slotted(s, "cFatedDelegate", "cForest");
    const Slotted village = slotted(s, "cForestVillage", "cForest");
    const Value loose = cards_fixture::MakeCard(s, "cForest");
    const Value other_object = game;
    struct Case {
        const char* what;
        Value instance;
        bool autocaster, delegate;
    };
    const Case cases[] = {
        {"a card in an autocaster slot", caster.card, true, false},
        {"an autocaster slot", caster.slot, true, false},
        {"a card in a fated delegate slot", delegate.card, false, true},
        {"a fated delegate slot", delegate.slot, false, true},
        {"a card in another village's slot", village.card, false, false},
        {"another village's slot", village.slot, false, false},
        {"a card in no slot", loose, false, false},
        {"the autocaster card itself", caster.owner, false, false},
        {"neither a card nor a slot", other_object, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check("autocaster_check", c.instance), c.autocaster ? "true" : "false");
        EXPECT_EQ(check("fated_delegate_check", c.instance), c.delegate ? "true" : "false");
    }
}

TEST_F(CardLookups, PhoenixBuildingsStandOnlyPlacedInASlot)
{
    const Value buildings = s.global("buildingIDList").value;
    const Slotted first = slotted(s, "cForestVillage", "cTrainingCampPhoenix");
    const Slotted second = slotted(s, "cForestVillage", "cTrainingCampPhoenix");
    const Slotted grabbed = slotted(s, "cForestVillage", "cTrainingCampPhoenix");
    ASSERT_TRUE(s.set_var(grabbed.card.real(), "state", Value("grabbed")).ok);
    const Value loose = cards_fixture::MakeCard(s, "cTrainingCampPhoenix");
    const Value school = cards_fixture::MakeCard(s, "cSorcerersSchoolPhoenix");
    ASSERT_TRUE(s.set_var(school.real(), "state", Value("grabbed")).ok);
    const auto count = [&](const char* key) { return call("phoenix_building_count", {Value(key)}).real(); };

    EXPECT_EQ(check("phoenix_building_check", Value("cTrainingCampPhoenix")), "false") << "none listed yet";
    EXPECT_EQ(count("cTrainingCampPhoenix"), 0);
    for (const Value& card : {grabbed.card, loose, school})
        ASSERT_TRUE(s.call("ds_list_add", {buildings, card}).ok);
    EXPECT_EQ(check("phoenix_building_check", Value("cTrainingCampPhoenix")), "false")
        << "held in the hand or lying outside a slot";
    EXPECT_EQ(count("cTrainingCampPhoenix"), 0);
    ASSERT_TRUE(s.call("ds_list_add", {buildings, first.card}).ok);
    EXPECT_EQ(check("phoenix_building_check", Value("cTrainingCampPhoenix")), "true");
    EXPECT_EQ(count("cTrainingCampPhoenix"), 1);
    ASSERT_TRUE(s.call("ds_list_add", {buildings, second.card}).ok);
    EXPECT_EQ(count("cTrainingCampPhoenix"), 2);
    EXPECT_EQ(count("cSorcerersSchoolPhoenix"), 0);
    EXPECT_EQ(check("phoenix_building_check", Value("cOutpostPhoenix")), "false");
    EXPECT_EQ(call("phoenix_building_count", {Value("cOutpostPhoenix")}).kind(), RValueKind::Number);
}

TEST_F(CardLookups, PhoenixHappinessInputs)
{
    const Value monuments = s.global("phoenixMonumentIDList").value;
    const Value monoliths = s.global("phoenixMonolithIDList").value;
    const Value known = s.var(game.real(), "known_blueprints").value;
    const Value enemies = s.global("enemyIDList").value;
    const auto happiness = [&] {
        const Answer a = CallAs(s, game, "phoenix_calculate_happiness");
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_TRUE(a.value.is_undefined());
    };
    happiness();
    EXPECT_EQ(s.var(game.real(), "phoenix_monuments").value.real(), 0);
    EXPECT_EQ(s.var(game.real(), "phoenix_threat").value.real(), 1) << "no waypoint known";
    EXPECT_EQ(s.var(game.real(), "phoenix_enemies").value.real(), 0);

    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.call("ds_list_add", {monuments, cards_fixture::MakeCard(s, "cMonument")}).ok);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(s.call("ds_list_add", {monoliths, cards_fixture::MakeCard(s, "cMonolith")}).ok);
    for (const char* waypoint : {"cFirstWaypointBlueprint", "cSecondWaypointBlueprint", "cThirdWaypointBlueprint",
                                 "cAncientWaypointBlueprint"})
        ASSERT_TRUE(s.call("ds_list_add", {known, Value(waypoint)}).ok);
    // An enemy able to attack, with the attack and colour its stats would give it (a card made
    // here by key alone has neither).
    const Value voidling = cards_fixture::MakeCard(s, "cVoidling");
    ASSERT_TRUE(s.set_var(voidling.real(), "attack", Value(2)).ok);
    ASSERT_TRUE(s.set_var(voidling.real(), "color", Value(knl::c_purple)).ok);
    ASSERT_TRUE(s.call("ds_list_add", {enemies, voidling}).ok);
    happiness();
    EXPECT_EQ(s.var(game.real(), "phoenix_monuments").value.real(), 13);
    EXPECT_EQ(s.var(game.real(), "phoenix_threat").value.real(), 5);
    EXPECT_EQ(s.var(game.real(), "phoenix_enemies").value.real(), 1);

    // Run as another instance, the inputs land on that instance.
    const Value box = cards_fixture::MakeCard(s, "cForest");
    ASSERT_TRUE(CallAs(s, box, "phoenix_calculate_happiness").ok);
    EXPECT_EQ(s.var(box.real(), "phoenix_threat").value.real(), 5);
}

}  // namespace
