// The player bot's middle road, from a board of its own loaded with the pointer and keys from the
// title and played on by the bot itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/bot/bot.h"
#include "tests/game/bot/loaded_board.h"
#include "tests/game/bot/midroad.h"
#include "tests/game/bot/road.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;

// The slot a building stands in, and the key of that slot's village ("" when it lies loose).
std::string village_of(Player& p, double building)
{
    const double slot = p.var(building, "buildingSlotID").real();
    if (slot == -1 || !p.exists(slot) || p.var(slot, "slottedBuildingID").real() != building) return "";
    return p.var(p.var(slot, "originVillage").real(), "key").text();
}

// The tests start from the bot's own day-63 board of seed 16, loaded with the pointer and keys
// from the title.
class BotMidroad : public bot::LoadedBoardTest {
protected:
    Player& Load()
    {
        Player& p = LoadedBoardTest::Load("bot/boards/seed16_day63", 16);
        if (!HasFatalFailure()) [&] { ASSERT_EQ(p.global("currentDay").real(), 63); }();
        return p;
    }
};

// The bot's own day-63 board of seed 16 (chaos): its first capri found the day before, the capri
// pen lying loose in a corner, the forest village's five slots full (a first waypoint among its
// makers, a familiar's blueprint let go on it) and the bottle village's free. On the bot's road
// before, the pen lay there with three capri beside it to day ninety and no Second Waypoint was
// built. Played on for the morning, the first waypoint goes to the bottle village, where it works
// as well, and the pen takes its slot and its capri.
TEST_F(BotMidroad, TheCapriPenTakesTheSlotOfAWaypointThatMovesToTheBottleVillage)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    const std::vector<Card> pens = p.cards_of("cCapriPen");
    ASSERT_EQ(pens.size(), 1u);
    const double pen = pens[0].id;
    ASSERT_EQ(village_of(p, pen), "") << "the pen lies loose at the start";
    ASSERT_EQ(p.count_of("cCapri"), 1);
    int in_the_forest = 0;
    for (const Card& w : p.cards_of("cFirstWaypoint")) in_the_forest += village_of(p, w.id) == "cForestVillage";
    ASSERT_EQ(in_the_forest, 1);

    // A fifth of the day's frames at its fast speed is more than the moves take.
    const bot::Result r = PlayTo(p, 16, 64, 2500);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;

    EXPECT_EQ(village_of(p, pen), "cForestVillage") << Describe(p.cards());
    int capri_on_the_pen = 0;
    for (const Card& c : p.cards_of("cCapri")) capri_on_the_pen += c.top == p.card(pen).top;
    EXPECT_EQ(capri_on_the_pen, 1) << "the pen works its capri";
    // Alone there, as the Second Waypoint's recipe takes them (the one in the forest had a
    // familiar's blueprint lying on it).
    int in_the_bottle = 0;
    for (const Card& w : p.cards_of("cFirstWaypoint")) in_the_bottle += village_of(p, w.id) == "cBottleVillage" && w.top == w.id;
    EXPECT_EQ(in_the_bottle, 2) << "both first waypoints stand alone in the bottle village";
}

// Seed 18's board of day 100 (the chef) with, made beside the witch by the test, two alchemists
// (three with the forest village's), three meadow villages of two free slots each and twelve
// crystals: the void workshop's blueprint, on the way to the armory's, lies open in the spell
// pool. A purchase draws three keys of a dozen at ten potions by day eighty, and on the bot's
// boards of days 80 to 100 (seeds 6, 7, 8 and 15) the armory's blueprint waited in the pool for
// weeks at three potions a day while the hub, the Ancient Waypoint's blueprint and two Third
// Waypoints stood. Played on for two days, the loose buildings are slotted and a fourth alchemist
// is raised into the room left; every alchemist works in a village's slot.
TEST_F(BotMidroad, ARoadSpellInThePoolRaisesAFourthAlchemistWhereAVillageHasRoom)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed18_day100_forge", 18);
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.count_of("cAlchemist"), 1);
    // (Made as a find is, leaping out beside her.)
    for (const char* k : {"cAlchemist", "cAlchemist", "cMeadowVillage", "cMeadowVillage", "cMeadowVillage"}) {
        p.call("create_card", {knl::Value(k), knl::Value(p.card(witch).x), knl::Value(p.card(witch).y), knl::Value(true)});
        p.s().step(60);
    }
    bot::MakePileBeside(p, "cCrystal", 12, witch);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cAlchemist"), 3);
    ASSERT_EQ(p.count_of("cMeadowVillage"), 3);
    ASSERT_TRUE(bot::midroad::RoadSpellOpen(p));

    const bot::Result r = PlayTo(p, 18, 103, 20000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    int working = 0;
    for (const Card& a : p.cards_of("cAlchemist")) working += !village_of(p, a.id).empty();
    EXPECT_GE(p.count_of("cAlchemist"), 4) << Describe(p.cards());
    EXPECT_EQ(working, p.count_of("cAlchemist")) << Describe(p.cards());
}

// The same board's bottle village reaches past the board's right wall: the last of its free
// slots lies beyond it, and a building put down there is pushed back onto the board instead of
// into the slot. On the bot's road before, that slot (the one furthest from the left wall) was
// the one it chose, and each waypoint it slotted in the bottle village came down on the Second
// Waypoint beside it and was taken off again, day after day. The slot chosen now lies inside the
// walls, and the building carried there stays in it; only when the village has no other free slot
// is the one at the wall named, and then only when asked for it.
TEST_F(BotMidroad, ABuildingIsSlottedInsideTheWallsAndNotInTheSlotBeyondThem)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    const std::vector<Card> bottles = p.cards_of("cBottleVillage");
    ASSERT_EQ(bottles.size(), 1u);
    const double village = bottles[0].id;
    const double left = p.var("oPlayableSpace", "bbox_left").real(), right = p.var("oPlayableSpace", "bbox_right").real();
    double wall_slot = -1;
    std::vector<double> inside;  // the bottle village's free slots inside the walls
    for (int i = 0; i < p.count(knl_asset::object::oVillageSlot); ++i) {
        const double s = p.call("instance_find", {knl::Value(knl_asset::object::oVillageSlot), knl::Value(i)}).real();
        const double x = p.var(s, "x").real();
        // The side each slot of every village is told to lie at.
        EXPECT_EQ(bot::midroad::WallOf(p, s), x > right - 120 ? 1 : x < left + 120 ? -1 : 0) << x;
        if (p.var(s, "originVillage").real() != village || p.var(s, "slottedBuildingID").real() != -1) continue;
        if (x > right) wall_slot = s;
        else if (bot::midroad::WallOf(p, s) == 0) inside.push_back(s);
    }
    ASSERT_GE(wall_slot, 0) << "a free slot of the bottle village lies beyond the right wall";
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(bot::midroad::WallOf(p, -1), 0);

    const double chosen = bot::midroad::FreeSlot(p, village);
    EXPECT_NE(chosen, wall_slot);
    EXPECT_NE(std::find(inside.begin(), inside.end(), chosen), inside.end()) << "a free slot inside the walls";
    EXPECT_EQ(bot::midroad::FreeSlot(p, village, true), chosen) << "the one at the wall only when no other is free";

    // Carried by the pointer, the loose capri pen stays in the chosen slot, and not in the one
    // beyond the wall.
    const std::vector<Card> pens = p.cards_of("cCapriPen");
    ASSERT_EQ(pens.size(), 1u);
    const double pen = pens[0].id;
    p.carry_to(pen, p.var(wall_slot, "x").real(), p.var(wall_slot, "y").real());
    p.s().step(30);
    EXPECT_NE(p.var(pen, "buildingSlotID").real(), wall_slot) << "a building let go in the slot beyond the wall is pushed out";
    EXPECT_EQ(p.var(wall_slot, "slottedBuildingID").real(), -1);
    if (p.card(pen).state == "stacked") {
        ASSERT_TRUE(p.put_apart(pen));
    }
    p.carry_to(pen, p.var(chosen, "x").real(), p.var(chosen, "y").real());
    p.s().step(30);
    EXPECT_EQ(p.var(pen, "buildingSlotID").real(), chosen);
    EXPECT_EQ(p.card(pen).state, "placed");
    EXPECT_EQ(village_of(p, pen), "cBottleVillage");

    // With every slot inside the walls taken, the village has no free slot but the one at the
    // wall, which is named only when asked for.
    if (std::find(inside.begin(), inside.end(), bot::midroad::FreeSlot(p, village)) == inside.end()) {
        EXPECT_EQ(bot::midroad::FreeSlot(p, village), -1);
        EXPECT_EQ(bot::midroad::FreeSlot(p, village, true), wall_slot);
    }
}

// The spell choice's ranks of keys nothing else ranks, from the game's own prerequisite table
// as this board knows it (the gem forge learned, the spell archive not): a key that opens no
// other (the sun altar) above one that opens several (the spell archive, after which weaken,
// freeze and pathfinding come), the dark ritual below every key, the gem quarry above them all,
// and a rank given elsewhere left as it is.
TEST_F(BotMidroad, TheSpellChoiceRanksAKeyByWhatItOpens)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    const int leaf = bot::midroad::SpellRank(p, "cSunAltarBlueprint", 0);
    const int opener = bot::midroad::SpellRank(p, "cSpellArchiveBlueprint", 0);
    EXPECT_LT(leaf, 0);
    EXPECT_GT(leaf, opener);
    EXPECT_LE(opener, -3) << "the archive opens weaken, freeze and pathfinding";
    EXPECT_LT(bot::midroad::SpellRank(p, "cDarkRitualBlueprint", 0), opener);
    EXPECT_GT(bot::midroad::SpellRank(p, "cGemQuarryBlueprint", 0), 0);
    EXPECT_EQ(bot::midroad::SpellRank(p, "cSpellArchiveBlueprint", 7), 7);
    // A key of no prerequisite record (a golden choice's card) keeps its rank.
    EXPECT_EQ(bot::midroad::SpellRank(p, "cMoondrop", 0), 0);
}

// The bot's own day-100 board of seed 19 (phoenix), cut to the witch and the potions: the Third
// Waypoint's blueprint learned and the trade hub's open in the pool, eleven potions the next
// spell's price, and of the twelve on the board nine in a pile under four crystals and one under
// the witch, two lying alone. On the bot's road before, the purchase waited for three prices'
// worth and paid only from piles of potions alone, and the potions piled up to forty-five by day
// 130 while the hub's blueprint waited. Played on, the buried potions are dug out and the spell
// is bought at once, a price's worth; and the golden quest's choice, with no hub standing and no
// moondrop on the board, goes to the moondrops.
TEST_F(BotMidroad, TheRoadsSpellIsBoughtAPriceAtATimeWithPotionsDugOutOfAMixedPile)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed19_day100_potions", 19);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("currentDay").real(), 100);
    const auto known = [&](const char* key) {
        return p.call("ds_list_find_index", {p.var("oGame", "known_blueprints"), knl::Value(key)}).real() >= 0;
    };
    ASSERT_TRUE(known("cThirdWaypointBlueprint"));
    ASSERT_FALSE(known("cTradeHubBlueprint"));
    ASSERT_EQ(p.count_of("cPotion"), 12);
    ASSERT_EQ(p.count_of("cCrystal"), 4);
    // The price as the Spells button asks it: its base, a step for each fourth purchase, less
    // its credit.
    double button = -1;
    for (int i = 0; i < p.count(knl_asset::object::oButtons); ++i) {
        const double b = p.call("instance_find", {knl::Value(knl_asset::object::oButtons), knl::Value(i)}).real();
        if (p.var(b, "text").text() == "Spells") button = b;
    }
    ASSERT_GE(button, 0);
    const int purchases = p.global("statsSpellPurchases").to_int();
    const int price = p.var(button, "costBlueprints").to_int() + purchases / 4 - p.var(button, "costBlueprintsCredit").to_int();
    ASSERT_EQ(price, 11);
    EXPECT_TRUE(bot::midroad::SpellDue(p)) << "one price's worth of potions buys the road's spell";
    EXPECT_GT(bot::road::GoldenRank(p, "cMoondrop", 0), bot::road::GoldenRank(p, "cSword", 0));

    // The morning's first moves (the purchase comes right after the day's fights): later in the
    // day the witch builds a herbalist from three of the crystals.
    const bot::Result r = PlayTo(p, 19, 101, 500);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(p.global("statsSpellPurchases").to_int(), purchases + 1) << Describe(p.cards());
    EXPECT_LE(p.count_of("cPotion"), 12 - price) << "the price is paid in potions";
    EXPECT_EQ(p.count_of("cCrystal"), 4) << "the crystals are put apart, not spent";
}

// The same board of seed 19 with a pile of eleven potions more made beside the witch, the next
// spell's price, while the nine under the crystals still wait to be dug out. The pile goes to the
// Spells button whole, carried by its bottom card: the button takes the price from it in one
// drop, where eleven carries of a potion each take more frames than the test plays. Carried a potion at a time, and last but
// for the goods' purchases in the bot's order, seed 11's phoenix witch paid three potions on day
// 100 at the end of her day's moves with 21 loose and her road waiting for the armory's blueprint
// alone, and seed 1's celestial witch, waiting for the void workshop's and the armory's, made her
// first payment on day 105 with sixteen potions loose from day 100.
TEST_F(BotMidroad, ASpellsPriceGoesToTheButtonAsOnePile)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed19_day100_potions", 19);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cPotion"), 12);
    ASSERT_EQ(bot::midroad::SpellPrice(p), 11);
    bot::MakePileBeside(p, "cPotion", 11, p.cards_of("cWitch").at(0).id);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bot::midroad::SpellDue(p));
    const int purchases = p.global("statsSpellPurchases").to_int();
    const uint64_t start = p.s().frame();

    // Within fewer frames than eleven carries of one potion each take by themselves (some 47
    // frames a carry on seed 11's board).
    const bot::Result r = PlayTo(p, 19, 101, 450);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_GE(p.global("statsSpellPurchases").to_int(), purchases + 1) << "frames " << p.s().frame() - start << "; " << Describe(p.cards());
    EXPECT_LE(p.count_of("cPotion"), 23 - 11) << "the price is paid in potions";
    EXPECT_EQ(p.count_of("cCrystal"), 4) << "the crystals are put apart, not spent";
}

// Seed 2's board of day 100 (see the test after this), made from seed 18's of day 100 with the pointer:
// the capri pen in the full forest village with its capri on it, the bottle village's slots beyond
// the floor, one Second Waypoint and nine capri horns beside the witch. Gives the pen and the loose
// waypoint.
void Seed2sFullVillages(Player& p, double* pen, double* waypoint)
{
    ASSERT_EQ(p.global("currentWitch").text(), "chef");
    const double witch = p.cards_of("cWitch").at(0).id;
    for (const char* key : {"cGemForge", "cGemShard", "cFirstWaypoint", "cSecondWaypoint"})
        for (const Card& c : p.cards_of(key)) p.call("instance_destroy", {knl::Value(c.id)});
    p.s().step(5);
    for (const char* key : {"cGemForge", "cGemShard", "cFirstWaypoint", "cSecondWaypoint", "cGemHeart", "cCapri", "cCapriHorn"})
        ASSERT_EQ(p.count_of(key), 0) << key;
    const std::vector<Card> bottles = p.cards_of("cBottleVillage");
    ASSERT_EQ(bottles.size(), 1u);
    const double floor = p.var("oPlayableSpace", "bbox_bottom").real();
    const Card bottle = p.card(bottles[0].id);
    p.careful_grip();
    p.into_view(bottle.x, floor - 100);
    p.carry_to(bottle.id, bottle.x, floor - 100);
    p.s().step(60);
    int beyond = 0;
    for (int i = 0; i < p.count(knl_asset::object::oVillageSlot); ++i) {
        const double s = p.call("instance_find", {knl::Value(knl_asset::object::oVillageSlot), knl::Value(i)}).real();
        if (p.var(s, "originVillage").real() == bottle.id) beyond += bot::midroad::BelowTheFloor(p, s) ? 1 : -100;
    }
    ASSERT_GT(beyond, 0) << "the bottle village's slots lie beyond the floor\n" << Describe(p.cards());
    *pen = p.cards_of("cCapriPen").at(0).id;
    double capri = -1;
    bot::MakeCardBeside(p, "cCapri", *pen, &capri);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(capri, *pen));
    p.s().step(30);
    ASSERT_EQ(p.card(*pen).top, capri) << Describe(p.cards());
    bot::MakeCardBeside(p, "cSecondWaypoint", witch, waypoint);
    bot::MakePileBeside(p, "cCapriHorn", 9, witch);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(p.cards_of("cSecondWaypoint").size(), 1u);
    ASSERT_EQ(village_of(p, *waypoint), "");
    ASSERT_EQ(village_of(p, *pen), "cForestVillage");
    ASSERT_EQ(p.count_of("cCapri"), 1);
    ASSERT_EQ(p.count_of("cCapriHorn"), 9);
    for (const Card& v : p.cards()) {
        if (v.type == "Village") {
            ASSERT_LT(bot::midroad::FreeSlot(p, v.id, true), 0) << v.key << " has a slot free";
        }
    }
}

// The chef's forest village with its six buildings (the capri pen with the capri it keeps, the
// herbalist, the recycler, the extractor, one quarry, one alchemist), one Second Waypoint lying
// loose, a pile of nine capri horns (more than the Second Waypoints still due take) and the bottle
// village at the board's floor, whose slots lie beyond it; the Third Waypoint's blueprint learned,
// no gem heart or shard on the board. So stood seed 2's board of day 100: no waypoint in a slot,
// so the finds stayed at the first level, which holds no shard, and on the bot's road before, no
// heart, no trade hub and no Third Waypoint came to day 110. The board is seed 18's of day 100
// (the chef, the same six buildings in her forest village), with what it holds beyond seed 2's
// taken away by the test: the gem forge, the three shards and the bottle village's six waypoints;
// the bottle village carried down to the floor with the pointer, and the capri (let go on the
// pen), the loose waypoint and the horns made beside the witch. Played on, the pen (no horn is
// wanted) is laid aside with its capri and the waypoint takes its slot, which lifts the finds to
// the second level.
TEST_F(BotMidroad, AWaypointForTheShardsTakesTheSlotOfAPenWhoseHornsAreMade)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed18_day100_forge", 18);
    if (HasFatalFailure()) return;
    double pen = -1, waypoint = -1;
    Seed2sFullVillages(p, &pen, &waypoint);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("exploreLevel").to_int(), 0);
    ASSERT_TRUE(bot::road::ShardsWanted(p));

    const bot::Result r = PlayTo(p, 18, 101, 1500);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(village_of(p, waypoint), "cForestVillage") << Describe(p.cards());
    EXPECT_EQ(p.global("exploreLevel").to_int(), 2);
    ASSERT_TRUE(p.exists(pen));
    EXPECT_EQ(village_of(p, pen), "");
    EXPECT_EQ(p.count_of("cCapri"), 1) << "the capri goes with its pen";
}

// The same board with an Ancient Waypoint made beside the witch: it calls the herald only from a
// slot, and none is free. On seed 2's board played on from day 100 it was raised on day 111 and
// lay out of any slot to day 116, the herald never called. Played on, it takes a slot of the
// forest village (the pen's: no horn is wanted once it stands), and lies there alone.
TEST_F(BotMidroad, TheAncientWaypointRaisedTakesASlotInAFullVillage)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed18_day100_forge", 18);
    if (HasFatalFailure()) return;
    double pen = -1, waypoint = -1;
    Seed2sFullVillages(p, &pen, &waypoint);
    if (HasFatalFailure()) return;
    double ancient = -1;
    bot::MakeCardBeside(p, "cAncientWaypoint", p.cards_of("cWitch").at(0).id, &ancient);
    if (HasFatalFailure()) return;
    ASSERT_EQ(village_of(p, ancient), "");

    const bot::Result r = PlayTo(p, 18, 101, 1500);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(village_of(p, ancient), "cForestVillage") << Describe(p.cards());
    EXPECT_EQ(p.card(ancient).top, ancient) << "it lies there alone";
    ASSERT_TRUE(p.exists(pen)) << "the pen is laid aside, not sold";
}

// Seed 19's board of day 76 (the phoenix witch), cut to the witch and one pile its road left
// mixed: a crystal and a reagents lying on an ember (new resources come down on the nearest
// pile). On the bot's road before, no move sorted such a pile on a board this small, and on a
// full one only the surplus counts' kinds were gathered: seed 19's board of day 104 held horns
// and crystals piled with embers, which no count saw. Played on for the morning, each kind lies
// in a pile of its own, and none is spent or sold.
TEST_F(BotMidroad, AMixedPileOfResourcesIsSortedIntoPilesOfOneKind)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed19_day76_mixed", 19);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("currentDay").real(), 76);
    const char* const kinds[] = {"cEmber", "cCrystal", "cReagents"};
    std::vector<double> ids;
    for (const char* k : kinds) {
        const std::vector<Card> of = p.cards_of(k);
        ASSERT_EQ(of.size(), 1u) << k;
        ids.push_back(of[0].id);
    }
    ASSERT_EQ(p.card(ids[0]).top, p.card(ids[1]).top) << Describe(p.cards());
    ASSERT_EQ(p.card(ids[0]).top, p.card(ids[2]).top) << "one pile at the start";

    const bot::Result r = PlayTo(p, 19, 77, 3000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    const std::vector<Card> all = p.cards();
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(p.exists(ids[i])) << kinds[i] << " is kept";
        const double top = p.card(ids[i]).top;
        for (const Card& c : all)
            EXPECT_FALSE(c.top == top && c.key != kinds[i]) << kinds[i] << " lies with " << c.key << "\n" << Describe(all);
    }
}


// The same board with a barrens made beside the witch and a pile of crystals (or of stardrops, no
// storage chest standing) made beside her and let go on it with the pointer, as a quarry's
// crystals come down on the nearest stack. They come off the land into a pile of their own,
// where the counts of the surplus see them. Left on the land, seed 19's board of day 120 held 23
// of its 69 crystals so.
TEST_F(BotMidroad, CommonGoodsOnALandAreSortedOffIt)
{
    struct Case {
        const char* key;
        int n;
    };
    for (const Case c : {Case{"cCrystal", 8}, Case{"cStardrop", 6}}) {
        SCOPED_TRACE(c.key);
        Player& p = LoadedBoardTest::Load("bot/boards/seed19_day76_mixed", 19);
        if (HasFatalFailure()) return;
        const double witch = p.cards_of("cWitch").at(0).id;
        double land = -1;
        bot::MakeCardBeside(p, "cBarrens", witch, &land);
        if (HasFatalFailure()) return;
        const int before = int(p.cards_of(c.key).size());
        bot::MakePileBeside(p, c.key, c.n, witch);
        if (HasFatalFailure()) return;
        double pile = -1;
        for (const Card& k : p.cards_of(c.key))
            if (k.state == "placed" && k.top != p.card(land).top && p.card(k.top).key == c.key) pile = k.id;
        ASSERT_GE(pile, 0) << Describe(p.cards());
        p.drop_onto(pile, land);
        p.s().step(30);
        int on_land = 0;
        for (const Card& k : p.cards_of(c.key)) on_land += k.top == p.card(land).top;
        ASSERT_GE(on_land, 1) << "let go on the land\n" << Describe(p.cards());

        const bot::Result r = PlayTo(p, 19, 77, 1500, [&] { return p.card(land).top == land; });
        ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
        ASSERT_TRUE(p.exists(land));
        on_land = 0;
        for (const Card& k : p.cards_of(c.key)) on_land += k.top == p.card(land).top;
        EXPECT_EQ(on_land, 0) << Describe(p.cards());
        EXPECT_EQ(p.card(land).top, land) << "the land lies alone\n" << Describe(p.cards());
        EXPECT_GE(int(p.cards_of(c.key).size()), before + c.n) << "none spent or sold";
    }
}

// Cards of the key made with the game's own create_card at free spots beside the card `beside`, as
// MakeCardBeside makes one, where the board may hold others of the key already.
void MakeCardsBeside(Player& p, const std::string& key, int n, double beside)
{
    const Card b = p.card(beside);
    p.into_view(b.x, b.y);
    for (int i = 0; i < n; ++i) {
        double x = 0, y = 0;
        ASSERT_TRUE(p.free_spot(b.x, b.y, &x, &y));
        p.call("create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(false)});
        p.s().step(30);
    }
}

// A verdict of the forges' crystal rule: with this many crystals on the board (made beside the
// witch before the case), whether a recipe making `product` from `inputs` spares the forges'.
struct CrystalCase {
    int crystals;
    const char* product;
    const std::vector<std::string>* inputs;
    bool spared;
};

// Each case's verdict, the crystals made up to its count first; with `road_too`, the road's own
// rule (which asks the forges' among its others) gives the same.
void ExpectCrystalVerdicts(Player& p, double witch, const std::vector<CrystalCase>& cases, bool road_too)
{
    for (const CrystalCase& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " with " + std::to_string(c.crystals) + " crystals");
        MakeCardsBeside(p, "cCrystal", c.crystals - p.count_of("cCrystal"), witch);
        ASSERT_EQ(p.count_of("cCrystal"), c.crystals);
        EXPECT_EQ(bot::midroad::SparesTheForgesCrystals(p, c.product, *c.inputs), c.spared);
        if (road_too) {
            EXPECT_EQ(bot::road::Spares(p, c.product, *c.inputs), c.spared) << "the road's own rule asks it";
        }
    }
}

// The bot's own day-100 board of seed 18 (chef), cut to its villages: the forest village holds the
// mana extractor and a crystal quarry among its makers, four Second Waypoints stand, and no
// crystal, gem heart, forge or arm lies on the board. The test lays the armory's blueprint beside
// the witch, then crystals. While the armory waits for its shield, the mana extractor is refused
// crystals that would leave fewer than the armory's five at hand. On the bot's road before, the
// extractor took three at a time from what the quarries made, and on seed 12's board of day 100
// the armory waited in the book for 25 days with every other material of the Ancient Waypoint in
// store. Played on with seven crystals, three hearts and a trade hub laid down, five of the
// crystals go to the armory, which stands two mornings later (the Third Waypoints take the first
// day); then the extractor may have the rest.
TEST_F(BotMidroad, TheArmorysFiveCrystalsGoToNoOtherRecipe)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed18_day100_forge", 18);
    if (HasFatalFailure()) return;
    for (const char* k : {"cCrystal", "cGemHeart", "cArmory", "cShield", "cTradeHub"}) ASSERT_EQ(p.count_of(k), 0) << k;
    ASSERT_EQ(p.cards_of("cManaExtractor").size(), 1u);
    const double extractor = p.cards_of("cManaExtractor")[0].id;
    ASSERT_NE(p.var(extractor, "buildingSlotID").real(), -1) << "the extractor works in a slot";
    const double witch = p.cards_of("cWitch").at(0).id;
    double blueprint = -1;
    bot::MakeCardBeside(p, "cArmoryBlueprint", witch, &blueprint);
    if (HasFatalFailure()) return;

    // Hearts for the two Third Waypoints the four Second Waypoints make and one for the armory, and
    // a trade hub standing (a forge leaves the last heart for one that does not).
    MakeCardsBeside(p, "cGemHeart", 3, witch);
    MakeCardsBeside(p, "cTradeHub", 1, witch);
    if (HasFatalFailure()) return;

    const std::vector<std::string> mana = {"cManaExtractor", "cCrystal", "cCrystal", "cCrystal"};
    const std::vector<std::string> armory = {"cArmoryBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"};
    const std::vector<std::string> forge = {"cGemForge", "cGemShard", "cGemShard", "cGemShard"};
    const std::vector<std::string> alchemist = {"cAlchemistBlueprint", "cCrystal", "cCrystal"};
    ExpectCrystalVerdicts(p, witch,
                          {
                              {4, "cMana", &mana, false},           // four crystals less three leave the armory one
                              {4, "cArmory", &armory, true},        // the forge's own recipe
                              {4, "cGemHeart", &forge, true},       // a recipe that takes no crystal
                              {6, "cMana", &mana, false},           // three of six leave three
                              {6, "cAlchemist", &alchemist, false}, // two of six leave four
                              {7, "cAlchemist", &alchemist, true},  // two of seven leave the five
                              {7, "cMana", &mana, false},
                          },
                          true);
    if (HasFatalFailure()) return;

    // The two Third Waypoints take the first day's light; the armory is built on the second.
    const bot::Result r = PlayTo(p, 18, 102, 25000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(p.count_of("cArmory"), 1) << Describe(p.cards());
    EXPECT_TRUE(bot::midroad::SparesTheForgesCrystals(p, "cMana", mana)) << "with the armory standing, the extractor has the rest";
}

// The same board with the armory's blueprint laid beside the witch and no heart made: the gem
// forge lies loose with three shards, which make one heart, and the trade hub (unbuilt) takes the
// first. While no heart for the armory is in sight, the crystals are not kept for it and the mana
// extractor may have them; once a heart lies on the board beside the forge's one, they are. On
// the bot's road before, seed 14's chef kept every crystal for the void workshop from day 80 to day
// 150 with no gem forge built, so no mana was made and no First Waypoint raised.
TEST_F(BotMidroad, NoCrystalIsKeptForAForgeWithNoHeartInSight)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed18_day100_forge", 18);
    if (HasFatalFailure()) return;
    for (const char* k : {"cCrystal", "cGemHeart", "cArmory", "cShield", "cTradeHub"}) ASSERT_EQ(p.count_of(k), 0) << k;
    ASSERT_EQ(p.count_of("cGemForge"), 1);
    ASSERT_EQ(p.count_of("cGemShard"), 3);
    const double witch = p.cards_of("cWitch").at(0).id;
    double made = -1;
    bot::MakeCardBeside(p, "cArmoryBlueprint", witch, &made);
    if (HasFatalFailure()) return;
    const std::vector<std::string> mana = {"cManaExtractor", "cCrystal", "cCrystal", "cCrystal"};
    ExpectCrystalVerdicts(p, witch, {{3, "cMana", &mana, true}}, true);
    if (HasFatalFailure()) return;
    MakeCardsBeside(p, "cGemHeart", 1, witch);
    if (HasFatalFailure()) return;
    ExpectCrystalVerdicts(p, witch, {{3, "cMana", &mana, false}, {4, "cMana", &mana, false}, {8, "cMana", &mana, true}}, true);
}

// Seed 10's day-40 board (chef), its forest village's six slots full and no capri pen: with the
// pen's and the Second Waypoint's blueprints, a second First Waypoint and a capri laid beside the
// witch, the pen's four crystals go to no other recipe (the mana extractor takes three at a
// time), while the pen itself may have them; with no capri on the board the rule holds nothing.
// On the bot's road before, seed 14's chef raised four First Waypoints from her day-115 save
// while the extractor took every crystal, and the pen's blueprint, out of the book on day 124,
// was sold unbuilt: no horn, no Second Waypoint.
TEST_F(BotMidroad, TheCapriPensCrystalsAreKeptOnceTwoFirstWaypointsStand)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed10_day40_embassy", 10);
    if (HasFatalFailure()) return;
    for (const char* k : {"cCapriPen", "cCapri", "cCrystal", "cCapriHorn", "cSecondWaypoint"}) ASSERT_EQ(p.count_of(k), 0) << k;
    ASSERT_EQ(p.count_of("cFirstWaypoint"), 1);
    const double witch = p.cards_of("cWitch").at(0).id;
    for (const char* k : {"cCapriPenBlueprint", "cSecondWaypointBlueprint"})
        if (p.count_of(k) == 0) MakeCardsBeside(p, k, 1, witch);
    MakeCardsBeside(p, "cFirstWaypoint", 1, witch);
    MakeCardsBeside(p, "cCrystal", 4, witch);
    if (HasFatalFailure()) return;
    const std::vector<std::string> mana = {"cManaExtractor", "cCrystal", "cCrystal", "cCrystal"};
    const std::vector<std::string> pen = {"cCapriPenBlueprint", "cCrystal", "cCrystal", "cCrystal", "cCrystal"};
    EXPECT_TRUE(bot::road::Spares(p, "cMana", mana)) << "no capri on the board";
    MakeCardsBeside(p, "cCapri", 1, witch);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(bot::road::Spares(p, "cMana", mana)) << "four crystals less three leave the pen one";
    EXPECT_TRUE(bot::road::Spares(p, "cCapriPen", pen));
    MakeCardsBeside(p, "cCrystal", 3, witch);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(bot::road::Spares(p, "cMana", mana)) << "seven less three leave the pen its four";
}

// The same board with the capri pen's and the Second Waypoint's blueprints, a second First
// Waypoint, a capri and a pile of eleven crystals made beside the witch, three of them carried onto
// the pen's blueprint with the pointer: played on, the pen's last crystal is laid on before the
// slotted mana extractor (one mana on the board, six kept) is fed any. The pen is one of the
// road's buildings, whose materials go on early in the round (expand::RoadWorkWaits); left to the
// round's last moves, after the extractor's, seed 15's phoenix witch (from her day-40 save) had
// its blueprint hold three of its four crystals from day 41 to day 47 while the extractor took
// three a day, and her first Second Waypoint stood on day 49.
TEST_F(BotMidroad, ThePensLastCrystalGoesOnBeforeTheExtractorIsFed)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed10_day40_embassy", 10);
    if (HasFatalFailure()) return;
    for (const char* k : {"cCapriPen", "cCapri", "cCrystal", "cCapriHorn", "cSecondWaypoint"}) ASSERT_EQ(p.count_of(k), 0) << k;
    ASSERT_EQ(p.count_of("cFirstWaypoint"), 1);
    ASSERT_LT(p.count_of("cMana"), 6);
    const std::vector<Card> extractors = p.cards_of("cManaExtractor");
    ASSERT_EQ(extractors.size(), 1u);
    const double extractor = extractors[0].id;
    ASSERT_NE(p.var(extractor, "buildingSlotID").real(), -1) << "the extractor works in a slot";
    const double witch = p.cards_of("cWitch").at(0).id;
    for (const char* k : {"cCapriPenBlueprint", "cSecondWaypointBlueprint"})
        if (p.count_of(k) == 0) MakeCardsBeside(p, k, 1, witch);
    MakeCardsBeside(p, "cFirstWaypoint", 1, witch);
    MakeCardsBeside(p, "cCapri", 1, witch);
    bot::MakePileBeside(p, "cCrystal", 11, witch, 5);
    if (HasFatalFailure()) return;
    const double pen = p.cards_of("cCapriPenBlueprint").at(0).id;
    const auto crystals_on = [&](double id) {
        if (!p.exists(id)) return -1;
        int n = 0;
        for (const Card& c : p.cards()) n += c.key == "cCrystal" && c.top == p.card(id).top && c.id != id;
        return n;
    };
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(p.carry_one_onto("cCrystal", pen)) << Describe(p.cards());
    ASSERT_EQ(crystals_on(pen), 3);
    const int fed_before = crystals_on(extractor);
    ASSERT_TRUE(bot::road::PenFirst(p));

    const bot::Result r = PlayTo(p, 10, 41, 3000, [&] {
        return !p.exists(pen) || crystals_on(pen) >= 4 || crystals_on(extractor) > fed_before;
    });
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_TRUE(!p.exists(pen) || crystals_on(pen) == 4) << "the pen's blueprint holds " << crystals_on(pen);
    EXPECT_EQ(crystals_on(extractor), fed_before) << "the extractor was fed before the pen";
}

// The same board with the embassy taken off it, and a capri pen and a capri made beside the witch
// by the test: the forest village's six slots hold a quarry, the extractor, the herbalist, one
// alchemist, the recycler and a First Waypoint, whose slot lifted the explore cards to the level
// whose finds hold the capri. Played on for the morning, the waypoint gives its slot to the pen
// and lies aside (one of the Second Waypoint's materials), the other makers keeping theirs. On
// the bot's road before, no building of that village was one the road took a slot from: seed
// 1's celestial witch, from her day-60 save, found two capri on day 62 and her pen lay loose at
// the board's right wall to day 72 and on, eight First Waypoints waiting for horns.
TEST_F(BotMidroad, AFirstWaypointGivesItsSlotToTheCapriPenOnceTheCapriIsFound)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed10_day40_embassy", 10);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.cards_of("cEmbassy").size(), 1u);
    p.call("instance_destroy", {knl::Value(p.cards_of("cEmbassy")[0].id)});
    p.s().step(30);
    for (const char* k : {"cCapriPen", "cCapri", "cCapriHorn", "cSecondWaypoint", "cEmbassy"}) ASSERT_EQ(p.count_of(k), 0) << k;
    const std::vector<Card> waypoints = p.cards_of("cFirstWaypoint");
    ASSERT_EQ(waypoints.size(), 1u);
    const double waypoint = waypoints[0].id;
    const char* const makers[] = {"cCrystalQuarry", "cManaExtractor", "cHerbalist", "cAlchemist", "cTerrainRecycler"};
    ASSERT_EQ(village_of(p, waypoint), "cForestVillage");
    for (const char* k : makers) ASSERT_EQ(village_of(p, p.cards_of(k).at(0).id), "cForestVillage") << k;
    const double witch = p.cards_of("cWitch").at(0).id;
    double pen = -1, capri = -1;
    bot::MakeCardBeside(p, "cCapriPen", witch, &pen);
    if (HasFatalFailure()) return;
    bot::MakeCardBeside(p, "cCapri", witch, &capri);
    if (HasFatalFailure()) return;
    ASSERT_EQ(village_of(p, pen), "");

    const bot::Result r = PlayTo(p, 10, 41, 2500);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;

    EXPECT_EQ(village_of(p, pen), "cForestVillage") << Describe(p.cards());
    ASSERT_TRUE(p.exists(waypoint)) << "the waypoint is laid aside, not sold";
    EXPECT_EQ(village_of(p, waypoint), "");
    EXPECT_EQ(p.card(waypoint).state, "placed");
    for (const char* k : makers)
        for (const Card& c : p.cards_of(k)) EXPECT_EQ(village_of(p, c.id), "cForestVillage") << k << " keeps its slot";
}

// The bot's own day-32 board of seed 1 (celestial, cut to the witch and the forest village), the
// Second Waypoint's blueprint not yet learned, with a capri laid beside the witch: the road keeps
// one (what the bot sells as a spare, for a purchase or to thin a board too full to put the witch
// down, is what lies beyond it), and played on to the next morning the capri is still there.
// Only the first find of a slotted First Waypoint's explore level is sure to be a capri, and the
// trade hub that sells them comes after the Third Waypoint's blueprint. On the bot's road before,
// a capri found before those blueprints was a spare: seed 19's phoenix witch sold hers on day 47
// to make room for the witch, her pen stood by day 60 with none, and her eight First Waypoints
// waited for a horn to day 73 and on.
TEST_F(BotMidroad, ACapriFoundBeforeThePensBlueprintIsKeptForTheHorns)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed1_day32_upgrade", 1);
    if (HasFatalFailure()) return;
    for (const char* k : {"cCapriPen", "cSecondWaypointBlueprint", "cCapri", "cCapriHorn"}) ASSERT_EQ(p.count_of(k), 0) << k;
    ASSERT_FALSE(bot::road::InBook(p, "cSecondWaypointBlueprint"));
    MakeCardsBeside(p, "cCapri", 1, p.cards_of("cWitch").at(0).id);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cCapri"), 1);
    EXPECT_EQ(bot::road::Keep(p, "cCapri"), 1);
    const bot::Result r = PlayTo(p, 1, 33, 20000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    ASSERT_EQ(p.global("currentDay").real(), 33);
    EXPECT_EQ(p.count_of("cCapri"), 1) << "the capri is kept\n" << Describe(p.cards());
    EXPECT_EQ(bot::road::Keep(p, "cCapri"), 1);
}

// The same board (the chef lives on heals, nothing late stands, no trade hub): a fireball is refused the
// reagent that would leave the heals fewer than two, and has it from the third on. On the bot's
// road before, seed 14's chef, her mana made again, burnt a voidling on day 91 from her day-80
// save, had no reagent from day 87 on and wore down to one hit point by day 99.
TEST_F(BotMidroad, BeforeTheHeraldAFireballLeavesTheHealsTwoReagents)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed10_day40_embassy", 10);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bot::road::LivesOnHeals(p));
    ASSERT_FALSE(bot::road::Late(p));
    ASSERT_EQ(p.count_of("cTradeHub"), 0);
    const double witch = p.cards_of("cWitch").at(0).id;
    const std::vector<std::string> fireball = {"cFireballBlueprint", "cMana", "cMana", "cReagents", "cSpellPage"};
    for (const auto& [reagents, spared] : std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, true}}) {
        SCOPED_TRACE(std::to_string(reagents) + " reagents");
        MakeCardsBeside(p, "cReagents", reagents - p.count_of("cReagents"), witch);
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.count_of("cReagents"), reagents);
        EXPECT_EQ(bot::road::Spares(p, "cFireball", fireball), spared);
    }
}


// The bot's own day-63 board of seed 16 (the chaos witch, who takes up every sword the blacksmith
// forges): a sword lies on the board and no shield. With the blacksmith's and the armory's
// blueprints laid beside her, the armory's shield (the Ancient Waypoint's, with no other way to
// it) has the first five crystals, and the blacksmith the five after them. On the bot's road
// before, seed 12's blacksmith took the first five on day 103 and the armory waited to day 111.
TEST_F(BotMidroad, TheArmorysCrystalsComeBeforeTheChaosWitchsBlacksmithWhileASwordLiesBy)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("currentWitch").text(), "chaos");
    ASSERT_EQ(p.count_of("cSword"), 1);
    ASSERT_EQ(p.count_of("cShield"), 0);
    for (const Card& c : p.cards_of("cCrystal"))
        ASSERT_NE(p.card(bot::road::BottomOf(p, c.id)).type, "Building") << "every crystal lies at hand";
    const double witch = p.cards_of("cWitch").at(0).id;
    double made = -1;
    for (const char* bp : {"cBlacksmithBlueprint", "cArmoryBlueprint"}) {
        bot::MakeCardBeside(p, bp, witch, &made);
        if (HasFatalFailure()) return;
    }
    // Two gem hearts, the trade hub's and a forge's: crystals are kept for a forge only with a
    // heart for it in sight.
    MakeCardsBeside(p, "cGemHeart", 2, witch);
    if (HasFatalFailure()) return;
    const std::vector<std::string> mana = {"cManaExtractor", "cCrystal", "cCrystal", "cCrystal"};
    const std::vector<std::string> blacksmith = {"cBlacksmithBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"};
    const std::vector<std::string> armory = {"cArmoryBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"};
    ExpectCrystalVerdicts(p, witch,
                          {
                              {6, "cArmory", &armory, true},
                              {6, "cBlacksmith", &blacksmith, false},  // its sword lies by; the armory's five first
                              {6, "cMana", &mana, false},
                              {9, "cBlacksmith", &blacksmith, false},
                              {10, "cBlacksmith", &blacksmith, true},  // five left for the armory
                              {10, "cArmory", &armory, true},
                          },
                          false);
}


// The same board with an armory laid beside the witch (the chaos witch holds a sword, no shield
// lies on the board): the forest village's five slots are full, a first waypoint among its makers,
// and the bottle village's are free. On the bot's road before, a forge of the Ancient Waypoint's
// waited for a slot only as any loose building does: seed 12's armory lay loose from day 111 on
// while each slot move went to a wonder or a chest that was pushed out again, and no shield was
// forged. Played on for the morning, the waypoint goes to the bottle village and the armory takes
// its slot, before the capri pen that lies loose too.
TEST_F(BotMidroad, TheArmoryTakesTheSlotOfAWaypointThatMovesToTheBottleVillage)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cShield"), 0);
    double armory = -1;
    bot::MakeCardBeside(p, "cArmory", p.cards_of("cWitch").at(0).id, &armory);
    if (HasFatalFailure()) return;
    ASSERT_EQ(village_of(p, armory), "");
    const double pen = p.cards_of("cCapriPen").at(0).id;

    const bot::Result r = PlayTo(p, 16, 64, 2500);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_EQ(village_of(p, armory), "cForestVillage") << Describe(p.cards());
    EXPECT_EQ(p.card(armory).top, armory) << "it lies there alone";
    EXPECT_EQ(village_of(p, pen), "") << "the pen waits for the next slot";
}

// The same board with the armory slotted by the bot's own morning, then three reagents let go on it
// with the pointer and an umbral mana made beside the witch: the shield's recipe takes one reagent
// and the mana, and the bot feeds no stack that holds more than a recipe. On seed 12's board of
// day 120 the slotted armory held four reagents, the two umbral mana lay loose, and no shield, the
// Ancient Waypoint's last material, was forged. Played on, the reagents past the recipe's one come off,
// the mana goes on and the shield is forged.
TEST_F(BotMidroad, AReagentPastTheShieldsRecipeComesOffTheSlottedArmory)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cShield"), 0);
    ASSERT_EQ(p.count_of("cUmbralMana"), 0);
    const double witch = p.cards_of("cWitch").at(0).id;
    double armory = -1;
    bot::MakeCardBeside(p, "cArmory", witch, &armory);
    if (HasFatalFailure()) return;
    const bot::Result slotted = PlayTo(p, 16, 64, 2500);
    ASSERT_EQ(bot::OutcomeName(slotted.outcome), std::string("survived")) << slotted.note;
    ASSERT_EQ(village_of(p, armory), "cForestVillage") << Describe(p.cards());
    ASSERT_EQ(p.card(armory).top, armory) << "the armory lies alone in its slot";

    std::set<double> before;
    for (const Card& c : p.cards_of("cReagents")) before.insert(c.id);
    bot::MakePileBeside(p, "cReagents", 3, witch);
    if (HasFatalFailure()) return;
    double one = -1;
    for (const Card& c : p.cards_of("cReagents"))
        if (!before.count(c.id)) one = c.id;
    ASSERT_TRUE(p.drop_onto(bot::road::BottomOf(p, one), armory)) << Describe(p.cards());
    const auto reagents_on = [&] {
        int n = 0;
        for (const Card& c : p.cards_of("cReagents")) n += c.top == p.card(armory).top;
        return n;
    };
    ASSERT_EQ(reagents_on(), 3) << Describe(p.cards());
    double mana = -1;
    bot::MakeCardBeside(p, "cUmbralMana", witch, &mana);
    if (HasFatalFailure()) return;
    const double armour = p.var(witch, "armor").real();

    const bot::Result r = PlayTo(p, 16, 65, 2500);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_FALSE(p.exists(mana)) << "the umbral mana went into no shield\n" << Describe(p.cards());
    // The chaos witch takes up a shield only where the waypoint has its own.
    EXPECT_TRUE(p.count_of("cShield") == 1 || p.var(witch, "armor").real() > armour) << Describe(p.cards());
    // (Its work done, the armory may give its slot to the capri pen that waits.)
    EXPECT_LE(reagents_on(), 1) << Describe(p.cards());
}


// The seed-18 board (chef): the trade hub's blueprint learned and no hub standing, no moondrop and
// no heart on the board. A forge of the Ancient Waypoint's takes a heart only while another stays
// for the hub, which sells the shards of the hearts after it; the Third Waypoint and the hub itself
// are not held to it, and once a hub stands neither is a forge.
TEST_F(BotMidroad, AForgeLeavesTheTradeHubAGemHeart)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed18_day100_forge", 18);
    if (HasFatalFailure()) return;
    for (const char* k : {"cGemHeart", "cTradeHub", "cMoondrop"}) ASSERT_EQ(p.count_of(k), 0) << k;
    const double witch = p.cards_of("cWitch").at(0).id;
    const auto recipe = [](const char* first, std::vector<std::string> rest) {
        rest.insert(rest.begin(), first);
        return rest;
    };
    const std::vector<std::string> five = {"cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"};
    struct Case {
        int hearts;  // on the board, laid down before the case
        const char* product;
        std::vector<std::string> inputs;
        bool spared;
    };
    const Case cases[] = {
        {1, "cVoidWorkshop", recipe("cVoidWorkshopBlueprint", five), false},
        {1, "cArmory", recipe("cArmoryBlueprint", five), false},
        {1, "cThirdWaypoint", {"cThirdWaypointBlueprint", "cSecondWaypoint", "cSecondWaypoint", "cGemHeart"}, true},
        {1, "cTradeHub", {"cTradeHubBlueprint", "cMoondrop", "cGemHeart", "cStardrop"}, true},
        {1, "cMana", {"cManaExtractor", "cCrystal", "cCrystal", "cCrystal"}, true},
        {2, "cVoidWorkshop", recipe("cVoidWorkshopBlueprint", five), true},  // one left for the hub
        {2, "cArmory", recipe("cArmoryBlueprint", five), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " with " + std::to_string(c.hearts) + " hearts");
        MakeCardsBeside(p, "cGemHeart", c.hearts - p.count_of("cGemHeart"), witch);
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.count_of("cGemHeart"), c.hearts);
        EXPECT_EQ(bot::midroad::LeavesTheHubAHeart(p, c.product, c.inputs), c.spared);
    }
    // The board loaded afresh with one heart and a hub standing: the forge may take the heart.
    Player& q = LoadedBoardTest::Load("bot/boards/seed18_day100_forge", 18);
    if (HasFatalFailure()) return;
    for (const char* k : {"cGemHeart", "cTradeHub"}) {
        MakeCardsBeside(q, k, 1, q.cards_of("cWitch").at(0).id);
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(bot::midroad::LeavesTheHubAHeart(q, "cArmory", recipe("cArmoryBlueprint", five)));
}


// Seed 16's board of day 133 (the chaos witch; the trade hub, its rare slot offering the Ancient
// Waypoint's blueprint for thirty stardrops, a chest of 38 stardrops; no sword, no shield) with the
// armory's blueprint taken back out of the spellbook, so that neither forge's is known, and the
// hub's gem shards' slot offering an umbral mana for two stardrops instead. Once the waypoint's blueprint is bought, the
// umbral mana of the arms it waits for is laid in from the hub before either forge's blueprint is
// learned: on the bot's road before, seed 6's chef left it in the hub on days 108 and 111 while the
// armory's blueprint was three spells away, then built the void workshop for it from a gem heart,
// five crystals and five void salts.
TEST_F(BotMidroad, TheHubsUmbralManaIsLaidInForTheArmsOnceTheAncientWaypointsBlueprintIsLearned)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed16_day133_hub", 105);
    if (HasFatalFailure()) return;
    const auto learned = [&](const char* key) {
        return p.call("ds_list_find_index", {p.var("oGame", "known_blueprints"), knl::Value(key)}).real() >= 0;
    };
    // The board's witch had learned the armory's blueprint: it is taken back out of her book, so
    // that neither forge's blueprint is known.
    const knl::Value book = p.var("oGame", "known_blueprints");
    for (const char* k : {"cArmoryBlueprint", "cBlacksmithBlueprint"}) {
        const double at = p.call("ds_list_find_index", {book, knl::Value(k)}).real();
        if (at >= 0) p.call("ds_list_delete", {book, knl::Value(at)});
    }
    for (const char* k : {"cAncientWaypointBlueprint", "cArmoryBlueprint", "cBlacksmithBlueprint"}) ASSERT_FALSE(learned(k)) << k;
    for (const char* k : {"cSword", "cShield", "cUmbralMana", "cArmory", "cBlacksmith", "cArmoryBlueprint", "cBlacksmithBlueprint"})
        ASSERT_EQ(p.count_of(k), 0) << k;
    double slot = -1;
    bot::OfferAtTheHub(p, "cGemShard", "cUmbralMana", 1.0, 2.0, &slot);
    if (HasFatalFailure()) return;

    const int day = p.global("currentDay").to_int();
    const bot::Result r = PlayTo(p, 105, day + 1, 2500);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    ASSERT_TRUE(learned("cAncientWaypointBlueprint")) << "the hub's blueprint was bought\n" << Describe(p.cards());
    EXPECT_GE(p.count_of("cUmbralMana"), 1) << Describe(p.cards());
    EXPECT_FALSE(learned("cArmoryBlueprint") || learned("cBlacksmithBlueprint")) << "bought before either forge's blueprint";
}


// The seed-18 board (chef) with the Ancient Waypoint's blueprint, two Third Waypoints, a sword and
// a shield laid beside the witch and let go on the blueprint, as the bot's assembly lays them. With
// the clock at its fast speed the witch may begin the raise while the day's time left holds its
// 7200 and a margin, and not at the normal speed (her wait for her work would end first and set
// her aside). Played on from a late hour, she stays off the blueprint to nightfall, and the next
// morning she raises the waypoint. On the bot's road before, seed 5's witch was put on the
// blueprint at nightfall on days 115 and 117, the next morning's moves took the stack apart once,
// and the waypoint rose on day 118 with every material at hand from day 115.
TEST_F(BotMidroad, TheAncientWaypointIsRaisedOnlyWithTheDaysLightForAllOfIt)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed18_day100_forge", 18);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("advancementSpellCount").real(), 0);
    for (const char* k : {"cAncientWaypoint", "cThirdWaypoint", "cSword", "cShield"}) ASSERT_EQ(p.count_of(k), 0) << k;
    const double witch = p.cards_of("cWitch").at(0).id;
    double blueprint = -1, made = -1;
    bot::MakeCardBeside(p, "cAncientWaypointBlueprint", witch, &blueprint);
    if (HasFatalFailure()) return;
    // While its materials lie apart the verdict lets them go onto the blueprint.
    ASSERT_TRUE(p.s().set_global("daySpeed", knl::Value(1.0)).ok);
    EXPECT_TRUE(bot::midroad::LightForTheAncientWaypoint(p));
    MakeCardsBeside(p, "cThirdWaypoint", 2, witch);
    if (HasFatalFailure()) return;
    std::vector<double> materials;
    for (const Card& c : p.cards_of("cThirdWaypoint")) materials.push_back(c.id);
    for (const char* k : {"cShield", "cSword"}) {
        bot::MakeCardBeside(p, k, witch, &made);
        if (HasFatalFailure()) return;
        materials.push_back(made);
    }
    // With the bot's own grip, which finds a card under the cards laid over it.
    p.careful_grip();
    for (double m : materials) ASSERT_TRUE(p.drop_onto(m, p.card(blueprint).top)) << p.card(m).key << "\n" << Describe(p.cards());
    ASSERT_LE(p.var(blueprint, "timer").real(), 0) << "no witch works it";

    const double most = p.global("dayTimerMax").real(), fast = p.global("daySpeedFast").real();
    struct Case {
        double timer, speed;
        bool light;
    };
    for (const Case& c : {Case{0, fast, true}, Case{most - 7500, fast, true}, Case{most - 7400, fast, false}, Case{0, 1, false},
                          Case{most * 0.6, fast, false}}) {
        SCOPED_TRACE("day timer " + std::to_string(c.timer) + ", speed " + std::to_string(c.speed));
        ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(c.timer)).ok);
        ASSERT_TRUE(p.s().set_global("daySpeed", knl::Value(c.speed)).ok);
        EXPECT_EQ(bot::midroad::LightForTheAncientWaypoint(p), c.light);
        EXPECT_EQ(bot::road::Casting(p, "cAncientWaypointBlueprint"), c.light) << "the witch's jobs ask it";
    }
    ASSERT_TRUE(p.s().set_global("daySpeed", knl::Value(1.0)).ok);

    // To nightfall the witch stays off it.
    const int day = p.global("currentDay").to_int();
    bot::Options o;
    o.seed = 18;
    o.last_day = day + 1;
    o.round_trip_every = 0;
    const bot::Result night = bot::PlayOn(p, o, 6000);
    ASSERT_NE(bot::OutcomeName(night.outcome), std::string("broken")) << night.note;
    ASSERT_EQ(p.global("currentDay").to_int(), day + 1);
    EXPECT_EQ(p.count_of("cAncientWaypoint"), 0);
    EXPECT_NE(p.card(witch).top, p.card(blueprint).top) << "the witch was put on the blueprint in the evening\n" << Describe(p.cards());

    // The next day, begun in the morning, the raise is done before nightfall.
    const bot::Result r = PlayTo(p, 18, day + 2, 12000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(p.count_of("cAncientWaypoint"), 1) << Describe(p.cards());
}


// The seed-18 board (chef) with the void workshop's blueprint, a sword, two gem hearts and five
// crystals laid beside the witch, the shield still awaited: the workshop may be built for the
// shield's umbral mana, but not once an umbral mana lies in store for it, bought from the hub.
TEST_F(BotMidroad, NoVoidWorkshopIsBuiltForAnUmbralManaInStore)
{
    Player& p = LoadedBoardTest::Load("bot/boards/seed18_day100_forge", 18);
    if (HasFatalFailure()) return;
    for (const char* k : {"cVoidWorkshop", "cSword", "cShield", "cUmbralMana", "cGemHeart", "cCrystal"}) ASSERT_EQ(p.count_of(k), 0) << k;
    const double witch = p.cards_of("cWitch").at(0).id;
    double made = -1;
    for (const char* k : {"cVoidWorkshopBlueprint", "cSword"}) {
        bot::MakeCardBeside(p, k, witch, &made);
        if (HasFatalFailure()) return;
    }
    MakeCardsBeside(p, "cGemHeart", 2, witch);
    MakeCardsBeside(p, "cCrystal", 5, witch);
    if (HasFatalFailure()) return;
    const std::vector<std::string> workshop = {"cVoidWorkshopBlueprint", "cGemHeart", "cCrystal", "cCrystal", "cCrystal", "cCrystal", "cCrystal"};
    EXPECT_TRUE(bot::road::Spares(p, "cVoidWorkshop", workshop)) << "the shield's umbral mana is still to be made";
    bot::MakeCardBeside(p, "cUmbralMana", witch, &made);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(bot::road::Spares(p, "cVoidWorkshop", workshop)) << "the umbral mana in store forges the shield";
}


// The same board's bottle village carried down to the board's floor, where a card comes to rest
// against the bottom wall: its row of free slots then lies beyond the floor, and none of them is
// named, even where a slot at a side wall would be. On the bot's road before, seed 2's board of
// day 125 had a ruins village lying there with four such slots, the first village its slot moves
// tried: 71 of them failed in seven days, the gem forge's among them, and no heart was made for
// the trade hub with nine gem shards at hand.
TEST_F(BotMidroad, NoSlotBelowTheBoardsFloorIsNamed)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    const std::vector<Card> bottles = p.cards_of("cBottleVillage");
    ASSERT_EQ(bottles.size(), 1u);
    const double village = bottles[0].id;
    const double inside = bot::midroad::FreeSlot(p, village);
    ASSERT_GE(inside, 0) << "the village has free slots inside the walls";
    EXPECT_FALSE(bot::midroad::BelowTheFloor(p, inside));

    const double floor = p.var("oPlayableSpace", "bbox_bottom").real();
    const Card v = p.card(village);
    p.careful_grip();
    p.into_view(v.x, floor - 100);
    p.carry_to(village, v.x, floor - 100);
    p.s().step(60);
    ASSERT_TRUE(bot::midroad::BelowTheFloor(p, inside)) << "its slots lie beyond the floor\n" << Describe(p.cards());
    EXPECT_EQ(bot::midroad::FreeSlot(p, village), -1);
    EXPECT_EQ(bot::midroad::FreeSlot(p, village, true), -1);
}

// The bot's own day-63 board of seed 16: the capri pen lies loose beside the forest village, whose
// five slots of six are full, and only the bottle village (which runs no maker) has a slot free.
// The test lays the trade hub's blueprint, a moondrop and a reagents beside the witch, so that the
// hub is due and the moondrop is the only one. A village upgrade, which grows the forest village a
// slot for the pen, takes that moondrop all the same, where the temple of rites is refused it; once
// the forest village has a slot free (an alchemist carried out), the upgrade waits for the
// hub too. On the bot's road before, seed 14's chef kept her one moondrop for the hub from day 80 to
// day 150 while two quarries lay loose beside her full forest village: no crystal came, so no mana,
// no waypoint and no gem forge for the hub's heart either.
TEST_F(BotMidroad, AVillageUpgradeForALooseMakerTakesTheHubsMoondrop)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.count_of("cMoondrop"), 0);
    ASSERT_EQ(p.count_of("cTradeHub"), 0);
    const std::vector<Card> pens = p.cards_of("cCapriPen");
    ASSERT_EQ(pens.size(), 1u);
    ASSERT_EQ(village_of(p, pens[0].id), "") << "the pen lies loose at the start";
    const std::vector<Card> forests = p.cards_of("cForestVillage");
    ASSERT_EQ(forests.size(), 1u);
    const double forest = forests[0].id;
    ASSERT_EQ(bot::midroad::FreeSlot(p, forest, true), -1) << "the forest village is full";
    ASSERT_LT(p.var(forest, "villageSlots").real(), p.var(forest, "villageSlotsMax").real()) << "and can still grow";
    double made = -1;
    for (const char* k : {"cTradeHubBlueprint", "cMoondrop", "cReagents"}) {
        if (p.count_of(k) > 0) continue;
        bot::MakeCardBeside(p, k, witch, &made);
        if (HasFatalFailure()) return;
    }
    const std::vector<std::string> upgrade = {"cVillageUpgradeBlueprint", "cMoondrop", "cReagents"};
    const std::vector<std::string> temple = {"cTempleOfRitesBlueprint", "cMoondrop", "cBone"};

    EXPECT_TRUE(bot::road::MakerWaitsForASlot(p));
    EXPECT_TRUE(bot::road::Spares(p, "cVillageUpgrade", upgrade)) << "the upgrade takes the hub's moondrop";
    EXPECT_FALSE(bot::road::Spares(p, "cTempleOfRites", temple)) << "no other recipe does";

    // A slot of the forest village freed (an alchemist, one of three, carried out): the pen has
    // somewhere to go without an upgrade.
    double alchemist = -1;
    for (const Card& a : p.cards_of("cAlchemist"))
        if (village_of(p, a.id) == "cForestVillage" && a.top == a.id) alchemist = a.id;
    ASSERT_GE(alchemist, 0) << Describe(p.cards());
    double x = 0, y = 0;
    const Card fc = p.card(forest);
    ASSERT_TRUE(p.free_spot(fc.x + 700, fc.y + 500, &x, &y));
    p.carry_to(alchemist, x, y);
    p.s().step(30);
    ASSERT_EQ(village_of(p, alchemist), "");
    ASSERT_GE(bot::midroad::FreeSlot(p, forest, true), 0);
    EXPECT_FALSE(bot::road::MakerWaitsForASlot(p));
    EXPECT_FALSE(bot::road::Spares(p, "cVillageUpgrade", upgrade)) << "with a slot free the moondrop waits for the hub";
}

} // namespace

// The held slots of a village: the building in each and the slot's side of the walls.
struct HeldSlot {
    double slot = -1, building = -1;
    int wall = 0;
};
std::vector<HeldSlot> held_slots(Player& p, double village)
{
    std::vector<HeldSlot> out;
    for (int i = 0; i < p.count(knl_asset::object::oVillageSlot); ++i) {
        const double s = p.call("instance_find", {knl::Value(knl_asset::object::oVillageSlot), knl::Value(i)}).real();
        if (p.var(s, "originVillage").real() != village) continue;
        const double held = p.var(s, "slottedBuildingID").real();
        if (held != -1 && p.exists(held)) out.push_back({s, held, bot::midroad::WallOf(p, s)});
    }
    return out;
}

// The same board's forest village (a herbalist, an alchemist, a first waypoint, the mana extractor
// and a quarry in its slots) carried with the pointer against the left wall: its first three slots
// lie beyond it, and the game pushes their three buildings back onto the wall's edge, all on one
// spot, where a card let go on one comes down on whichever lies on top. Seed 13's forest village
// lay so from day 60 (its day-60 save played on), and every land carried to its terrain recycler
// came down on the herbalist's silversage. Played on, the village is carried off the wall: every
// building is back in its slot, inside the walls, each on a spot of its own.
TEST_F(BotMidroad, AVillageAgainstTheWallIsCarriedOffItWithItsBuildings)
{
    Player& p = Load();
    if (HasFatalFailure()) return;
    const double village = p.cards_of("cForestVillage").at(0).id;
    const double left = p.var("oPlayableSpace", "bbox_left").real();
    ASSERT_EQ(held_slots(p, village).size(), 5u);
    const Card v = p.card(village);
    p.careful_grip();
    // Let go where it lies alone (one let go over a card is stacked on it).
    for (double dy : {0.0, 300.0, 600.0, 900.0}) {
        p.into_view(left + 60, v.y + dy);
        p.carry_to(village, left + 60, v.y + dy);
        p.s().step(120);
        if (p.card(village).state == "placed") break;
    }
    ASSERT_EQ(p.card(village).state, "placed") << Describe(p.cards());
    int walled = 0;
    std::set<double> spots;
    for (const HeldSlot& h : held_slots(p, village)) {
        walled += h.wall != 0;
        spots.insert(std::round(p.card(h.building).x / 20));
    }
    ASSERT_EQ(walled, 3) << "three slots lie at the wall\n" << Describe(p.cards());
    ASSERT_EQ(spots.size(), 3u) << "their three buildings lie on one spot";

    const bot::Result r = PlayTo(p, 16, 64, 1500);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    const std::vector<HeldSlot> after = held_slots(p, village);
    EXPECT_EQ(after.size(), 5u) << Describe(p.cards());
    spots.clear();
    for (const HeldSlot& h : after) {
        EXPECT_EQ(h.wall, 0) << p.card(h.building).key << " in a slot at the wall\n" << Describe(p.cards());
        EXPECT_LT(std::abs(p.card(h.building).x - p.var(h.slot, "x").real()), 20) << p.card(h.building).key << " lies off its slot";
        spots.insert(std::round(p.card(h.building).x / 20));
    }
    EXPECT_EQ(spots.size(), after.size()) << "each building on a spot of its own";
}
