// Villages, walls and pings in the game as it ships: kilnary's own data file started through the
// real start-up, in the board room. Village outlines are made the way the card rules make them
// (an outline at the card, 80 pixels down, linked both ways); expansions are requested the way
// the card rules and the end of the day request them (counter raised, play paused, the camera's
// flag set), and the camera hands them to the walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/board_room.h"
#include "tests/game/cards_fixture.h"
#include "tests/game/villages_fixture.h"

// The outline's Step as the game compiles it.
void knl_Object_oVillageOutline_Step_0(CInstance* self, CInstance* other);

namespace {

using board_room::Call;
using knl::Value;
using scenario::Scenario;
namespace object = knl_asset::object;
namespace sprite = knl_asset::sprite;
using namespace villages_fixture;

void Set(Scenario& s, const Value& instance, const char* name, const Value& v)
{
    ASSERT_TRUE(s.set_var(instance.real(), name, v).ok) << name;
}
// A card as create_card makes it, made by the game manager.
Value Card(Scenario& s, const char* key, double x, double y)
{
    const double before = LastCard(s);
    const scenario::Answer a = cards_fixture::CallAs(s, cards_fixture::GameObject(s), "create_card",
                                                     {Value(key), Value(x), Value(y), Value(false)});
    EXPECT_TRUE(a.ok) << key << ": " << a.error;
    const Value card = All(s, object::oCard).back();
    EXPECT_GT(card.real(), before) << key;
    return card;
}

// The village's outline, made as the card rules make it.
Value Outline(Scenario& s, const Value& card)
{
    if (Get(s, card, "type") == "City") Set(s, card, "villageSlots", Value(1));
    const Value outline = Call(s, "instance_create_layer", {Value(Num(s, card, "x")), Value(Num(s, card, "y") + 80),
                                                           Value("Instances"), Value(object::oVillageOutline)});
    Set(s, outline, "origin", card);
    Set(s, card, "villageOutlineID", outline);
    Set(s, outline, "villageSlots", Get(s, card, "villageSlots"));
    if (Get(s, card, "type") == "City") Set(s, outline, "city", Value(true));
    return outline;
}

// A village card with its slot count, its trigger lowered, and its outline.
struct Village {
    Value card, outline;
};
Village MakeVillage(Scenario& s, const char* key, int slots, double x = 4000, double y = 2700)
{
    Village v;
    v.card = Card(s, key, x, y);
    Set(s, v.card, "villageSlots", Value(slots));
    Set(s, v.card, "citySpawnEnemy", Value(false));
    v.outline = Outline(s, v.card);
    // A city's count starts at 1 with its outline and may grow after.
    Set(s, v.card, "villageSlots", Value(slots));
    return v;
}

// The village's slots by number.
std::map<int, Value> Slots(Scenario& s, const Value& card)
{
    std::map<int, Value> out;
    for (const Value& slot : All(s, object::oVillageSlot))
        if (Get(s, slot, "originVillage") == card) out[int(Num(s, slot, "slot"))] = slot;
    return out;
}

int Count(const std::vector<std::string>& keys, const std::string& key)
{
    return int(std::count(keys.begin(), keys.end(), key));
}
int LinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Puts the card into the slot, both sides of the link.
void Slot(Scenario& s, const Value& card, const Value& slot)
{
    Set(s, card, "buildingSlotID", slot);
    Set(s, slot, "slottedBuildingID", card);
}

// ---- outlines and slots ----

TEST(Villages, SlotsComeAsTheCountReachesThemAndStandInARowUnderTheOutline)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const Village v = MakeVillage(s, "cForestVillage", 2);
    s.step(1);
    std::map<int, Value> slots = Slots(s, v.card);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_TRUE(slots.count(1) && slots.count(2));
    EXPECT_EQ(Get(s, slots[1], "origin"), v.outline);
    EXPECT_FALSE(Get(s, slots[1], "citySlot").truthy());
    EXPECT_EQ(Num(s, v.outline, "x"), Num(s, v.card, "x"));
    EXPECT_EQ(Num(s, v.outline, "y"), Num(s, v.card, "y") + 80);

    Set(s, v.card, "villageSlots", Value(3));
    s.step(1);
    slots = Slots(s, v.card);
    ASSERT_EQ(slots.size(), 3u);
    const double ox = Num(s, v.outline, "x"), oy = Num(s, v.outline, "y");
    const struct {
        bool collapsed;
        double dx, dy;
    } rows[] = {{false, 170, 162}, {true, 85, 82}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.collapsed ? "collapsed" : "expanded");
        Set(s, v.card, "villageCollapsed", Value(row.collapsed));
        s.step(1);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(Num(s, slots[n], "x"), ox + row.dx * (n - 2)) << "slot " << n;
            EXPECT_EQ(Num(s, slots[n], "y"), oy + row.dy) << "slot " << n;
            EXPECT_EQ(Get(s, slots[n], "collapsed").truthy(), row.collapsed);
            EXPECT_EQ(Num(s, slots[n], "depth"), 0);
        }
    }
    Set(s, v.card, "villageCollapsed", Value(false));
    // Back to two: slot 3 stays where it stood, the other two close up round the outline.
    Set(s, v.card, "villageSlots", Value(2));
    s.step(2);
    slots = Slots(s, v.card);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(Num(s, slots[1], "x"), ox - 85);
    EXPECT_EQ(Num(s, slots[2], "x"), ox + 85);
    EXPECT_EQ(Num(s, slots[3], "x"), ox + 85);  // last placed while collapsed
}

TEST(Villages, ATempleRaisesItsOuterSlotsAndNamesAllThree)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const Village v = MakeVillage(s, "cTempleOfRites", 3);
    s.step(2);
    std::map<int, Value> slots = Slots(s, v.card);
    ASSERT_EQ(slots.size(), 3u);
    const double oy = Num(s, v.outline, "y");
    EXPECT_EQ(Num(s, slots[1], "y"), oy - 156);
    EXPECT_EQ(Num(s, slots[2], "y"), oy + 162);
    EXPECT_EQ(Num(s, slots[3], "y"), oy - 156);
    EXPECT_EQ(Get(s, v.card, "templeSlotID1"), slots[1]);
    EXPECT_EQ(Get(s, v.card, "templeSlotID2"), slots[2]);
    EXPECT_EQ(Get(s, v.card, "templeSlotID3"), slots[3]);
    EXPECT_EQ(Num(s, v.outline, "sprite_index"), sprite::sVillageOutlineTemple);
}

TEST(Villages, TheOutlineDrawsByCountAndKindAndShrinksAwayWhenCollapsed)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const Village v = MakeVillage(s, "cForestVillage", 4);
    const Village city = MakeVillage(s, "cFaerieCity2", 1, 4000, 3400);
    s.step(1);
    EXPECT_EQ(Slots(s, city.card).size(), 1u);
    EXPECT_TRUE(Get(s, Slots(s, city.card)[1], "citySlot").truthy());
    EXPECT_EQ(Num(s, v.outline, "sprite_index"), sprite::sVillageOutline4);
    EXPECT_EQ(Num(s, v.outline, "image_blend"), 16758305);
    // A city has one slot whatever its count, and draws white unless hostile (its friendship
    // gives its state every frame).
    Set(s, city.card, "villageSlots", Value(5));
    Set(s, city.card, "friendship", Value(0.9));
    s.step(1);
    EXPECT_EQ(Num(s, city.outline, "sprite_index"), sprite::sVillageOutline);
    EXPECT_EQ(Num(s, city.outline, "image_blend"), 16777215);
    Set(s, city.card, "friendship", Value(0.1));
    s.step(1);
    EXPECT_EQ(Num(s, city.outline, "image_blend"), 4667864);

    s.step(20);
    EXPECT_EQ(Num(s, v.outline, "scale"), 1);
    // Collapsing: the draw that sees it is k = 0; the out-back curve dips below nothing at k = 9.
    Set(s, v.card, "villageCollapsed", Value(true));
    std::vector<double> scales;
    for (int k = 0; k <= 16; ++k) {
        s.step(1);
        scales.push_back(Num(s, v.outline, "scale"));
    }
    EXPECT_NEAR(scales[9], -0.08, 1e-9);
    EXPECT_EQ(*std::min_element(scales.begin(), scales.end()), scales[9]);
    EXPECT_EQ(scales[15], 0);
    EXPECT_EQ(scales[16], 0);
    EXPECT_TRUE(Get(s, v.outline, "collapsed").truthy());
}

// Slot 1 comes whatever the count; a count past eight makes all eight, and an outline whose
// count has no sprite keeps the one it had.
TEST(Villages, CountsOutsideOneToEight)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const struct {
        int count;
        size_t slots;
        int sprite;
    } cases[] = {{0, 1, sprite::sVillageOutline}, {9, 8, sprite::sVillageOutline}, {8, 8, sprite::sVillageOutline8}};
    double x = 3200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const Village v = MakeVillage(s, "cForestVillage", c.count, x, 2600);
        x += 800;
        s.step(1);
        EXPECT_EQ(Slots(s, v.card).size(), c.slots);
        EXPECT_EQ(Num(s, v.outline, "sprite_index"), c.sprite);
    }
}

void test_villages_still(CInstance*, CInstance*) {}

// A highlighted slot draws the highlight over its outline; a slot of a collapsed village draws
// its small blue marker where the outline has shrunk away.
TEST(Villages, SlotsDrawTheirHighlightAndTheCollapsedMarker)
{
    board_room::Setup setup;
    setup.pixels = true;
    // The pointer's step, which clears every highlight while nothing is dragged, held still.
    setup.rows = {{"knl_Object_oMouse_Step_0", reinterpret_cast<KnlFunction>(&test_villages_still)}};
    auto game = board_room::Board(setup);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    // A player who has had a village: the first one brings an Alchemist blueprint and the
    // spellbook's lesson, and the blueprint, leaping clear of that lesson's box, came down on the
    // slot whose pixels are read.
    for (const char* had : {"tutorialFirstVillage", "alchemistSpellGiven"}) ASSERT_TRUE(s.set_global(had, Value(true)).ok);
    const Village v = MakeVillage(s, "cForestVillage", 1, 4000, 2700);
    s.step(20);
    const Value slot = Slots(s, v.card).at(1);
    const double sx = Num(s, slot, "x"), sy = Num(s, slot, "y");
    auto at = [&](double x, double y) {
        const scenario::WindowPoint p = s.board_to_window(x, y);
        return s.pixel(int32_t(p.x), int32_t(p.y));
    };
    // Under the outline's light blue (red 33, green 182, blue 255) only.
    scenario::Rgba plain = at(sx, sy);
    EXPECT_LT(plain.r, 120);
    EXPECT_GT(plain.b, 200);
    Set(s, slot, "highlight", Value(true));
    s.step(1);
    const scenario::Rgba lit = at(sx, sy);
    EXPECT_GT(lit.r, 200);
    EXPECT_GT(lit.g, 200);
    EXPECT_GT(lit.b, 200);
    // Collapsed: the marker, 0.35 of its size, at the slot; the board's own ground beside it.
    Set(s, slot, "highlight", Value(false));
    Set(s, v.card, "villageCollapsed", Value(true));
    s.step(20);
    const double cx = Num(s, slot, "x"), cy = Num(s, slot, "y");
    const scenario::Rgba marker = at(cx, cy);
    EXPECT_LT(marker.r, 120);
    EXPECT_GT(marker.b, 200);
    EXPECT_NE(at(cx + 60, cy + 60), marker);
}

// Two villages dropped on one point have no direction between them; they still part, and no
// card is ever given an endless speed.
TEST(Villages, VillagesOnOnePointPartWithFinitePositions)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const Village a = MakeVillage(s, "cForestVillage", 2, 4000, 2900);
    const Village b = MakeVillage(s, "cPlainsVillage", 2, 4000, 2900);
    s.step(3);
    for (const Value& card : {a.card, b.card}) {
        EXPECT_TRUE(std::isfinite(Num(s, card, "x")));
        EXPECT_TRUE(std::isfinite(Num(s, card, "y")));
    }
    EXPECT_NE(Num(s, a.card, "x"), Num(s, b.card, "x"));
    EXPECT_EQ(Num(s, a.card, "y"), Num(s, b.card, "y"));
    // Apart, the outlines no longer meet, and nothing pushes them further.
    const double ax = Num(s, a.card, "x"), bx = Num(s, b.card, "x");
    EXPECT_GE(std::abs(ax - bx), Call(s, "sprite_get_width", {Get(s, a.outline, "sprite_index")}).real());
    s.step(30);
    EXPECT_EQ(Num(s, a.card, "x"), ax);
    EXPECT_EQ(Num(s, b.card, "x"), bx);
}

// ---- the trigger ----

TEST(VillageTrigger, EachVillageMakesItsCardsInItsSlots)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const struct Case {
        const char* village;
        int slots;
        std::map<std::string, int> made;
        const char* held[2];  // the keys slots 1 and 2 end holding
    } cases[] = {
        {"cVoidHive", 2, {{"cVoidBeast", 1}, {"cVoidOgre", 2}}, {"cVoidOgre", "cVoidOgre"}},
        {"cVoidNest", 2, {{"cVoidBeast", 2}}, {"cVoidBeast", "cVoidBeast"}},
        {"cCelestialSanctum", 2, {{"cWitchsSanctumAttack", 1}, {"cWitchsSanctumArmor", 1}},
         {"cWitchsSanctumAttack", "cWitchsSanctumArmor"}},
        {"cFortuneTeller", 2, {{"cFortuneChest", 2}}, {"cFortuneChest", "cFortuneChest"}},
        {"cChaosGateway", 1, {{"cChaosGatewaySlot", 1}}, {"cChaosGatewaySlot", nullptr}},
        {"cForestVillage", 2, {{"cFaerieFighter", 2}}, {"cFaerieFighter", "cFaerieFighter"}},
    };
    double x = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.village);
        const Village v = MakeVillage(s, c.village, c.slots, x, 2600);
        x += 400;
        s.step(1);
        ASSERT_EQ(Slots(s, v.card).size(), size_t(c.slots));
        const double since = LastCard(s);
        Set(s, v.card, "citySpawnEnemy", Value(true));
        s.step(1);
        EXPECT_FALSE(Get(s, v.card, "citySpawnEnemy").truthy());
        const std::vector<std::string> made = KeysAfter(s, since);
        size_t total = 0;
        for (const auto& [key, n] : c.made) {
            EXPECT_EQ(Count(made, key), n) << key;
            total += size_t(n);
        }
        EXPECT_EQ(made.size(), total);
        EXPECT_EQ(Count(made, "cFaerieFighter"), c.made.count("cFaerieFighter") ? c.made.at("cFaerieFighter") : 0);
        // Each slot ends holding the last card made in it; the flag resolves nothing more.
        for (const auto& [n, slot] : Slots(s, v.card)) {
            const Value held = Get(s, slot, "slottedBuildingID");
            ASSERT_NE(held, -1) << "slot " << n;
            EXPECT_EQ(Get(s, held, "buildingSlotID"), slot);
            EXPECT_EQ(Get(s, held, "key"), c.held[n - 1]) << "slot " << n;
        }
        const double after = LastCard(s);
        s.step(1);
        EXPECT_TRUE(KeysAfter(s, after).empty());
        Call(s, "instance_destroy", {Value(object::oCard)});
        s.step(1);
    }
}

TEST(VillageTrigger, ANestEjectsTheResolvingSlotsCardUnlessPeaceful)
{
    for (const bool peaceful : {false, true}) {
        SCOPED_TRACE(peaceful ? "peaceful" : "not peaceful");
        auto game = board_room::Board();
        ASSERT_TRUE(game);
        Scenario& s = *game;
        ASSERT_TRUE(s.set_global("peacefulMode", Value(peaceful)).ok);
        const Village v = MakeVillage(s, "cVoidNest", 1);
        s.step(1);
        const Value slot = Slots(s, v.card)[1];
        // A card a city's slot could hold (a resource that stacks): one of another kind lets the
        // slot go in its own step, before the slot resolves.
        const Value held = Card(s, "cStardrop", 3000, 3000);
        Slot(s, held, slot);
        Set(s, held, "state", Value("placed"));
        Set(s, v.card, "citySpawnEnemy", Value(true));
        const double since = LastCard(s);
        s.step(1);
        EXPECT_EQ(Count(KeysAfter(s, since), "cVoidBeast"), 1);
        if (peaceful) {
            EXPECT_EQ(Get(s, held, "buildingSlotID"), slot);
        } else {
            EXPECT_EQ(Get(s, held, "buildingSlotID"), -1);
            EXPECT_NE(Get(s, held, "state"), "placed");
        }
    }
}

TEST(VillageTrigger, TradingVillagesDrawFourDifferentOffers)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const Village hub = MakeVillage(s, "cTradeHub", 4, 3400, 2600);
    const Village trader = MakeVillage(s, "cTrader", 4, 4600, 3300);
    s.step(1);
    Set(s, hub.card, "citySpawnEnemy", Value(true));
    s.step(1);
    const std::vector<std::string> log = s.log();
    EXPECT_EQ(LinesWith(log, "~~~ Trade Hub Slots ~~~"), 1);
    std::set<std::string> offers;
    for (const auto& [n, slot] : Slots(s, hub.card)) {
        const Value key = Get(s, slot, "tradeSlotKey");
        ASSERT_TRUE(key.is_string()) << "slot " << n;
        offers.insert(key.text());
        EXPECT_EQ(LinesWith(log, "slot_" + std::to_string(n) + "_key: " + key.text()), 1);
        EXPECT_EQ(Get(s, Get(s, slot, "slottedBuildingID"), "key"), "cTradeHubSlot");
    }
    EXPECT_EQ(offers.size(), 4u);

    // Redrawn with its offers in place, the hub first clears the old offer cards.
    const Value old_offer = Get(s, Slots(s, hub.card)[2], "slottedBuildingID");
    Set(s, hub.card, "citySpawnEnemy", Value(true));
    s.step(1);
    EXPECT_FALSE(Exists(s, old_offer));

    // The trader always opens with reagents and never offers umbral mana.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        Set(s, trader.card, "citySpawnEnemy", Value(true));
        s.step(1);
        std::map<int, Value> slots = Slots(s, trader.card);
        EXPECT_EQ(Get(s, slots[1], "tradeSlotKey"), "cReagents");
        std::set<std::string> keys;
        for (const auto& [n, slot] : slots) {
            keys.insert(Get(s, slot, "tradeSlotKey").text());
            EXPECT_NE(Get(s, slot, "tradeSlotKey"), "cUmbralMana");
        }
        EXPECT_EQ(keys.size(), 4u);
    }
}

// A trade list cut below what four draws need: the draws stop, the slot that finds nothing gets
// no offer and one console line, and the frame goes on.
TEST(VillageTrigger, ACutTradeListEndsItsDrawsWithOneLine)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const Value full = s.global("tradeHubList").value;
    Value cut = knl::Array({full.at(0), full.at(1)});
    ASSERT_TRUE(s.set_global("tradeHubList", cut).ok);
    ASSERT_TRUE(s.set_global("tradeHubRareList", knl::Array({full.at(0)})).ok);
    const Village hub = MakeVillage(s, "cTradeHub", 4);
    s.step(1);
    Set(s, hub.card, "citySpawnEnemy", Value(true));
    s.step(1);
    std::map<int, Value> slots = Slots(s, hub.card);
    EXPECT_NE(Get(s, slots[1], "tradeSlotKey").text(), Get(s, slots[2], "tradeSlotKey").text());
    EXPECT_EQ(Get(s, slots[3], "tradeSlotKey"), -1);
    EXPECT_EQ(Get(s, slots[4], "tradeSlotKey"), -1);
    EXPECT_EQ(LinesWith(s.log(), "trade slot 3: no key"), 1);
    EXPECT_EQ(LinesWith(s.log(), "trade slot 4: no key"), 1);
    EXPECT_FALSE(Get(s, hub.card, "citySpawnEnemy").truthy());
}

// A village with two slots holding the two cards, the links checked.
struct Filled {
    Village village;
    std::map<int, Value> slots;
    Value first, second;
};
Filled FilledVillage(Scenario& s, const char* first, const char* second)
{
    Filled v;
    v.village = MakeVillage(s, "cForestVillage", 2);
    s.step(1);
    v.slots = Slots(s, v.village.card);
    v.first = Card(s, first, 3000, 3000);
    v.second = Card(s, second, 3600, 3300);
    Slot(s, v.first, v.slots[1]);
    Slot(s, v.second, v.slots[2]);
    s.step(1);
    EXPECT_EQ(Get(s, v.slots[1], "slottedBuildingID"), v.first);
    EXPECT_EQ(Get(s, v.slots[2], "slottedBuildingID"), v.second);
    return v;
}

TEST(VillageTrigger, RemovingTheVillageReleasesItsBuildingAndDestroysASlottedEnemy)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const Filled v = FilledVillage(s, "cBlacksmith", "cVoidBeast");
    Call(s, "instance_destroy", {v.village.card});
    s.step(1);
    EXPECT_FALSE(Exists(s, v.village.outline));
    EXPECT_FALSE(Exists(s, v.slots.at(1)));
    EXPECT_FALSE(Exists(s, v.slots.at(2)));
    EXPECT_EQ(Get(s, v.first, "state"), "placed");
    EXPECT_EQ(Get(s, v.first, "buildingSlotID"), -1);
    EXPECT_FALSE(Exists(s, v.second));
}

// A link that no longer holds (the card moved to another slot, or gone) empties the slot.
TEST(VillageTrigger, TheLinkCheckEmptiesASlotWhoseCardLeft)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const Filled v = FilledVillage(s, "cBlacksmith", "cBlacksmith");
    Set(s, v.first, "buildingSlotID", v.slots.at(2));
    Call(s, "instance_destroy", {v.second});
    s.step(1);
    EXPECT_EQ(Get(s, v.slots.at(1), "slottedBuildingID"), -1);
    // The second slot lost its card; the first card, now naming it, is entered there by its own step.
    EXPECT_EQ(Get(s, v.slots.at(2), "slottedBuildingID"), v.first);
}

// The outline's own Step, then the removal of the card the global doomedCard names: the village
// card goes after its outline's Step and before its slots' End Step.
knl::Var v_doomedCard{"doomedCard"};
knl::Fn fn_instance_destroy{"instance_destroy"};
KNL_CODE_(test_villages_outline_then_doom, "test_villages_outline_then_doom")
{
    knl_Object_oVillageOutline_Step_0(f.self_instance(), f.other_instance());
    const Value doomed = knl::global[v_doomedCard];
    if (doomed == -1) return;
    fn_instance_destroy(doomed);
    knl::global[v_doomedCard] = -1;
}

TEST(VillageTrigger, ACardGoneAfterItsOutlinesStepIsReleasedAtOnce)
{
    board_room::Setup setup;
    setup.rows = {
        {"knl_Object_oVillageOutline_Step_0", reinterpret_cast<KnlFunction>(&test_villages_outline_then_doom)}};
    auto game = board_room::Board(setup);
    ASSERT_TRUE(game);
    Scenario& s = *game;
    ASSERT_TRUE(s.set_global("doomedCard", Value(-1)).ok);
    const Filled v = FilledVillage(s, "cBlacksmith", "cBlacksmith");
    ASSERT_TRUE(s.set_global("doomedCard", v.village.card).ok);
    const size_t lines = s.log().size();
    s.step(1);
    ASSERT_TRUE(s.running());
    EXPECT_FALSE(Exists(s, v.village.card));
    for (const Value& building : {v.first, v.second}) {
        EXPECT_EQ(Get(s, building, "state").text(), "placed");
        EXPECT_EQ(Get(s, building, "buildingSlotID"), -1);
    }
    EXPECT_FALSE(Exists(s, v.village.outline));
    EXPECT_FALSE(Exists(s, v.slots.at(1)));
    // The card's destroy event leaves its effect line; nothing reports an error.
    for (size_t i = lines; i < s.log().size(); ++i)
        EXPECT_EQ(s.log()[i].find("rror"), std::string::npos) << s.log()[i];
}

// ---- pings ----

TEST(Pings, GrowFadeAndLeaveTrails)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    const Value ping = Call(s, "instance_create_layer", {Value(4000), Value(3000), Value("Instances"), Value(object::oPing)});
    EXPECT_EQ(Num(s, ping, "sprite_index"), sprite::sVoidBossAura);
    EXPECT_EQ(Num(s, ping, "image_blend"), 4667864);
    s.step(15);
    EXPECT_TRUE(All(s, object::oPingTrail).empty());
    s.step(1);
    const std::vector<Value> trails = All(s, object::oPingTrail);
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_NEAR(Num(s, trails[0], "image_alpha"), 1.212, 1e-6);
    EXPECT_NEAR(Num(s, trails[0], "image_xscale"), Num(s, ping, "image_xscale"), 1e-6);
    EXPECT_NEAR(Num(s, ping, "image_xscale"), 0.9 + 16 * 0.12, 1e-6);
    // The trail's first step is the frame after; it lives 50 steps.
    s.step(49);
    EXPECT_TRUE(Exists(s, trails[0]));
    s.step(1);
    EXPECT_FALSE(Exists(s, trails[0]));
    // The ping itself: its 84th step takes its alpha below nothing, its 85th ends it.
    s.step(84 - 66);
    EXPECT_TRUE(Exists(s, ping));
    EXPECT_LT(Num(s, ping, "image_alpha"), 0);
    s.step(1);
    EXPECT_FALSE(Exists(s, ping));
}

TEST(Pings, ARedSlotHighlightPingGrowsFasterOnALargerBoard)
{
    auto game = board_room::Board();
    ASSERT_TRUE(game);
    Scenario& s = *game;
    ASSERT_TRUE(s.set_global("expansionsPerformed", Value(5)).ok);
    const struct {
        const char* what;
        double blend;
        int sprite;
        double rate;
    } cases[] = {
        {"red, slot highlight", 4667864, sprite::sVoidBossAura, 0.18},
        {"white", 16777215, sprite::sVoidBossAura, 0.12},
        {"another sprite", 4667864, sprite::sSmoke, 0.12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Value ping =
            Call(s, "instance_create_layer", {Value(4000), Value(3000), Value("Instances"), Value(object::oPing)});
        Set(s, ping, "image_blend", Value(c.blend));
        Set(s, ping, "sprite_index", Value(c.sprite));
        const double before = Num(s, ping, "image_xscale");
        s.step(1);
        EXPECT_NEAR(Num(s, ping, "image_xscale") - before, c.rate, 1e-6);
        Call(s, "instance_destroy", {ping});
    }
}

} // namespace
