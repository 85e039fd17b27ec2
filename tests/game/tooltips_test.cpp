// Card tooltips in the game as it ships: kilnary's own data file in the board room, with a text
// table whose English texts are their keys, so that every tooltip reads as the keys and markup
// it is built from. Cards are made by create_card from the shipped card table and given the
// state each case names; text_box is called with the card as self, as the pointer calls it, and
// the box's three texts are compared with one golden file. The pointer's own hover opens the
// tooltip of a card on the board in the last test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/golden_text.h"

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;

// Every text key the tooltips read, each with itself as its English text.
const char* const k_keys[] = {
    "tooltip_ancient_waypoint_inactive", "tooltip_armor_cap", "tooltip_banishment", "tooltip_banishment_1",
    "tooltip_beacon", "tooltip_beginning_end", "tooltip_blueprint", "tooltip_bribing", "tooltip_burial",
    "tooltip_card_stack", "tooltip_cast", "tooltip_celestial_link_bonus", "tooltip_celestial_links",
    "tooltip_chaos_armor_cap", "tooltip_chaos_daily_armor", "tooltip_chaos_skull_chance", "tooltip_city_friendly",
    "tooltip_cooldown_remaining", "tooltip_corpse_of", "tooltip_cost", "tooltip_craft_time", "tooltip_create",
    "tooltip_creating", "tooltip_daily_armor", "tooltip_empire_friendly", "tooltip_enemy_city",
    "tooltip_enemy_city_chaos", "tooltip_enemy_city_phoenix", "tooltip_expires", "tooltip_exploring",
    "tooltip_familiar_cap", "tooltip_familiar_name", "tooltip_fighting", "tooltip_friendly",
    "tooltip_frost_crystal_chaos", "tooltip_frozen", "tooltip_frozen_desc", "tooltip_frozen_enemies",
    "tooltip_frozen_village", "tooltip_game_over", "tooltip_game_over_day", "tooltip_granting_haste",
    "tooltip_growing", "tooltip_haste", "tooltip_haste_desc", "tooltip_haste_expires", "tooltip_healing",
    "tooltip_hostile_city", "tooltip_hostile_city_chaos", "tooltip_hostile_city_phoenix", "tooltip_increasing_armor",
    "tooltip_increasing_attack", "tooltip_marked", "tooltip_marked_desc", "tooltip_may_contain", "tooltip_mining",
    "tooltip_non_threatening", "tooltip_non_threatening_desc", "tooltip_orders", "tooltip_phoenix",
    "tooltip_phoenix_ancient_empire", "tooltip_phoenix_bottle_desc", "tooltip_phoenix_bottle_flavor",
    "tooltip_phoenix_city_0", "tooltip_recipe", "tooltip_regenerative", "tooltip_regenerative_desc",
    "tooltip_relations", "tooltip_reviving", "tooltip_rite_active", "tooltip_shield_chaos", "tooltip_stack_crafting",
    "tooltip_storage_contains", "tooltip_storage_limit", "tooltip_storage_stardrop", "tooltip_sword_chaos",
    "tooltip_thorns", "tooltip_thorns_desc", "tooltip_trading", "tooltip_village_collapse", "tooltip_village_name",
    "tooltip_weakened", "tooltip_weakened_desc", "tooltip_witch", "tooltip_wonder_foundation",
    "tooltip_wonder_incomplete", "tooltip_wonder_stages", "ui_cast_once"};

std::string KeyTable()
{
    std::string out = "key,english,note,german,polish,french\n";
    for (const char* k : k_keys) out += std::string(k) + "," + k + ",,,,\n";
    return out;
}

std::string Escaped(const std::string& s)
{
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

class Tooltips : public ::testing::Test {
protected:
    void SetUp() override
    {
        game = board_room::Board({.files = {{"game_strings.csv", KeyTable()}}});
        ASSERT_NE(game, nullptr);
    }
    void TearDown() override
    {
        if (!HasFailure() || game == nullptr) return;
        for (const std::string& line : game->log()) std::printf("log: %s\n", line.c_str());
    }

    Scenario& s() { return *game; }
    Value var(const Value& who, const char* name)
    {
        const scenario::Answer a = s().var(who.real(), name);
        EXPECT_TRUE(a.ok) << name << ": " << a.error;
        return a.value;
    }
    void set(const Value& who, const char* name, const Value& v) { ASSERT_TRUE(s().set_var(who.real(), name, v).ok) << name; }
    void set_global(const char* name, const Value& v) { ASSERT_TRUE(s().set_global(name, v).ok) << name; }
    int count(int kind) { return Call(s(), "instance_number", {Value(kind)}).to_int(); }
    Value newest(int kind) { return Call(s(), "instance_find", {Value(kind), Value(count(kind) - 1)}); }

    // A card of the shipped table at (x, y), laid on `below` when one is given.
    Value card(const char* key, double x, double y, const Value& below = Value())
    {
        const int before = count(object::oCard);
        const scenario::Answer a = cards_fixture::CallAs(
            s(), cards_fixture::GameObject(s()), "create_card",
            {Value(key), Value(x), Value(y), Value(false), Value(!below.is_undefined()), Value(), below, Value()});
        EXPECT_TRUE(a.ok) << key << ": " << a.error;
        EXPECT_EQ(count(object::oCard), before + 1) << key;
        return Call(s(), "instance_find", {Value(object::oCard), Value(before)});
    }
    // The box text_box opens for the target, asked by `caller`; its texts, then the box is gone.
    struct Box {
        std::string text, flavor, name;
    };
    Box tooltip(const Value& target, const Value& caller, const Value& origin)
    {
        const int before = count(object::oTextBox);
        const scenario::Answer a = cards_fixture::CallAs(s(), caller, "text_box", {target, origin});
        EXPECT_TRUE(a.ok) << a.error;
        EXPECT_EQ(count(object::oTextBox), before + 1);
        const Value box = newest(object::oTextBox);
        Box b{var(box, "text").text(), var(box, "flavor_text").text(), var(box, "textName").text()};
        Call(s(), "instance_destroy", {box});
        return b;
    }
    Box tooltip(const Value& target) { return tooltip(target, target, target); }
    Value list_of(const char* name) { return var(cards_fixture::GameObject(s()), name); }

    std::unique_ptr<Scenario> game;
};

// One golden file holds the three texts of every case; KILNARY_UPDATE_GOLDENS writes it anew.
TEST_F(Tooltips, EachKindOfCardGetsItsTextFlavourAndHeader)
{
    struct Case {
        std::string name;
        Box box;
    };
    std::vector<Case> cases;
    double at = 2000;
    auto next = [&] { return at += 400; };
    const auto add = [&](const std::string& name, const Box& b) { cases.push_back({name, b}); };

    // A stack at work shows what it does and the countdown, whatever its cards.
    for (const char* output : {"cCrystal", "cSword", "no card at all", "explore_1"}) {
        const Value c = card("cForest", next(), 2000);
        set(c, "cardsInStack", knl::Array({c}));
        set(c, "timer", Value(300));
        set(c, "recipeOutputKey", Value(output));
        set(c, "recipeOutputType", Value("standard"));
        add(std::string("crafting stack making ") + output, tooltip(c));
    }
    // A summoning portal at the familiar cap warns in red.
    {
        const Value c = card("cForest", next(), 2000);
        const Value portals = s().global("summonFamiliarPortals").value;
        ASSERT_TRUE(portals.is_array());
        set(c, "key", portals.at(0));
        set(c, "cardsInStack", knl::Array({c}));
        set(c, "timer", Value(300));
        set(c, "recipeOutputKey", Value("cCrystal"));
        set_global("familiarCap", Value(0));
        add("summoning portal at the familiar cap", tooltip(c));
        set_global("familiarCap", Value(3));
    }
    // A, B, A: two lines, counted in the order the nearby search meets each name.
    {
        const Value a = card("cForest", next(), 2000);
        const Value b = card("cStardrop", at, 2000, a);
        const Value a2 = card("cForest", at, 2000, b);
        ASSERT_EQ(var(a2, "cardTop").real(), var(a, "cardTop").real());
        add("stack A B A", tooltip(a2));
    }
    // The chaos witch's own card: its armour cap and daily armour.
    set_global("currentWitch", Value("chaos"));
    {
        const Value w = card("cWitch", next(), 2000);
        set_global("witchCard", w);
        set(w, "armorCap", Value(6));
        set(w, "armor", Value(2));
        set_global("chaosDailyMinimumArmor", Value(1));
        add("chaos witch", tooltip(w));
        // A new lucky skull counts itself; the count is set once it is on the board.
        const Value skull = card("cLuckySkull", next(), 2000);
        set_global("chaosLuckySkullCount", Value(3));
        add("lucky skull at 3", tooltip(skull));
        add("chaos iron with the witch card", tooltip(card("cChaosIron", next(), 2000)));
        set_global("witchCard", Value(-4));
        add("chaos iron without a witch card", tooltip(card("cChaosIron", next(), 2000)));
    }
    set_global("currentWitch", Value("celestial"));
    // Enemies: frozen, and one with more hit points than the line shows.
    {
        const Value e = card("cVoidling", next(), 2000);
        set(e, "frozen", Value(true));
        add("frozen enemy", tooltip(e));
        const Value big = card("cVoidling", next(), 2000);
        set(big, "currentHP", Value(1250));
        set(big, "hp", Value(1250));
        add("enemy at 1250", tooltip(big));
    }
    // A familiar with an attack bonus, weakened and hasted with no work running.
    {
        const Value fam = card("cFamiliarBramblepelt", next(), 2000);
        set(fam, "armor", Value(3));
        set(fam, "weakened", Value(1));
        set(fam, "hasteTimer", Value(100));
        set(fam, "marked", Value(true));
        add("bramblepelt familiar", tooltip(fam));
    }
    // The same familiar at work: from the board its stack's work, from the tracker the familiar
    // with the tracker's crafting note.
    {
        const Value fam = card("cFamiliarBramblepelt", next(), 2000);
        set(fam, "cardsInStack", knl::Array({fam}));
        set(fam, "timer", Value(200));
        set(fam, "recipeOutputKey", Value("cCrystal"));
        add("familiar at work, from the board", tooltip(fam));
        const Value tracker = Call(s(), "instance_find", {Value(object::oFamiliarTracker), Value(0)});
        const Box from_tracker = tooltip(fam, tracker, tracker);
        add("familiar at work, from the tracker", from_tracker);
        EXPECT_NE(from_tracker.flavor.find("tooltip_stack_crafting\ntooltip_craft_time"), std::string::npos);
    }
    // A chest with 12 bones of 60.
    {
        const Value chest = card("cStorageChest", next(), 2000);
        set(chest, "storageChestContains", Value("cBone"));
        set(chest, "storageChestContainsCount", Value(12));
        set(chest, "storageChestContainsCountMax", Value(60));
        add("chest with 12 bones of 60", tooltip(chest));
    }
    // A letter: left aligned, its name kept apart, the signature line.
    {
        const Value letters = s().global("letterCards").value;
        ASSERT_TRUE(letters.is_array());
        const std::string letter = letters.at(0).text();
        add("letter " + letter, tooltip(card(letter.c_str(), next(), 2000)));
    }
    // A blueprint with its recipe, and a recipe card by its product.
    add("familiar blueprint", tooltip(card("cFamiliarBlueprint", next(), 2000)));
    // Explore cards: nothing known, then two of its cards known.
    {
        const Value e = card("cExplore", next(), 2000);
        add("explore card, nothing known", tooltip(e));
        const Value known = s().global("known_cards").value;
        Call(s(), "ds_list_add", {known, Value("cForest"), Value("cCrystal"), Value("cCelestialDew")});
        add("explore card, three known", tooltip(e));
    }
    // A corpse whose given name is markup: it stays seven plain characters.
    {
        const Value c = card("cCorpse", next(), 2000);
        set(c, "customCardName", Value("[scale]"));
        set(c, "corpseKey", Value("cFamiliarBramblepelt"));
        add("corpse named [scale]", tooltip(c));
    }
    // A trade slot names its goods in the player's words.
    {
        const Value slot = card("cTraderSlot", next(), 2000);
        set(slot, "customCardName", Value("Forest [c_red]"));
        set(slot, "tradeSlotValue", Value(4));
        add("trader slot", tooltip(slot));
    }
    // The Explore button at level 2, and the defeat screen on day 12.
    {
        set_global("exploreLevel", Value(2));
        Value button;
        for (int i = 0; i < count(object::oButtons); ++i) {
            const Value b = Call(s(), "instance_find", {Value(object::oButtons), Value(i)});
            if (var(b, "text").text() == "Explore") button = b;
        }
        ASSERT_FALSE(button.is_undefined());
        add("explore button at level 2", tooltip(button, button, button));
        const Value sell = Call(s(), "instance_find", {Value(object::oButtons), Value(0)});
        ASSERT_EQ(var(sell, "text").text(), "Sell");
        add("sell button", tooltip(sell, sell, sell));
        set_global("exploreLevel", Value(0));
        set_global("currentDay", Value(12));
        const Value over = Call(s(), "instance_create_layer", {Value(0), Value(0), Value("Instances"), Value(object::oGameOver)});
        add("game over on day 12", tooltip(over, over, over));
        Call(s(), "instance_destroy", {over});
    }

    std::string actual;
    for (const Case& c : cases)
        actual += "== " + c.name + "\ntext: " + Escaped(c.box.text) + "\nflavor_text: " + Escaped(c.box.flavor) +
                  "\ntextName: " + Escaped(c.box.name) + "\n";

    // The points the behaviour turns on, besides the golden file.
    const auto find = [&](const std::string& name) -> const Box& {
        for (const Case& c : cases)
            if (c.name == name) return c.box;
        static const Box none;
        ADD_FAILURE() << "no case " << name;
        return none;
    };
    EXPECT_NE(find("enemy at 1250").flavor.find("999 / 1250"), std::string::npos);
    EXPECT_NE(find("lucky skull at 3").flavor.find("tooltip_chaos_skull_chance 60%"), std::string::npos);
    const std::string over = find("game over on day 12").text;
    EXPECT_EQ(over.substr(over.size() - 4), " 12.");
    EXPECT_NE(find("corpse named [scale]").flavor.find("tooltip_corpse_of [[scale] the "), std::string::npos);
    EXPECT_EQ(find("chaos iron without a witch card").flavor.find("tooltip_chaos_armor_cap"), std::string::npos);
    EXPECT_NE(find("chaos iron with the witch card").flavor.find("tooltip_chaos_armor_cap 6"), std::string::npos);
    EXPECT_NE(find("stack A B A").text.find("x 2\n"), std::string::npos);

    golden_text::Matches(actual, "tooltips.txt");
}

// The explore lists take their fixed keys when the run starts; the tooltip only reads them.
TEST_F(Tooltips, ExploreListsHoldTheirKeysFromTheRunStartAndHoveringChangesNone)
{
    for (const char* list : {"explore_starter", "explore_1"})
        EXPECT_NE(Call(s(), "ds_list_find_index", {list_of(list), Value("cRuins")}).real(), -1) << list;
    EXPECT_NE(Call(s(), "ds_list_find_index", {list_of("explore_3"), Value("cFaerieGroves")}).real(), -1);
    const Value lands = list_of("all_lands");
    ASSERT_GT(Call(s(), "ds_list_size", {lands}).real(), 0);
    const Value land = Call(s(), "ds_list_find_value", {lands, Value(0)});
    EXPECT_NE(Call(s(), "ds_list_find_index", {list_of("explore_2"), land}).real(), -1);
    EXPECT_EQ(Call(s(), "ds_list_find_index", {list_of("explore_1"), Value("cMoonglade")}).real(), -1);
    EXPECT_EQ(Call(s(), "ds_list_find_index", {list_of("faerie_groves_list"), Value("cRuins")}).real(), -1);
    EXPECT_EQ(Call(s(), "ds_list_find_index", {list_of("explore_starter"), Value("cGemFruit")}).real(), -1)
        << "the chef's ingredients are for the chef's runs";

    const char* const lists[] = {"explore_starter", "explore_1", "explore_2", "explore_3", "faerie_groves_list"};
    std::vector<std::vector<std::string>> before;
    for (const char* list : lists) before.push_back(cards_fixture::ListTexts(s(), list_of(list)));
    for (const char* key : {"cExplore1", "cExplore1", "cFaerieGroves", "cExplore3"}) tooltip(card(key, 2400, 2000));
    for (size_t i = 0; i < std::size(lists); ++i)
        EXPECT_EQ(cards_fixture::ListTexts(s(), list_of(lists[i])), before[i]) << lists[i];

    // A chef's run adds the chef's ingredients, once however often the settings are applied.
    set_global("currentWitch", Value("chef"));
    Call(s(), "advanced_settings_init");
    Call(s(), "advanced_settings_init");
    int fruit = 0;
    for (const std::string& k : cards_fixture::ListTexts(s(), list_of("explore_starter"))) fruit += k == "cGemFruit";
    EXPECT_EQ(fruit, 1);
}

// Each card's tooltip carries the description and flavour written for that card, in the language
// chosen when the card was made: the texts of its own row of the shipped card table, which no
// other card of the case shares.
TEST_F(Tooltips, EachCardShowsItsOwnDescriptionAndFlavourInItsLanguage)
{
    const Value grid = Call(s(), "load_csv", {Value("card_stats.csv")});
    const int rows = Call(s(), "ds_grid_height", {grid}).to_int();
    ASSERT_GT(rows, 400) << "the shipped card table beside the data file";
    const auto cell = [&](const char* key, int column) {
        for (int r = 1; r < rows; ++r)
            if (Call(s(), "ds_grid_get", {grid, Value(0), Value(r)}).text() == key)
                return Call(s(), "ds_grid_get", {grid, Value(column), Value(r)}).text();
        ADD_FAILURE() << "no row for " << key;
        return std::string();
    };
    // The description column of each language; its flavour follows it.
    const struct Language {
        const char* name;
        int description;
    } languages[] = {{"english", 2}, {"german", 15}, {"polish", 18}, {"french", 21}};
    // A land, a building, a witch card and a resource: each kind adds its own notes around the texts.
    const char* const keys[] = {"cForest", "cAlchemist", "cFireball", "cCapri"};
    double at = 2000;
    for (const Language& l : languages) {
        set_global("currentLanguage", Value(l.name));
        std::vector<std::string> seen;
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(l.name) + " " + key);
            const std::string description = cell(key, l.description), flavour = cell(key, l.description + 1);
            ASSERT_FALSE(description.empty());
            ASSERT_FALSE(flavour.empty());
            EXPECT_EQ(std::find(seen.begin(), seen.end(), description), seen.end()) << "shared with another card";
            seen.push_back(description);
            const Box b = tooltip(card(key, at += 400, 2000));
            EXPECT_NE(b.text.find(description), std::string::npos) << b.text;
            EXPECT_NE(b.flavor.find(flavour), std::string::npos) << b.flavor;
        }
    }
    Call(s(), "ds_grid_destroy", {grid});
}

// The pointer on a card of the board opens that card's tooltip, drawn without markup warnings.
TEST_F(Tooltips, PointingAtACardOnTheBoardOpensItsTooltip)
{
    s().mouse_move(10, 10);
    s().step(1);
    // Inside the view: left of it the pointer would leave the window and lie over the hidden
    // spellbook panel.
    const Value c = card("cCorpse", 3200, 2600);
    set(c, "customCardName", Value("[scale]"));
    set(c, "corpseKey", Value("cForest"));
    s().step(2);
    const size_t mark = s().log().size();
    ASSERT_TRUE(s().mouse_move_board(var(c, "x").real(), var(c, "y").real()));
    s().step(4);
    ASSERT_EQ(count(object::oTextBox), 1);
    const Value box = newest(object::oTextBox);
    EXPECT_EQ(var(box, "origin").real(), c.real());
    EXPECT_EQ(var(box, "textName").text(), "[fMedium][fa_center][fa_top]" + var(c, "name").text());
    EXPECT_NE(var(box, "flavor_text").text().find("[[scale] the "), std::string::npos);
    s().step(10);
    for (size_t i = mark; i < s().log().size(); ++i)
        EXPECT_EQ(s().log()[i].find("Folio:"), std::string::npos) << s().log()[i];
}

// A card's tooltip closes once the pointer leaves the card for a panel over the board, the
// heads-up display or the open spellbook, as it does when the pointer leaves it for bare board.
// A stack's summary asked for while the hand names a card that is gone (the stardrops in the hand
// spent on a purchase before the pointer let go: seed 6's day 122) sums up the stack under the
// pointer, where it read the gone card's place and stopped the game on the error.
TEST_F(Tooltips, AStacksSummaryWhileTheHandHoldsACardThatIsGoneSumsUpTheStack)
{
    const Value a = card("cForest", 3000, 2000);
    const Value b = card("cStardrop", 3000, 2000, a);
    const Value gone = card("cStardrop", 3600, 2000);
    Call(s(), "instance_destroy", {gone});
    ASSERT_EQ(Call(s(), "instance_exists", {gone}).truthy(), false);
    set_global("mouseState", Value("grabbing"));
    set_global("grabbedCardID", gone);
    const Box box = tooltip(b);
    EXPECT_NE(box.text.find("x 1"), std::string::npos) << Escaped(box.text);
    set_global("mouseState", Value("neutral"));
}

// The summary of a stack the pointer rests on counts the stack's own cards by name, one line a
// name, the lowest card's name first (the cards nearest the foot of the board-wide search lead),
// and leaves out the cards of a stack beside it that the search also meets.
TEST_F(Tooltips, AStacksSummaryCountsItsOwnCardsByNameLowestFirst)
{
    const Value a = card("cForest", 3000, 2000);
    const Value b = card("cMountain", 3000, 2000, a);
    const Value c = card("cCrystal", 3000, 2000, b);
    const Value d = card("cMountain", 3000, 2000, c);
    const Value e = card("cForest", 3300, 2000);
    card("cCrystal", 3300, 2000, e);
    s().step(30);
    ASSERT_GT(var(d, "y").real(), var(c, "y").real());
    ASSERT_GT(var(c, "y").real(), var(a, "y").real());
    ASSERT_TRUE(s().mouse_move_board(var(a, "x").real(), var(a, "y").real() - 60));
    s().step(4);
    ASSERT_EQ(count(object::oTextBox), 1);
    const Value box = newest(object::oTextBox);
    const std::string text = var(box, "text").text();
    const std::string expected = "\n" + var(d, "name").text() + " x 2\n" + var(c, "name").text() + " x 1\n" +
                                 var(a, "name").text() + " x 1";
    ASSERT_GE(text.size(), expected.size()) << Escaped(text);
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << Escaped(text);
    EXPECT_NE(text.find("tooltip_card_stack"), std::string::npos) << Escaped(text);
}

TEST_F(Tooltips, LeavingACardForAPanelClosesItsTooltip)
{
    for (const char* panel : {"hud", "spellbook"}) {
        SCOPED_TRACE(panel);
        const bool spellbook = std::string(panel) == "spellbook";
        if (spellbook) {
            set_global("tutorialFirstSpell", Value(true));
            s().key_down(scenario::KeyCode("tab"));
            s().step(1);
            s().key_up(scenario::KeyCode("tab"));
            s().step(20);
            ASSERT_TRUE(s().var("oSpellbook", "spellbookOpen").value.truthy());
        }
        // A card in the middle of the window, clear of the panels: where the board lies under
        // the pointer there.
        s().mouse_move(960, 540);
        s().step(2);
        const Value c = card("cForest", s().var("oCamera", "mouse_vector_x").value.real(),
                             s().var("oCamera", "mouse_vector_y").value.real());
        s().step(2);
        ASSERT_TRUE(s().mouse_move_board(var(c, "x").real(), var(c, "y").real()));
        s().step(4);
        ASSERT_EQ(count(object::oTextBox), 1) << "no tooltip over the card";
        // Onto the display's panel beside the day bar, or the spellbook panel's top corner above
        // its title (clear of its rows: a row hovered opens the panel's own tooltip).
        if (spellbook) s().mouse_move(40, 20);
        else s().mouse_move(1920 - 420, 1080 - 40);
        s().step(3);
        EXPECT_EQ(count(object::oTextBox), 0) << "the tooltip stayed after the pointer left the card";
        // Back on the card, its tooltip opens again.
        ASSERT_TRUE(s().mouse_move_board(var(c, "x").real(), var(c, "y").real()));
        s().step(4);
        EXPECT_EQ(count(object::oTextBox), 1);
        Call(s(), "instance_destroy", {c});
        s().mouse_move(900, 500);
        s().step(3);
    }
}

} // namespace
