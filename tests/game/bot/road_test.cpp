// The player bot on the late road: from a saved board loaded with the pointer and keys from the
// title, the bot plays on by itself toward the void king. BotRoad.FromSave plays the save folder
// named in the environment to its end (how far the road goes from any chapter of a long run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/bot/bot.h"
#include "tests/game/bot/heals.h"
#include "tests/game/bot/loaded_board.h"
#include "tests/game/bot/midroad.h"
#include "tests/game/bot/road.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;
namespace object = knl_asset::object;

// The road's tests each start from a save area (a folder under tests/game, or an absolute one)
// loaded from the title with the pointer and keys.
class BotRoad : public bot::LoadedBoardTest {
protected:
    Player& Load(const std::string& folder) { return LoadedBoardTest::Load(folder, 105); }
    // Seed 16's board of day 133 (the chaos witch, no enemy, no heal) loaded afresh with the south
    // opened, the witch whole with the attack bonus and armour given, and a void beast laid beside
    // her; its id in `beast`.
    Player& SouthWithABeast(double attack_bonus, double armor, double* beast)
    {
        Player& p = Load("bot/boards/seed16_day133_hub");
        if (HasFatalFailure()) return p;
        [&] {
            ASSERT_TRUE(p.s().set_global("southExpansionsPerformed", knl::Value(1.0)).ok);
            const double w = p.cards_of("cWitch").at(0).id;
            ASSERT_TRUE(p.s().set_var(w, "attackBonus", knl::Value(attack_bonus)).ok);
            ASSERT_TRUE(p.s().set_var(w, "armor", knl::Value(armor)).ok);
            ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
            bot::MakeCardBeside(p, "cVoidBeast", w, beast);
        }();
        return p;
    }
    // Seed 10's board of day 27 (the chef) loaded afresh with the south opened and a void hive
    // laid beside the witch, which breeds at once: its ogre in its slot and a beast beside it.
    // The hive's id in `hive`, the witch's in `witch`.
    Player& ChefSouthWithAHive(double* witch, double* hive)
    {
        Player& p = Load("bot/boards/seed10_day27");
        if (HasFatalFailure()) return p;
        [&] {
            ASSERT_EQ(p.global("currentWitch").text(), "chef");
            ASSERT_TRUE(p.s().set_global("southExpansionsPerformed", knl::Value(1.0)).ok);
            *witch = p.cards_of("cWitch").at(0).id;
            bot::MakeCardBeside(p, "cVoidHive", *witch, hive);
            if (HasFatalFailure()) return;
            p.s().step(60);
            ASSERT_EQ(p.count_of("cVoidOgre"), 1) << Describe(p.cards());
        }();
        return p;
    }
};

// The spellbook opened with its key, and whether it has slid all the way in.
bool OpenTheBook(Player& p)
{
    p.press(knl::vk_tab);
    const bool open = p.until([&] {
        return p.count(object::oSpellbook) > 0 && p.var("oSpellbook", "spellbookOpen").truthy() &&
               p.num("oSpellbook", "x") == p.num("oSpellbook", "xFinal");
    }, 120);
    p.s().step(5);
    return open;
}

// A click on a row of the open book, the pointer brought over it first.
void ClickRow(Player& p, double gx, double gy)
{
    p.gui_point(gx, gy);
    p.s().step(3);
    p.gui_click(gx, gy);
    p.s().step(3);
}

// One save area played on: KILNARY_BOT_SAVE (a folder holding the save area's Kilnary/, absolute
// or under tests/game), KILNARY_BOT_DAYS (the last day, 200 unset), KILNARY_BOT_OUT (pictures) and
// KILNARY_BOT_TRIP_EVERY (days between save round trips, 0 unset), KILNARY_BOT_SAVE_DAYS (mornings
// whose save area is copied into the output folder), KILNARY_BOT_BOOT_SEED (the seed the game boots
// with before the load, 105 unset: the draws after a load follow it). Prints one line
// "road: save S day0 D outcome O day D frames F cpu C".
TEST_F(BotRoad, FromSave)
{
    const char* save = std::getenv("KILNARY_BOT_SAVE");
    if (save == nullptr) GTEST_SKIP() << "KILNARY_BOT_SAVE is not set";
    const char* boot_seed = std::getenv("KILNARY_BOT_BOOT_SEED");
    const int seed = boot_seed != nullptr ? std::atoi(boot_seed) : 105;
    Player& p = LoadedBoardTest::Load(save, seed);
    if (HasFatalFailure()) return;
    const int first = p.global("currentDay").to_int();
    bot::Options o;
    o.seed = seed;
    o.last_day = 200;
    o.round_trip_every = 0;
    if (const char* d = std::getenv("KILNARY_BOT_DAYS")) o.last_day = std::atoi(d);
    if (const char* out = std::getenv("KILNARY_BOT_OUT")) o.output_directory = out;
    if (const char* trip = std::getenv("KILNARY_BOT_TRIP_EVERY")) o.round_trip_every = std::atoi(trip);
    o.save_days = bot::DaysOfList(std::getenv("KILNARY_BOT_SAVE_DAYS"));
    for (int d = first; d <= o.last_day; d += 4) o.picture_days.push_back(d);
    const bot::Result r = bot::PlayOn(p, o, UINT64_MAX / 2);
    std::printf("road: save %s day0 %d outcome %s day %d frames %llu cpu %.1f moves %d failed %d note %s\n", save, first,
                bot::OutcomeName(r.outcome), r.day, static_cast<unsigned long long>(r.frames), r.cpu_seconds, r.moves,
                r.failed_moves, r.note.c_str());
    EXPECT_NE(r.outcome, bot::Outcome::Broken) << r.note;
    EXPECT_NE(r.outcome, bot::Outcome::Stuck) << r.note;
}

// The spellbook of a long run holds some forty spells and shows six rows: the bot scrolls it with
// the wheel to the last row and takes that spell's blueprint out with a click on its marker, as
// it takes the heal in the south's fights (which lies below the book's sight).
TEST_F(BotRoad, TheSpellbooksLastRowIsScrolledIntoSightAndGivesItsBlueprint)
{
    Player& p = Load("victory_run/chapter40");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(OpenTheBook(p)) << "the book did not open";
    const knl::Value list = p.var("oSpellbook", "sortedBlueprintKeys");
    const int rows = p.call("ds_list_size", {list}).to_int();
    ASSERT_GT(rows, 20) << "the run's book holds its spells";
    const std::string last = p.call("ds_list_find_value", {list, knl::Value(rows - 1)}).text();
    const double top = p.num("oSpellbook", "scroller_y"), bottom = top + p.num("oSpellbook", "scroller_height");
    const double unscrolled = top + p.num("oSpellbook", "row1Y") + p.num("oSpellbook", "rowSpacing") * (rows - 1);
    ASSERT_GT(unscrolled, bottom) << "the last row lies below the book's window before the scroll";
    const int before = p.count_of(last);
    double gx = 0, gy = 0;
    ASSERT_TRUE(bot::road::BookRowInSight(p, last, &gx, &gy))
        << last << " at " << gy << ", the window " << top << " to " << bottom << ", row1Y " << p.num("oSpellbook", "row1Y")
        << " max " << p.num("oSpellbook", "max_scroll_distance") << " rows " << rows;
    EXPECT_GE(gy, top);
    EXPECT_LE(gy, bottom);
    EXPECT_LT(gy, unscrolled) << "the book was scrolled";
    ClickRow(p, gx, gy);
    EXPECT_EQ(p.count_of(last), before + 1) << "a click on the scrolled row gives " << last;
    // The first row, where the book rests scrolled back to its top, is taken where it stands.
    const std::string first = p.call("ds_list_find_value", {list, knl::Value(0)}).text();
    const int firsts = p.count_of(first);
    ASSERT_TRUE(bot::road::BookRowInSight(p, first, &gx, &gy)) << first;
    ClickRow(p, gx, gy);
    EXPECT_EQ(p.count_of(first), firsts + 1) << "a click on the first row gives " << first;
    // A spell the book does not hold is no row to scroll to.
    EXPECT_FALSE(bot::road::BookRowInSight(p, "cNoSuchBlueprint", &gx, &gy));
}

// The top card of a pile lying loose (a card alone or a stack of one key) of the type, its key
// none of the excluded ones; -1 when there is none.
double PureLoosePile(Player& p, const std::string& type, const std::vector<std::string>& excluded)
{
    const std::vector<Card> all = p.cards();
    for (const Card& c : all) {
        if (c.type != type || c.top != c.id || (c.state != "stacked" && c.state != "placed") ||
            std::find(excluded.begin(), excluded.end(), c.key) != excluded.end())
            continue;
        bool pure = true;
        for (const Card& o : all) pure = pure && (o.top != c.top || (o.key == c.key && o.state != "jump"));
        if (pure) return c.id;
    }
    return -1;
}

// A slotted mana extractor with nothing on it; -1 when there is none.
double BareSlottedExtractor(Player& p)
{
    double building = -1;
    for (const Card& c : p.cards_of("cManaExtractor"))
        if (p.var(c.id, "buildingSlotID").real() != -1 && c.top == c.id) building = c.id;
    return building;
}

// With the book open, the spell's blueprint taken out with a click on its row (scrolled into
// sight) and the book closed again; the new card, -1 when the click gave none.
double TakeOutOfTheBook(Player& p, const std::string& key)
{
    double gx = 0, gy = 0;
    if (!bot::road::BookRowInSight(p, key, &gx, &gy)) return -1;
    const int before = p.count_of(key);
    ClickRow(p, gx, gy);
    if (p.count_of(key) != before + 1) return -1;
    double bp = -1;
    for (const Card& c : p.cards_of(key)) bp = std::max(bp, c.id);
    p.press(knl::vk_tab);
    p.s().step(20);
    return bp;
}

// The bot's first frames of play on the board as it lies; with `until`, only until it holds.
void PlayBriefly(Player& p, uint64_t frames, std::function<bool()> until = {})
{
    bot::Options o;
    o.seed = 105;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    o.until = std::move(until);
    bot::PlayOn(p, o, frames);
}

// A heal's blueprint let go over a slotted building lies on that building's stack, where no
// recipe of its own ever runs (a long run's first south day lost both its heals so, and the
// witch with them): the bot carries it off to open board and takes off what does not belong to
// the heal, so that the blueprint lies alone for the next heal.
TEST_F(BotRoad, AHealsBlueprintOnABuildingIsCarriedOffAndCleared)
{
    Player& p = Load("victory_run/chapter59");
    if (HasFatalFailure()) return;
    const double building = BareSlottedExtractor(p);
    ASSERT_GE(building, 0) << "a slotted mana extractor with nothing on it";
    // The heal's blueprint taken out of the spellbook with a click on its row.
    ASSERT_TRUE(OpenTheBook(p)) << "the book did not open";
    const double bp = TakeOutOfTheBook(p, "cHealBlueprint");
    ASSERT_GE(bp, 0) << "the book gave no heal";
    // Laid on the extractor, and on it a card the heal does not take: the top of a pile of
    // resources of one key.
    ASSERT_TRUE(p.drop_onto(bp, building));
    const double other = PureLoosePile(p, "Resource", {"cSilversage", "cReagents"});
    ASSERT_GE(other, 0) << "a pile of resources\n" << Describe(p.cards());
    ASSERT_TRUE(p.drop_onto(other, bp));
    ASSERT_EQ(p.card(bp).state, "stacked");
    PlayBriefly(p, 1500);
    ASSERT_TRUE(p.exists(bp));
    const Card after = p.card(bp);
    EXPECT_EQ(after.state, "placed") << "the heal's blueprint still lies on another card\n" << Describe(p.cards());
    EXPECT_EQ(after.top, bp) << "something still lies on the heal's blueprint\n" << Describe(p.cards());
    EXPECT_NE(p.var(building, "buildingSlotID").real(), -1) << "the extractor left its slot";
}

// Two ways a stack stops the road without a fault of any one move: a blueprint that came down on
// a pile of resources (a Second Waypoint's lay on a capri horn for twenty days, and nothing is
// built from a blueprint that is not its stack's bottom card), and cards no recipe of a slotted
// building takes lying on it (forty stardrops from sales buried a gem forge, which forged no
// heart under them). Both laid out with the pointer on a long run's board, the bot lifts the
// blueprint off the pile and clears the building within the day's first frames.
TEST_F(BotRoad, ABuriedBlueprintIsLiftedAndASlottedBuildingCleared)
{
    Player& p = Load("victory_run/chapter59");
    if (HasFatalFailure()) return;
    const double building = BareSlottedExtractor(p);
    ASSERT_GE(building, 0) << "a slotted mana extractor with nothing on it";
    // A blueprint of the book's first row (not the heal's, whose own move lifts it) laid on a
    // pile of resources.
    ASSERT_TRUE(OpenTheBook(p)) << "the book did not open";
    const knl::Value list = p.var("oSpellbook", "sortedBlueprintKeys");
    std::string key;
    for (int i = 0; i < p.call("ds_list_size", {list}).to_int() && key.empty(); ++i) {
        const std::string k = p.call("ds_list_find_value", {list, knl::Value(i)}).text();
        if (k != "cHealBlueprint" && k != "cFireballBlueprint") key = k;
    }
    const double bp = TakeOutOfTheBook(p, key);
    ASSERT_GE(bp, 0) << "the book gave no " << key;
    const double pile = PureLoosePile(p, "Resource", {"cStardrop"});
    ASSERT_GE(pile, 0) << "a loose pile of resources\n" << Describe(p.cards());
    ASSERT_TRUE(p.drop_onto(bp, pile));
    ASSERT_EQ(p.card(bp).state, "stacked");
    // The top card of another pile laid on the slotted extractor, whose one recipe takes three
    // crystals.
    const double drop = PureLoosePile(p, "Resource", {"cCrystal"});
    ASSERT_GE(drop, 0) << "another loose pile of resources\n" << Describe(p.cards());
    ASSERT_TRUE(p.drop_onto(drop, building));
    ASSERT_EQ(p.card(drop).top, p.card(building).top);
    PlayBriefly(p, 1500);
    // Lifted off the pile: lying at its own stack's bottom, or sold off the crowded board (the
    // book gives it again).
    if (p.exists(bp)) {
        EXPECT_EQ(p.card(bp).state, "placed") << key << " still lies on another card\n" << Describe(p.cards());
    }
    for (const Card& c : p.cards())
        EXPECT_FALSE(c.id == bp && p.exists(pile) && c.top == p.card(pile).top) << key << " is still on the pile";
    ASSERT_TRUE(p.exists(building));
    EXPECT_NE(p.var(building, "buildingSlotID").real(), -1) << "the extractor left its slot";
    for (const Card& c : p.cards())
        EXPECT_FALSE(c.id != building && c.top == p.card(building).top && c.key != "cCrystal")
            << c.key << " still lies on the extractor\n" << Describe(p.cards());
}

// One more card of the key made beside the card `beside` (MakePileBeside's one card, the board
// holding others of the key or not); its id, -1 when none was made.
double MakeOneMore(Player& p, const std::string& key, double beside)
{
    std::set<double> before;
    for (const Card& c : p.cards_of(key)) before.insert(c.id);
    bot::MakePileBeside(p, key, 1, beside);
    for (const Card& c : p.cards_of(key))
        if (!before.count(c.id)) return c.id;
    return -1;
}

// One card of each key made beside `beside` and let go with the pointer on the stack of `onto`,
// each checked to have come down on it; their ids in *made.
void LayOnto(Player& p, const std::vector<std::string>& keys, double beside, double onto, std::vector<double>* made)
{
    for (const std::string& key : keys) {
        const double one = MakeOneMore(p, key, beside);
        ASSERT_GE(one, 0) << key;
        ASSERT_TRUE(p.drop_onto(one, p.card(onto).top)) << key;
        p.s().step(30);
        ASSERT_EQ(p.card(one).top, p.card(onto).top) << key << " did not come down on " << p.card(onto).key << "\n" << Describe(p.cards());
        made->push_back(one);
    }
}

// A resource that came down on a slotted building's stack and lies buried under the building's
// own making (the terrain recycler's reagents fall onto the nearest pile, the herbalist's stack
// beside it, and its silversage grows over them): on seed 5's board of day 108 the board's only
// three reagents lay so for days, the armory with its umbral mana at hand and no reagent for the
// shield. A mana, a reagents and a mana laid with the pointer on the slotted extractor of a long
// run's board, the bot takes the stack down from the top within the day's first frames until the
// reagents are off it.
TEST_F(BotRoad, AMisfitBuriedUnderASlottedBuildingsOwnMakingIsDugOut)
{
    Player& p = Load("victory_run/chapter59");
    if (HasFatalFailure()) return;
    const double building = BareSlottedExtractor(p);
    ASSERT_GE(building, 0) << "a slotted mana extractor with nothing on it";
    std::vector<double> laid;
    LayOnto(p, {"cMana", "cReagents", "cMana"}, building, building, &laid);
    if (HasFatalFailure()) return;
    const double reagents = laid[1];
    PlayBriefly(p, 1500, [&] { return p.exists(reagents) && p.card(reagents).top != p.card(building).top; });
    ASSERT_TRUE(p.exists(reagents)) << "the reagents are gone";
    EXPECT_NE(p.card(reagents).top, p.card(building).top) << "the reagents still lie on the extractor\n" << Describe(p.cards());
    EXPECT_NE(p.var(building, "buildingSlotID").real(), -1) << "the extractor left its slot";
}

// The fated judge's trials cannot be passed, and each one failed freezes a village until the
// judge is gone. Two of the bot's own boards, each cut to the witch, the judge, its trial, its
// Return Orders and the villages its failed trials froze (no enemy stands to wear it out): seed
// 4's of day 90, the judge alone, and seed 20's of day 110, where the judge is first laid with the
// pointer on the slotted herbalist's stack (a drop onto its orders once came down there, and the
// judge lay on the herbalist for over twenty days while the village stayed frozen). The orders
// are kept from the Sell button while the judge stands, the bot lays the judge on them within the
// day's first frames, the judge leaves and the villages thaw.
TEST_F(BotRoad, TheJudgeGoesOnItsReturnOrdersAndTheVillagesThaw)
{
    struct Case {
        const char* board;
        int frozen;
        const char* under;  // the card whose stack the judge is laid on first (none: it lies alone)
    };
    for (const Case& c : {Case{"bot/boards/seed4_day90_judge", 2, nullptr}, Case{"bot/boards/seed20_day110_judge", 1, "cHerbalist"}}) {
        SCOPED_TRACE(c.board);
        Player& p = Load(c.board);
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.count_of("cFatedJudge"), 1);
        ASSERT_EQ(p.count_of("cReturnOrders"), 1);
        int frozen = 0;
        for (const Card& v : p.cards())
            frozen += v.type == "Village" && p.var(v.id, "frozen").truthy();
        ASSERT_EQ(frozen, c.frozen) << Describe(p.cards());
        if (c.under != nullptr) {
            const double judge = p.cards_of("cFatedJudge").at(0).id;
            const Card under = p.cards_of(c.under).at(0);
            p.into_view(under.x, under.y);
            p.drop_onto(judge, under.top);
            p.s().step(10);
            ASSERT_EQ(p.card(judge).state, "stacked") << Describe(p.cards());
            ASSERT_EQ(p.card(judge).top, judge);
            ASSERT_EQ(p.card(under.id).top, judge);
        }
        EXPECT_EQ(bot::road::Keep(p, "cReturnOrders"), 1) << "the orders are not kept while the judge stands";
        PlayBriefly(p, 1500);
        EXPECT_EQ(p.count_of("cFatedJudge"), 0) << "the judge is still on the board\n" << Describe(p.cards());
        EXPECT_EQ(p.global("fatedJudgeID").real(), -1);
        EXPECT_EQ(p.count_of("cReturnOrders"), 0) << "the orders were not worked";
        for (const Card& v : p.cards()) {
            if (v.type != "Village") continue;
            EXPECT_FALSE(p.var(v.id, "frozen").truthy()) << v.key << " #" << v.id << " is still frozen";
        }
        EXPECT_EQ(bot::road::Keep(p, "cReturnOrders"), 0) << "no orders are kept once the judge is gone";
    }
}

// The trade hub draws its offers anew every night, and its rare slot shows the Ancient Waypoint's
// blueprint about one night in eight. Seed 16's board of day 133, the morning the slot offered it
// for thirty stardrops, cut to the witch, the hub with its four offers and the storage chest that
// held 38 of the board's stardrops: before the day is out the bot buys the blueprint with Shift
// and a click on the slot, which the game pays from the chest (a pile let go on the slot must
// hold the whole price, and the board has none).
TEST_F(BotRoad, TheHubsAncientWaypointBlueprintIsBoughtWithTheStardropsOfAChest)
{
    Player& p = Load("bot/boards/seed16_day133_hub");
    if (HasFatalFailure()) return;
    double rare = -1;
    for (const Card& c : p.cards_of("cTradeHubSlot"))
        if (p.var(c.id, "tradeSlotKey").text() == "cAncientWaypointBlueprint") rare = c.id;
    ASSERT_GE(rare, 0) << Describe(p.cards());
    ASSERT_EQ(p.var(rare, "tradeSlotValue").to_int(), 30);
    ASSERT_EQ(p.count_of("cStardrop"), 0);
    ASSERT_EQ(p.count_of("cAncientWaypointBlueprint"), 0);
    const double chest = p.cards_of("cStorageChest").at(0).id;
    ASSERT_EQ(p.var(chest, "storageChestContainsCount").to_int(), 38);
    const int day = p.global("currentDay").to_int();
    const auto learned = [&] {
        const knl::Value known = p.var("oGame", "known_blueprints");
        return p.call("ds_list_find_index", {known, knl::Value("cAncientWaypointBlueprint")}).real() >= 0;
    };
    ASSERT_FALSE(learned());
    PlayBriefly(p, 1500);
    EXPECT_EQ(p.global("currentDay").to_int(), day);
    // A blueprint on the board joins the spellbook, which gives it again whenever it is wanted.
    EXPECT_TRUE(learned()) << Describe(p.cards());
    EXPECT_EQ(p.var(chest, "storageChestContainsCount").to_int(), 8) << "the price is paid from the chest, once";
}

// Stardrops that a sale or a purchase makes leap onto the nearest pile of their kind, aimed at one
// of its cards, and come down on its top where they were aimed: a pile still held when they come
// down leaves them lying apart where it lay, and one pressed in the frame they land gives the card
// just come down (the press was aimed at a strip of the pile's bottom they covered nothing of
// while in the air). Played on from seed 16's day-133 board, the bot's press for a capri's price
// took so the stardrop a sale had just sent onto the pile, and a chef's board of day 110 failed
// two purchases of seven at the hub the same way. Seed 16's day-133 board with one stardrop beside the witch and two made to leap
// onto it by the game's own create_card; the careful player carries the stardrop away a few
// frames later, as the bot does: the whole pile comes along, the two that leapt on it included
// (a pile carried and let go before they land is followed by them; one taken in their last frames
// in the air was not).
TEST_F(BotRoad, APileThatCardsLeapOntoIsCarriedWholeOnceTheyHaveLanded)
{
    for (const int frames : {0, 24, 26, 27}) {
        SCOPED_TRACE(std::to_string(frames) + " frames after the leaps");
        Player& p = Load("bot/boards/seed16_day133_hub");
        if (HasFatalFailure()) return;
        p.careful_grip();
        p.measure_each_card();
        p.uncover_buried_cards();
        bot::MakePileBeside(p, "cStardrop", 1, p.cards_of("cWitch").at(0).id);
        if (HasFatalFailure()) return;
        const Card pile = p.cards_of("cStardrop").at(0);
        double to_x = 0, to_y = 0;
        ASSERT_TRUE(p.free_spot(pile.x - 300, pile.y, &to_x, &to_y));
        for (int i = 0; i < 2; ++i) {
            p.call("create_card", {knl::Value("cStardrop"), knl::Value(pile.x + 180), knl::Value(pile.y + 40), knl::Value(true)});
            p.s().step(1);
        }
        ASSERT_EQ(p.cards_of("cStardrop").size(), 3u);
        for (const Card& c : p.cards_of("cStardrop"))
            if (c.id != pile.id) {
                ASSERT_EQ(p.var(c.id, "state").text(), "jump");
            }
        p.s().step(frames);
        p.carry_to(pile.id, to_x, to_y);
        p.s().step(40);
        const Card after = p.card(pile.id);
        EXPECT_EQ(after.state, "placed");
        EXPECT_LT(std::hypot(after.x - to_x, after.y - to_y), 40) << "the pile's bottom was not carried\n" << Describe(p.cards());
        for (const Card& c : p.cards_of("cStardrop"))
            EXPECT_EQ(c.top, after.top) << "a stardrop lies apart from the pile\n" << Describe(p.cards());
    }
}

// Cards of `key` laid one by one on free spots beside a card by the game's own create_card, as
// the cards a night's sale or a recipe lays down.
void LayBeside(Player& p, double near, const std::string& key, int n)
{
    for (int i = 0; i < n; ++i) {
        const Card c = p.card(near);
        double x = 0, y = 0;
        p.into_view(c.x, c.y);
        ASSERT_TRUE(p.free_spot(c.x, c.y, &x, &y));
        p.call("create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(false)});
        p.s().step(5);
    }
    p.s().step(30);
}

// The building carried with the pointer into a free slot of the village whose slot the board's
// first alchemist stands in.
void SlotInTheAlchemistsVillage(Player& p, double building)
{
    const double alchemist_slot = p.var(p.cards_of("cAlchemist").at(0).id, "buildingSlotID").real();
    ASSERT_GE(alchemist_slot, 0) << "the alchemist stands in no village's slot";
    const double village = p.var(alchemist_slot, "originVillage").real();
    double slot = -1;
    for (int i = 0; i < p.count(knl_asset::object::oVillageSlot) && slot < 0; ++i) {
        const double s = p.call("instance_find", {knl::Value(knl_asset::object::oVillageSlot), knl::Value(i)}).real();
        if (p.var(s, "originVillage").real() == village && p.var(s, "slottedBuildingID").real() == -1) slot = s;
    }
    ASSERT_GE(slot, 0) << "no free slot in the alchemist's village";
    p.into_view(p.var(slot, "x").real(), p.var(slot, "y").real());
    p.carry_to(building, p.var(slot, "x").real(), p.var(slot, "y").real());
    p.s().step(30);
    ASSERT_EQ(p.var(building, "buildingSlotID").real(), slot) << Describe(p.cards());
}

// What a fireball is made of (two mana, a reagents and a spell page) made beside the witch, less
// what `held` names, which the test laid elsewhere.
void LayAFireballsMaterials(Player& p, double witch, std::multiset<std::string> held = {})
{
    for (const char* key : {"cMana", "cMana", "cReagents", "cSpellPage"}) {
        const auto it = held.find(key);
        if (it != held.end()) {
            held.erase(it);
            continue;
        }
        LayBeside(p, witch, key, 1);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The day played briefly (at most `frames`) until `n` fireballs lie on the board; whether they do.
::testing::AssertionResult FireballsMade(Player& p, uint64_t frames, int n)
{
    PlayBriefly(p, frames, [&] { return p.count_of("cFireball") >= n; });
    if (p.count_of("cFireball") == n) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << p.count_of("cFireball") << " fireballs where " << n << " were to be, " << frames
                                         << " frames on\n" << Describe(p.cards());
}

// Seed 16's herald board with a pile of fifteen reagents made beside the witch, carried with
// the pointer to the free spot the player finds for it just above the board's floor: the spot
// leaves the whole pile inside the walls, and the pile lies there at rest, where it was put. A
// spot judged by the pile's bottom card alone let its upper cards reach past the bottom wall: the
// pile came to rest some 170 units from where it was put, and on seed 8's board of day 100 it came
// down in a faerie city's slot instead, where thirty reagents can never stand.
TEST_F(BotRoad, ATallPileIsPutDownWhereItStandsWholeInsideTheWalls)
{
    Player& p = Load("bot/boards/seed16_day125_herald");
    if (HasFatalFailure()) return;
    p.careful_grip();
    p.measure_each_card();
    const double witch = p.cards_of("cWitch").at(0).id;
    bot::MakePileBeside(p, "cReagents", 15, witch);
    if (HasFatalFailure()) return;
    double bottom = -1;
    for (const Card& c : p.cards_of("cReagents"))
        if (c.state == "placed") bottom = c.id;
    ASSERT_GE(bottom, 0);
    const Card b = p.card(bottom);
    for (const Card& c : p.cards_of("cReagents")) ASSERT_EQ(c.top, b.top) << "the reagents lie in more than one pile\n" << Describe(p.cards());
    const double reach = bot::heals::ReachBelow(p, b);
    ASSERT_GT(reach, 14 * 41 * 0.9) << "the pile lies gathered up";
    // Near a point from which the pile would reach a card's height past the floor.
    const double floor = p.num("oMapMarkerBottomRight", "y");
    const double near_y = floor - reach;
    p.into_view(b.x, near_y);
    double x = 0, y = 0;
    ASSERT_TRUE(p.free_spot(b.x, near_y, &x, &y, reach));
    p.carry_to(bottom, x, y);
    p.s().step(120);
    const Card after = p.card(bottom);
    EXPECT_EQ(after.state, "placed");
    EXPECT_LT(std::hypot(after.x - x, after.y - y), 40) << "the pile did not stay where it was put\n" << Describe(p.cards());
    EXPECT_FALSE(p.var(bottom, "collidingWithWall").truthy()) << "the pile reaches the bottom wall";
    for (const Card& c : p.cards_of("cReagents")) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.top, after.top) << "a reagent lies apart from the pile";
        EXPECT_LT(p.var(c.id, "bbox_bottom").real(), floor) << "a reagent lies on the bottom wall";
    }
}

// Seed 16's board of day 125 cut to the chaos witch (9 of 10 hit points, a blow of five, two
// armour) and the herald (21 hit points), with seven fireballs laid loose beside her (the board
// held them so; they are made here to keep the board small). A fireball dropped on the herald
// by hand begins the fight; the bot burns it to its end with the fireballs that lie by (five
// more) and never strikes it: the blow that fells it costs the witch four in return, two heals'
// worth, and on seed 10's eve of the south it took her from nine to five.
TEST_F(BotRoad, TheHeraldIsBurntToItsEndWhereTheFireballsReach)
{
    Player& p = Load("bot/boards/seed16_day125_herald");
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cVoidHerald"), 1);
    const double herald = p.cards_of("cVoidHerald").at(0).id, witch = p.cards_of("cWitch").at(0).id;
    LayBeside(p, witch, "cFireball", 7);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cFireball"), 7);
    const double hp = p.var(witch, "currentHP").real(), armor = p.var(witch, "armor").real();
    ASSERT_EQ(p.var(herald, "currentHP").real(), 21);
    ASSERT_GT(p.var(witch, "attackBonus").real(), 0) << "the board no longer shows a blow that would fell the herald early";
    ASSERT_FALSE(bot::road::SouthReady(p));
    p.drop_onto(p.cards_of("cFireball").at(0).id, herald);
    p.s().step(10);
    ASSERT_TRUE(bot::road::HeraldFightBegun(p));
    // Played a little at a time, and looked at once the herald is gone: its fall opens the south
    // that night, whose enemies strike.
    const int day = p.global("currentDay").to_int();
    for (int i = 0; i < 20 && p.exists(herald) && p.global("currentDay").to_int() == day; ++i) PlayBriefly(p, 500);
    EXPECT_EQ(p.global("currentDay").to_int(), day) << "the day ended before the fight";
    EXPECT_FALSE(p.exists(herald)) << "the herald stands at " << p.var(herald, "currentHP").real() << "\n" << Describe(p.cards());
    EXPECT_EQ(p.count_of("cFireball"), 1) << "six fireballs burn the herald's 21 hit points";
    EXPECT_EQ(p.var(witch, "currentHP").real(), hp) << "the herald's blow back cost the witch";
    EXPECT_EQ(p.var(witch, "armor").real(), armor) << "the herald's blow back cost the witch";
}

// The same cut board, with the south's stock laid beside the witch a step at a time by the test
// (the game's own create_card) and her hit points set at each step: the herald waits until six
// heals and two dozen fireballs beyond the herald's six lie by and the witch is whole or a hit
// point short (the six heals cover that; healed then, she spent one of them and the herald's
// nightly blow took the point again before the next reagent came: seed 17's witch stood at eight
// and nine hit points for nine days so); a witch a hit point short is healed once the store would
// stay whole after the heal; and meanwhile a sword, or a fireball past the south's dozen, takes
// no reagent the heals still want.
TEST_F(BotRoad, TheHeraldWaitsForTheWitchWholeAndTheSouthsStock)
{
    Player& p = Load("bot/boards/seed16_day125_herald");
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    const double most = p.var(witch, "hp").real();
    ASSERT_EQ(p.var(witch, "currentHP").real(), most - 1);
    LayBeside(p, witch, "cFireball", 7);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cFireball"), 7);
    // (Each key's cards made as one pile: laid apart, the store's sixty cards found no free spot
    // in the window.)
    const auto make = [&](const std::string& key, int n) { bot::MakePileBeside(p, key, n, witch); };
    const std::vector<std::string> sword = {"cBlacksmith", "cUmbralMana", "cReagents"};
    const std::vector<std::string> fireball = {"cFireballBlueprint", "cMana", "cMana", "cReagents", "cSpellPage"};
    struct Step {
        const char* what;
        int reagents, silversage, fireballs;  // laid beside the witch at this step
        double short_of_whole;                // the witch's hit points below her most
        bool ready, top_up, sword_spared, fireball_spared;
    };
    const Step steps[] = {
        {"the board as cut", 0, 0, 0, 1, false, false, false, true},
        {"six heals and 29 fireballs, the witch two hit points short", 6, 12, 22, 2, false, false, false, false},
        {"a fireball short of the south's and the king's, the witch a hit point short", 0, 0, 0, 1, false, false, false, false},
        {"the thirtieth fireball", 0, 0, 1, 1, true, false, false, false},
        {"a seventh heal", 1, 2, 0, 1, true, true, true, true},
        {"the witch whole", 0, 0, 0, 0, true, false, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        make("cReagents", s.reagents);
        make("cSilversage", s.silversage);
        make("cFireball", s.fireballs);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.s().set_var(witch, "currentHP", knl::Value(most - s.short_of_whole)).ok);
        p.s().step(2);
        EXPECT_EQ(bot::road::SouthReady(p), s.ready) << Describe(p.cards());
        EXPECT_EQ(bot::road::TopUpForTheSouth(p), s.top_up);
        EXPECT_EQ(bot::road::Spares(p, "cSword", sword), s.sword_spared);
        EXPECT_EQ(bot::road::Spares(p, "cFireball", fireball), s.fireball_spared);
    }
    // Once the herald's fight has begun, until its fall opens the south, a fireball or a sword
    // still leaves the heals their reagents: the store down to its six (a reagent taken off the
    // board by the test), the fight begun with a fireball dropped on the herald by hand, neither
    // takes one.
    if (HasFailure()) return;
    ASSERT_EQ(p.count_of("cReagents"), 7);
    p.call("instance_destroy", {knl::Value(p.cards_of("cReagents").at(0).id)});
    p.s().step(5);
    ASSERT_EQ(p.count_of("cReagents"), 6);
    const double herald = p.cards_of("cVoidHerald").at(0).id;
    double ball = -1;
    for (const Card& c : p.cards_of("cFireball"))
        if (c.state == "placed" && c.top == c.id) ball = c.id;
    ASSERT_GE(ball, 0);
    p.drop_onto(ball, herald);
    p.s().step(10);
    ASSERT_TRUE(bot::road::HeraldFightBegun(p));
    EXPECT_FALSE(bot::road::Spares(p, "cFireball", fireball)) << "a fireball of the herald's fight took a heal's reagent";
    EXPECT_FALSE(bot::road::Spares(p, "cSword", sword)) << "a sword of the herald's fight took a heal's reagent";
}

// The same cut board while the herald waits (seven fireballs: its own six and one), with more
// fireballs and reagents laid beside the witch: a sword leaves the reagents of the heals and of
// the fireballs the south still waits for (two dozen past the herald's own), where a fireball
// takes them. Seed 4's chaos witch from her day-100 save had sixteen reagents forged into swords
// on days 102 to 104 while the herald stood eight fireballs short with the mana and spell pages
// for them in store, and the herald still waited on day 106.
TEST_F(BotRoad, WhileTheHeraldWaitsASwordLeavesTheSouthsFireballsTheirReagents)
{
    const std::vector<std::string> sword = {"cBlacksmith", "cUmbralMana", "cReagents"};
    const std::vector<std::string> fireball = {"cFireballBlueprint", "cMana", "cMana", "cReagents", "cSpellPage"};
    struct Case {
        int more_fireballs, reagents;
        bool sword_spared, fireball_spared;
    };
    // Past the herald's own: one and the more laid; the heals' six and a reagent a fireball short.
    for (const Case& c : {Case{15, 14, false, true}, Case{15, 15, true, true}, Case{22, 7, false, true}, Case{23, 7, true, true}}) {
        SCOPED_TRACE(std::to_string(1 + c.more_fireballs) + " fireballs past the herald's, " + std::to_string(c.reagents) + " reagents");
        Player& p = Load("bot/boards/seed16_day125_herald");
        if (HasFatalFailure()) return;
        const double witch = p.cards_of("cWitch").at(0).id;
        bot::MakePileBeside(p, "cFireball", 7 + c.more_fireballs, witch);
        bot::MakePileBeside(p, "cReagents", c.reagents, witch);
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.count_of("cFireball"), 7 + c.more_fireballs);
        ASSERT_EQ(p.count_of("cReagents"), c.reagents);
        ASSERT_FALSE(bot::road::HeraldFightBegun(p));
        EXPECT_EQ(bot::road::Spares(p, "cSword", sword), c.sword_spared);
        EXPECT_EQ(bot::road::Spares(p, "cFireball", fireball), c.fireball_spared);
    }
}

// The same cut board while the herald waits (seven fireballs: its own six and one), with a
// voidling (twelve hit points, three fireballs) laid beside the witch and more fireballs in one
// case: the voidling, which strikes every night of the wait, is burnt with the fireballs past the
// herald's own once they fell it (seed 10's chef kept eighteen for the south from day 115 while
// two voidlings struck her each night), and those are left alone while they do not.
TEST_F(BotRoad, WhileTheHeraldWaitsTheOtherStrikersBurnWithTheFireballsPastItsOwn)
{
    struct Case {
        int more_fireballs;
        bool burnt;
    };
    for (const Case& c : {Case{0, false}, Case{3, true}}) {
        SCOPED_TRACE(std::to_string(1 + c.more_fireballs) + " fireballs past the herald's");
        Player& p = Load("bot/boards/seed16_day125_herald");
        if (HasFatalFailure()) return;
        const double herald = p.cards_of("cVoidHerald").at(0).id, witch = p.cards_of("cWitch").at(0).id;
        LayBeside(p, witch, "cFireball", 7 + c.more_fireballs);
        double voidling = -1;
        bot::MakeCardBeside(p, "cVoidling", witch, &voidling);
        if (HasFatalFailure()) return;
        ASSERT_FALSE(bot::road::SouthReady(p));
        const int day = p.global("currentDay").to_int();
        // (Played a little at a time until the voidling is gone: its three fireballs burn one
        // after another.)
        for (int i = 0; i < 8 && (!c.burnt || p.exists(voidling)); ++i) PlayBriefly(p, 500);
        ASSERT_EQ(p.global("currentDay").to_int(), day);
        EXPECT_FALSE(bot::road::HeraldFightBegun(p)) << "the herald stands at " << p.var(herald, "currentHP").real() << "\n" << Describe(p.cards());
        EXPECT_EQ(p.count_of("cFireball"), 7) << Describe(p.cards());
        if (c.burnt) {
            EXPECT_FALSE(p.exists(voidling)) << Describe(p.cards());
        } else {
            ASSERT_TRUE(p.exists(voidling));
            EXPECT_EQ(p.var(voidling, "currentHP").real(), 12) << Describe(p.cards());
        }
    }
}

// A familiar's blow at the waiting herald begins its fight as a fireball does, and a fight begun
// burns it to its end with what lies by: seed 1's fated familiar struck it on day 147 with four
// fireballs at hand, and the south opened the next morning with none. Seed 10's board of day 27
// (the chef and her two familiars, made whole at five hit points, which the herald's
// counter-strike of four leaves at one) with a herald laid beside the witch: played on, it stands
// unstruck.
TEST_F(BotRoad, TheFamiliarsLeaveTheWaitingHeraldUnstruck)
{
    Player& p = Load("bot/boards/seed10_day27");
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    // (The board's familiars lie at one hit point: made whole here, as a night's rest leaves them.)
    int fighters = 0;
    for (const Card& c : p.cards()) {
        if (c.key.rfind("cFamiliar", 0) != 0) continue;
        ASSERT_TRUE(p.s().set_var(c.id, "currentHP", p.var(c.id, "hp")).ok);
        fighters += p.var(c.id, "hp").real() >= 5 && p.var(c.id, "attack").real() > 0;
    }
    ASSERT_GT(fighters, 0) << "no familiar outlives the herald's counter-strike\n" << Describe(p.cards());
    double herald = -1;
    bot::MakeCardBeside(p, "cVoidHerald", witch, &herald);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bot::road::Late(p));
    ASSERT_FALSE(bot::road::SouthReady(p));
    const int day = p.global("currentDay").to_int();
    PlayBriefly(p, 3000);
    ASSERT_EQ(p.global("currentDay").to_int(), day);
    ASSERT_TRUE(p.exists(herald));
    EXPECT_EQ(p.var(herald, "currentHP").real(), 21) << Describe(p.cards());
}

// Seed 16's cut board of day 125 (the chaos witch and the herald: from the herald on the clock
// runs at its normal speed) with a wonder's first stage made beside the witch and the five
// crystals of its next stage stacked on it by hand, and a fireball's blueprint and materials laid
// loose beside her. The stage takes 5,400 of the clock, at the normal speed longer than the witch
// is left on a work (4,000 frames): set aside then, she would undo it, and seed 14's chef lay on
// hers so twice a day from her day-130 save, making one fireball a day from the materials of ten.
// Played on, the bot raises the fireball and leaves the stage unworked.
TEST_F(BotRoad, FromTheHeraldOnTheWitchIsSentToNoWorkLongerThanHerStay)
{
    Player& p = Load("bot/boards/seed16_day125_herald");
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    double wonder = -1;
    bot::MakeCardBeside(p, "cGrandmasterAlchemist1", witch, &wonder);
    if (HasFatalFailure()) return;
    const auto on_the_wonder = [&](const std::string& key) {
        int n = 0;
        for (const Card& c : p.cards()) n += c.top == p.card(wonder).top && c.key == key;
        return n;
    };
    for (int i = 0; i < 5; ++i) {
        LayBeside(p, wonder, "cCrystal", 1);
        if (HasFatalFailure()) return;
        for (const Card& c : p.cards_of("cCrystal"))
            if (c.top != p.card(wonder).top) {
                ASSERT_TRUE(p.stack_onto(c.id, p.card(wonder).top)) << Describe(p.cards());
            }
        p.s().step(10);
    }
    ASSERT_EQ(on_the_wonder("cCrystal"), 5) << Describe(p.cards());
    LayBeside(p, witch, "cFireballBlueprint", 1);
    LayAFireballsMaterials(p, witch);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bot::road::Late(p));
    const int day = p.global("currentDay").to_int();
    // The stage's stack is whole before the fireball's is, so a witch sent to it lies on it for
    // her 4,000 frames first; left free, she raises the fireball (a few carries and 900 frames).
    PlayBriefly(p, 3000, [&] { return p.count_of("cFireball") > 0; });
    ASSERT_EQ(p.global("currentDay").to_int(), day) << "the day ended before the bot's play";
    EXPECT_EQ(p.global("daySpeed").real(), 1) << "the clock no longer runs at its normal speed from the herald on";
    EXPECT_EQ(p.count_of("cFireball"), 1) << "no fireball raised in 3,000 frames\n" << Describe(p.cards());
    EXPECT_EQ(on_the_wonder("cWitch"), 0) << "the witch lies on the wonder's stage";
    EXPECT_EQ(on_the_wonder("cCrystal"), 5);
    EXPECT_EQ(p.var(wonder, "timer").real(), -1) << "the wonder's stage is being worked";
}

// A fireball let go on the fireball's blueprint stays there: the game takes it as one of the
// witch's cards and no recipe of the blueprint's as its material. Seed 4's chaos witch had one
// lie on the two mana of her blueprint from before day 110 to day 168, every other fireball's
// making stopped, while the herald waited for eight more and her mana, pages and reagents for
// them lay in store. Laid so with the pointer on seed 16's herald board, the fireball comes off
// and the next fireball is made from the materials beside the witch.
TEST_F(BotRoad, AFireballLetGoOnItsBlueprintComesOffAndTheNextIsMade)
{
    Player& p = Load("bot/boards/seed16_day125_herald");
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    double blueprint = -1;
    bot::MakeCardBeside(p, "cFireballBlueprint", witch, &blueprint);
    if (HasFatalFailure()) return;
    std::vector<double> laid;
    LayOnto(p, {"cMana", "cMana", "cFireball"}, witch, blueprint, &laid);
    if (HasFatalFailure()) return;
    const double fireball = laid[2];
    LayAFireballsMaterials(p, witch, {"cMana", "cMana"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bot::road::Late(p));
    EXPECT_TRUE(FireballsMade(p, 3000, 2));
    EXPECT_NE(p.card(fireball).top, p.card(blueprint).top) << "the fireball still lies on its blueprint\n" << Describe(p.cards());
}

// A request lying under cards it does not ask for is trimmed as a blueprint is: the council's and
// the empire's quests are answered by what is let go on them, and no recipe takes the rest. On
// seed 13's celestial board of days 130 to 156 the empire's first quest lay under a mana, a
// reagents, fifteen silversage and three spell pages, and the fireballs of the king's fight waited
// for pages while the last hive stood. Seed 16's herald board with the fireball's blueprint, two
// mana and a reagents laid beside the witch, and the empire's first quest with the board's one
// spell page and a silversage let go on it with the pointer: the page comes off the quest and the
// fireball is made from it.
TEST_F(BotRoad, WhatAQuestDoesNotAskForComesOffIt)
{
    Player& p = Load("bot/boards/seed16_day125_herald");
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.count_of("cSpellPage"), 0);
    double blueprint = -1, quest = -1;
    bot::MakeCardBeside(p, "cFireballBlueprint", witch, &blueprint);
    if (HasFatalFailure()) return;
    bot::MakeCardBeside(p, "cAncientQuest0", witch, &quest);
    if (HasFatalFailure()) return;
    std::vector<double> laid;
    LayOnto(p, {"cSpellPage", "cSilversage"}, witch, quest, &laid);
    if (HasFatalFailure()) return;
    LayAFireballsMaterials(p, witch, {"cSpellPage"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bot::road::Late(p));
    EXPECT_TRUE(FireballsMade(p, 3000, 1));
    ASSERT_TRUE(p.exists(quest)) << "the quest was answered";
    EXPECT_EQ(p.card(quest).top, quest) << "cards still lie on the quest\n" << Describe(p.cards());
}

// A blueprint let go on a familiar lies on a stack no one works: the familiar at the bottom works
// nothing. Seed 8's chaos witch had her fireball's blueprint lie on the familiar envoy under
// four stardrops from day 110 to day 130, her fireballs stopped at four with the herald waiting.
// Laid so with the pointer on seed 16's herald board (the blueprint on an envoy made beside the
// witch, a pile of stardrops on the blueprint), the blueprint comes off the envoy and the next
// fireball is made from the materials beside her.
TEST_F(BotRoad, ABlueprintOnAFamiliarIsLiftedOffItAndWorked)
{
    Player& p = Load("bot/boards/seed16_day125_herald");
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    double envoy = -1, blueprint = -1;
    bot::MakeCardBeside(p, "cFamiliarEnvoy", witch, &envoy);
    if (HasFatalFailure()) return;
    bot::MakeCardBeside(p, "cFireballBlueprint", witch, &blueprint);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(blueprint, envoy));
    p.s().step(30);
    ASSERT_EQ(p.card(blueprint).top, p.card(envoy).top) << "the blueprint did not come down on the envoy\n" << Describe(p.cards());
    std::vector<double> stardrops;
    LayOnto(p, std::vector<std::string>(12, "cStardrop"), witch, envoy, &stardrops);
    if (HasFatalFailure()) return;
    LayAFireballsMaterials(p, witch);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(FireballsMade(p, 4000, 1));
    EXPECT_NE(p.card(blueprint).top, p.card(envoy).top) << "the blueprint still lies on the envoy\n" << Describe(p.cards());
}

// Seed 18's board of day 100 (the chef), cut to the witch, the forest village, whose six slots
// hold a capri pen, a herbalist, a terrain recycler, a crystal quarry, the mana extractor and one
// alchemist, the gem forge lying loose beside it, the bottle village with its four Second
// Waypoints (the horns of both Third Waypoints spent) and three gem shards. The Third Waypoint's
// blueprint is learned and no heart lies on the board. On the bot's road before, no slot was
// taken from any of the six, and the forge lay out of one for weeks beside two dozen shards.
// Played on for the morning, the pen gives the forge its slot and is laid aside, not sold, and
// the forge turns the shards into a heart.
TEST_F(BotRoad, TheGemForgeTakesTheCapriPensSlotOnceTheSecondWaypointsStand)
{
    Player& p = Load("bot/boards/seed18_day100_forge");
    if (HasFatalFailure()) return;
    const auto slotted = [&](double id) { return p.var(id, "buildingSlotID").real() != -1; };
    ASSERT_EQ(p.cards_of("cGemForge").size(), 1u);
    ASSERT_EQ(p.cards_of("cCapriPen").size(), 1u);
    const double forge = p.cards_of("cGemForge")[0].id, pen = p.cards_of("cCapriPen")[0].id;
    ASSERT_FALSE(slotted(forge));
    ASSERT_TRUE(slotted(pen));
    ASSERT_EQ(p.count_of("cSecondWaypoint"), 4);
    ASSERT_EQ(p.count_of("cGemShard"), 3);
    ASSERT_EQ(p.count_of("cGemHeart"), 0);
    const double village = p.cards_of("cForestVillage").at(0).id;
    ASSERT_EQ(p.var(village, "villageSlots").real(), p.var(village, "villageSlotsMax").real()) << "no upgrade adds a slot";
    const int thirds = p.count_of("cThirdWaypoint");
    PlayBriefly(p, 4000);
    ASSERT_TRUE(p.exists(forge));
    EXPECT_TRUE(slotted(forge)) << Describe(p.cards());
    ASSERT_TRUE(p.exists(pen)) << "the pen is laid aside, not sold";
    EXPECT_FALSE(slotted(pen));
    // The heart lies in store, or has gone with two Second Waypoints into a Third Waypoint, whose
    // materials are laid on its blueprint as soon as the heart is made.
    EXPECT_EQ(p.count_of("cGemHeart") + p.count_of("cThirdWaypoint") - thirds, 1) << Describe(p.cards());
    EXPECT_EQ(p.count_of("cGemShard"), 0);
    for (const char* k : {"cHerbalist", "cTerrainRecycler", "cAlchemist"})
        for (const Card& c : p.cards_of(k)) EXPECT_TRUE(slotted(c.id)) << k << " keeps its slot";
}

// The same board with the loose gem forge let go by the pointer over the forest village's own
// card, straight or onto a potion lying there: it lies on the village's stack, out of any slot,
// where nothing is made (no recipe takes a village with a building on it). On seed 19's board of
// day 110 the forge lay so on two potions and a stardrop on a barrens village, with six gem shards
// at hand, and no heart was made for the Third Waypoints while their blueprint and four Second
// Waypoints waited. Played on for the morning, the forge is put apart, slotted and forges the
// heart.
TEST_F(BotRoad, AGemForgeLetGoOnAVillagesStackIsPutApartAndSlotted)
{
    for (const bool on_a_potion : {false, true}) {
        SCOPED_TRACE(on_a_potion ? "on a potion on the village" : "on the village");
        Player& p = Load("bot/boards/seed18_day100_forge");
        if (HasFatalFailure()) return;
        const auto slotted = [&](double id) { return p.var(id, "buildingSlotID").real() != -1; };
        const double forge = p.cards_of("cGemForge").at(0).id, village = p.cards_of("cForestVillage").at(0).id;
        ASSERT_FALSE(slotted(forge));
        double onto = village;
        if (on_a_potion) {
            ASSERT_EQ(p.count_of("cPotion"), 0);
            bot::MakeCardBeside(p, "cPotion", village, &onto);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(p.drop_onto(onto, village)) << Describe(p.cards());
        }
        p.into_view(p.card(village).x, p.card(village).y);
        ASSERT_TRUE(p.drop_onto(forge, onto)) << Describe(p.cards());
        p.s().step(30);
        ASSERT_EQ(p.card(forge).state, "stacked");
        ASSERT_EQ(bot::road::BottomOf(p, forge), village) << Describe(p.cards());
        const int thirds = p.count_of("cThirdWaypoint");
        PlayBriefly(p, 4000);
        ASSERT_TRUE(p.exists(forge));
        EXPECT_TRUE(slotted(forge)) << Describe(p.cards());
        EXPECT_NE(bot::road::BottomOf(p, forge), village);
        EXPECT_EQ(p.count_of("cGemHeart") + p.count_of("cThirdWaypoint") - thirds, 1) << Describe(p.cards());
    }
}

// The same board once the forge has its slot, with two gem hearts let go on its stack (seed 8's
// chaos board from its day-80 save held two so on its slotted forge from day 80 to day 100: the
// forge forged no more under them, twenty-four shards piling up, and the armory's blueprint, in
// the book from day 85, waited for a heart lying loose). A heart is the forge's own making, which
// the slotted building's stack kept as it keeps the herbalist's silversage for its harvest; a
// heart comes off, and goes where the road takes it.
TEST_F(BotRoad, GemHeartsLetGoOnTheSlottedForgeComeOffIt)
{
    Player& p = Load("bot/boards/seed18_day100_forge");
    if (HasFatalFailure()) return;
    const double forge = p.cards_of("cGemForge").at(0).id;
    PlayBriefly(p, 4000, [&] { return p.var(forge, "buildingSlotID").real() != -1 && p.card(forge).top == forge; });
    ASSERT_NE(p.var(forge, "buildingSlotID").real(), -1) << Describe(p.cards());
    ASSERT_EQ(p.card(forge).top, forge);
    const int hearts = p.count_of("cGemHeart");
    bot::MakePileBeside(p, "cGemHeart", 2, forge);
    if (HasFatalFailure()) return;
    // The new pile (that of the newest heart) carried by its bottom card onto the forge.
    double newest = -1, pile = -1;
    for (const Card& c : p.cards_of("cGemHeart")) newest = std::max(newest, c.id);
    for (const Card& c : p.cards_of("cGemHeart"))
        if (c.state == "placed" && c.top == p.card(newest).top) pile = c.id;
    ASSERT_GE(pile, 0) << Describe(p.cards());
    ASSERT_NE(p.card(pile).top, p.card(forge).top);
    p.drop_onto(pile, p.card(forge).top);
    p.s().step(20);
    int on = 0;
    for (const Card& c : p.cards_of("cGemHeart")) on += c.top == p.card(forge).top;
    ASSERT_EQ(on, 2) << "both hearts lie on the forge's stack; " << Describe(p.cards());
    ASSERT_EQ(p.count_of("cGemHeart"), hearts + 2);
    PlayBriefly(p, 1500, [&] { return p.card(forge).top == forge; });
    for (const Card& c : p.cards()) EXPECT_FALSE(c.key == "cGemHeart" && c.top == p.card(forge).top) << Describe(p.cards());
}

// The same board with a capri let go on the pen, which works it into a horn for most of a day:
// none of the six gives its slot to the forge then. On the bot's road before, seed 13's forge
// lay so beside sixteen shards from day 100 to the end of the run, and the road stopped at its
// four Second Waypoints. The crystal quarry gives the forge its slot and is laid aside, not sold;
// once the forge has turned the shards into a heart, the quarry takes its slot back.
TEST_F(BotRoad, TheGemForgeTakesTheCrystalQuarrysSlotWhileThePenWorksACapriAndGivesItBack)
{
    Player& p = Load("bot/boards/seed18_day100_forge");
    if (HasFatalFailure()) return;
    const auto slotted = [&](double id) { return p.var(id, "buildingSlotID").real() != -1; };
    ASSERT_EQ(p.cards_of("cCrystalQuarry").size(), 1u);
    const double forge = p.cards_of("cGemForge").at(0).id, pen = p.cards_of("cCapriPen").at(0).id;
    const double quarry = p.cards_of("cCrystalQuarry")[0].id;
    ASSERT_TRUE(slotted(quarry));
    ASSERT_FALSE(slotted(forge));
    ASSERT_EQ(p.count_of("cCapri"), 0);
    double capri = -1;
    bot::MakeCardBeside(p, "cCapri", pen, &capri);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(capri, pen));
    p.s().step(30);
    ASSERT_EQ(p.card(pen).top, capri) << Describe(p.cards());
    bool forge_seated = false, quarry_aside = false;
    bot::Options o;
    o.seed = 105;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    // Played in short stretches, so that the forge's turn in the slot is seen between them.
    for (int i = 0; i < 20 && p.count_of("cGemHeart") == 0; ++i) {
        bot::PlayOn(p, o, 250);
        forge_seated = forge_seated || slotted(forge);
        quarry_aside = quarry_aside || (p.exists(quarry) && !slotted(quarry));
    }
    EXPECT_TRUE(forge_seated) << Describe(p.cards());
    EXPECT_TRUE(quarry_aside);
    EXPECT_EQ(p.count_of("cGemHeart"), 1) << Describe(p.cards());
    EXPECT_EQ(p.card(pen).top, capri) << "the pen keeps its capri";
    EXPECT_TRUE(slotted(pen));
    PlayBriefly(p, 1500);
    ASSERT_TRUE(p.exists(quarry)) << "the quarry is laid aside, not sold";
    EXPECT_TRUE(slotted(quarry)) << "the quarry takes its slot back; " << Describe(p.cards());
    EXPECT_FALSE(slotted(forge));
    for (const char* k : {"cHerbalist", "cTerrainRecycler", "cAlchemist", "cManaExtractor"})
        for (const Card& c : p.cards_of(k)) EXPECT_TRUE(slotted(c.id)) << k << " keeps its slot";
}

// The same board with the witch made whole and two blueprints laid beside her by the test, each
// with every material of its recipe on it: the heal's first (two silversage and a reagents), then
// the trade hub's (a moondrop, a gem heart and a stardrop). The game refuses a heal to a witch at
// her full hit points, and sent to one she lay on it for four thousand frames; the road's
// blueprint is raised before any other ready one, whatever their order on the board. The hub
// stands within the morning and the heal's materials are left where they lay.
TEST_F(BotRoad, TheWholeWitchRaisesTheHubBeforeALaterHeal)
{
    Player& p = Load("bot/boards/seed18_day100_forge");
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_TRUE(p.s().set_var(witch, "currentHP", p.var(witch, "hp")).ok) << "the witch made whole";
    for (const char* k : {"cTradeHub", "cTradeHubBlueprint", "cHealBlueprint", "cGemHeart"}) ASSERT_EQ(p.count_of(k), 0) << k;
    // Each card made beside the witch and let go on the blueprint, the last made one on top.
    const auto make = [&](const std::string& key) {
        std::set<double> before;
        for (const Card& c : p.cards_of(key)) before.insert(c.id);
        const Card w = p.card(witch);
        double x = 0, y = 0;
        p.into_view(w.x, w.y);
        if (!p.free_spot(w.x, w.y, &x, &y)) return -1.0;
        p.call("create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(false)});
        p.s().step(30);
        for (const Card& c : p.cards_of(key))
            if (!before.count(c.id)) return c.id;
        return -1.0;
    };
    const auto laid = [&](const std::vector<std::string>& recipe) {
        const double bp = make(recipe[0]);
        if (bp < 0) return -1.0;
        for (size_t i = 1; i < recipe.size(); ++i) {
            const double m = make(recipe[i]);
            if (m < 0 || !p.drop_onto(m, bp)) return -1.0;
            p.s().step(20);
        }
        return bp;
    };
    const double heal = laid({"cHealBlueprint", "cSilversage", "cSilversage", "cReagents"});
    ASSERT_GE(heal, 0) << Describe(p.cards());
    const double hub = laid({"cTradeHubBlueprint", "cMoondrop", "cGemHeart", "cStardrop"});
    ASSERT_GE(hub, 0) << Describe(p.cards());
    int on_heal = 0;
    for (const Card& c : p.cards()) on_heal += c.top == p.card(heal).top && c.id != heal;
    ASSERT_EQ(on_heal, 3) << Describe(p.cards());
    PlayBriefly(p, 3000);
    EXPECT_EQ(p.count_of("cTradeHub"), 1) << Describe(p.cards());
    ASSERT_TRUE(p.exists(heal));
    std::multiset<std::string> still;
    for (const Card& c : p.cards())
        if (c.top == p.card(heal).top && c.id != heal) still.insert(c.key);
    EXPECT_EQ(still, (std::multiset<std::string>{"cReagents", "cSilversage", "cSilversage"})) << Describe(p.cards());
}

// The same board with the witch made whole and, made beside her by the test, the trade hub's
// blueprint with its moondrop, gem heart and stardrop lying loose, and a crystal deposit, which the
// witch works too. The road's materials are laid on its blueprint before her other work, so that
// she raises the hub first: last in the bot's order, seed 9's hub waited from day 100 (its
// blueprint and materials loose) to day 103, the witch working a crystal deposit and the day's
// gathering of piles coming first. Played in short stretches, the hub stands before the deposit
// has been worked.
TEST_F(BotRoad, TheRoadsMaterialsGoOnItsBlueprintBeforeTheWitchWorksADeposit)
{
    Player& p = Load("bot/boards/seed18_day100_forge");
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_TRUE(p.s().set_var(witch, "currentHP", p.var(witch, "hp")).ok) << "the witch made whole";
    for (const char* k : {"cTradeHub", "cTradeHubBlueprint", "cGemHeart", "cMoondrop", "cCrystalDeposit"}) ASSERT_EQ(p.count_of(k), 0) << k;
    for (const char* k : {"cTradeHubBlueprint", "cMoondrop", "cGemHeart", "cStardrop"}) {
        bot::MakePileBeside(p, k, 1, witch);
        if (HasFatalFailure()) return;
    }
    double deposit = -1;
    bot::MakeCardBeside(p, "cCrystalDeposit", witch, &deposit);
    if (HasFatalFailure()) return;
    const double uses = p.var(deposit, "useCount").real();
    const auto worked = [&] { return !p.exists(deposit) || p.var(deposit, "useCount").real() < uses; };
    bot::Options o;
    o.seed = 105;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    // A stretch ends after the move under way when it ends, the witch's work with it.
    for (int i = 0; i < 40 && p.count_of("cTradeHub") == 0 && !worked(); ++i) bot::PlayOn(p, o, 100);
    EXPECT_EQ(p.count_of("cTradeHub"), 1) << Describe(p.cards());
    EXPECT_FALSE(worked()) << "the witch worked the deposit before the hub was raised\n" << Describe(p.cards());
}

// The stardrops of the pile whose top card is `top`.
int pile_of(Player& p, double top)
{
    int n = 0;
    for (const Card& c : p.cards()) n += c.top == top && c.key == "cStardrop";
    return n;
}

// The same board with a plains laid on the witch, a run of twelve stardrops on the plains and a
// loose pile of four stardrops apart, all carried there with the pointer. The run goes onto the
// loose pile, which has room for it, before the plains comes off her: carried off with the run on
// it, the plains asks for a free spot the run's length, which a crowded board lacks. Seed 3's
// phoenix witch lay under a barrens and the 22 stardrops on it from a day between 70 and 80 to
// day 94, every try to take it off failing.
TEST_F(BotRoad, ALandOnTheWitchIsLightenedOfTheStardropsOnItFirst)
{
    Player& p = Load("bot/boards/seed18_day100_forge");
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_TRUE(p.s().set_var(witch, "currentHP", p.var(witch, "hp")).ok) << "the witch made whole";
    ASSERT_EQ(p.count_of("cPlains"), 0);
    // Each pile made on a free spot (the stardrops made there join the pile), the loose one beside
    // the card lying farthest from her; then the plains carried onto her and the run onto it.
    const auto bottom_of_new_pile = [&](const std::set<double>& before) {
        for (const Card& c : p.cards_of("cStardrop"))
            if (!before.count(c.id) && c.state == "placed") return c.id;
        return -1.0;
    };
    std::set<double> before;
    for (const Card& c : p.cards_of("cStardrop")) before.insert(c.id);
    bot::MakePileBeside(p, "cStardrop", 12, witch);
    if (HasFatalFailure()) return;
    const double pile = bottom_of_new_pile(before);
    ASSERT_GE(pile, 0) << Describe(p.cards());
    ASSERT_EQ(pile_of(p, p.card(pile).top), 12) << Describe(p.cards());
    double far = witch, far_d = 0;
    for (const Card& c : p.cards()) {
        const double d = std::hypot(c.x - p.card(witch).x, c.y - p.card(witch).y);
        if (c.top == c.id && c.state == "placed" && d > far_d) far = c.id, far_d = d;
    }
    for (const Card& c : p.cards_of("cStardrop")) before.insert(c.id);
    bot::MakePileBeside(p, "cStardrop", 4, far);
    if (HasFatalFailure()) return;
    const double loose = bottom_of_new_pile(before);
    ASSERT_GE(loose, 0) << Describe(p.cards());
    ASSERT_EQ(pile_of(p, p.card(loose).top), 4) << "the four made apart joined another pile\n" << Describe(p.cards());
    double land = -1;
    bot::MakeCardBeside(p, "cPlains", witch, &land);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(land, witch)) << Describe(p.cards());
    // (The pointer takes the pile by the part of it that shows, its bottom card's under the rest.)
    p.drop_onto(pile, land);
    double run = -1;
    for (const Card& c : p.cards_of("cStardrop"))
        if (p.var(c.id, "cardBelow").real() == land) run = c.id;
    ASSERT_GE(run, 0) << Describe(p.cards());
    ASSERT_GE(pile_of(p, p.card(witch).top), 10) << Describe(p.cards());
    bot::Options o;
    o.seed = 105;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    const auto freed = [&] { return p.card(witch).top == witch; };
    for (int i = 0; i < 30 && !freed(); ++i) bot::PlayOn(p, o, 100);
    ASSERT_TRUE(freed()) << Describe(p.cards());
    if (p.exists(land)) {
        EXPECT_EQ(pile_of(p, p.card(land).top), 0) << "the plains came off with the stardrops on it\n" << Describe(p.cards());
    }
    // The run lies in a pile of stardrops alone.
    ASSERT_TRUE(p.exists(run));
    for (const Card& c : p.cards())
        if (c.top == p.card(run).top) {
            EXPECT_EQ(c.key, "cStardrop") << Describe(p.cards());
        }
}

// The same board (the Third Waypoint's blueprint learned, no heart on it) with a gem deposit laid
// beside the whole witch and other work of hers: a crystal deposit, or the storage chest's
// blueprint with its three crystals (a raising that is not the road's). She works the gem deposit
// first, its shards the gem hearts of the road's waypoints, forges and hub. Seed 3's phoenix witch
// of day 90 held 125 crystals, one shard and no heart, her four crystal deposits taken before the
// one gem deposit, and freed from under a pile she raised a wonder and the phoenix's treat first.
TEST_F(BotRoad, TheWitchWorksTheGemDepositFirstWhileTheRoadIsShortOfHearts)
{
    for (const char* other : {"cCrystalDeposit", "cStorageChestBlueprint"}) {
        SCOPED_TRACE(other);
        Player& p = Load("bot/boards/seed18_day100_forge");
        if (HasFatalFailure()) return;
        ASSERT_GT(bot::midroad::HeartsShort(p), 0);
        const double witch = p.cards_of("cWitch").at(0).id;
        ASSERT_TRUE(p.s().set_var(witch, "currentHP", p.var(witch, "hp")).ok) << "the witch made whole";
        for (const char* k : {"cGemDeposit", other}) ASSERT_EQ(p.count_of(k), 0) << k;
        double work = -1, gem = -1;
        bot::MakeCardBeside(p, other, witch, &work);
        if (HasFatalFailure()) return;
        const int chests = p.count_of("cStorageChest");
        if (std::string(other) == "cStorageChestBlueprint") {
            bot::MakePileBeside(p, "cCrystal", 3, witch);
            if (HasFatalFailure()) return;
        }
        bot::MakeCardBeside(p, "cGemDeposit", witch, &gem);
        if (HasFatalFailure()) return;
        const double gem_uses = p.var(gem, "useCount").real(), work_uses = p.var(work, "useCount").real();
        const auto mined = [&] { return !p.exists(gem) || p.var(gem, "useCount").real() < gem_uses; };
        const auto other_done = [&] {
            if (std::string(other) == "cStorageChestBlueprint") return p.count_of("cStorageChest") > chests;
            return !p.exists(work) || p.var(work, "useCount").real() < work_uses;
        };
        bot::Options o;
        o.seed = 105;
        o.last_day = p.global("currentDay").to_int() + 1;
        o.round_trip_every = 0;
        // A stretch ends after the move under way when it ends, the witch's work with it.
        for (int i = 0; i < 40 && !mined() && !other_done(); ++i) bot::PlayOn(p, o, 100);
        EXPECT_TRUE(mined()) << Describe(p.cards());
        EXPECT_FALSE(other_done()) << "the witch's other work came first\n" << Describe(p.cards());
    }
}

// Seed 18's board of day 100 (the chef) with the south opened by the test, so that the road lays
// in the fireballs' mana (two each, a dozen at the least), a meadow village made beside the witch
// (its free slots), two mana and loose crystals made beside her: the board's one mana extractor works in
// the forest village. With forty crystals lying idle a second extractor is raised from two of
// them and seated in a free slot; with a score, what one extractor works through in a day, none
// is. On the sweep's late boards of seeds 3, 16 and 19 one extractor stood beside 45 to 70 idle
// crystals, and seed 16's chests paid for 42 mana in three days.
TEST_F(BotRoad, IdleCrystalsRaiseASecondManaExtractorLate)
{
    struct Case {
        int crystals;
        bool second;
    };
    for (const Case c : {Case{40, true}, Case{20, false}}) {
        SCOPED_TRACE(c.crystals);
        Player& p = Load("bot/boards/seed18_day100_forge");
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.count_of("cManaExtractor"), 1);
        ASSERT_NE(p.var(p.cards_of("cManaExtractor")[0].id, "buildingSlotID").real(), -1);
        ASSERT_EQ(p.count_of("cMana"), 0);
        ASSERT_TRUE(p.s().set_global("southExpansionsPerformed", knl::Value(1.0)).ok);
        ASSERT_TRUE(bot::road::Late(p));
        const double witch = p.cards_of("cWitch").at(0).id;
        // (Made as a find is, leaping out beside her.)
        p.call("create_card", {knl::Value("cMeadowVillage"), knl::Value(p.card(witch).x), knl::Value(p.card(witch).y), knl::Value(true)});
        p.s().step(60);
        ASSERT_EQ(p.count_of("cMeadowVillage"), 1);
        // Two mana in store, short of the dozen the fireballs ask for.
        bot::MakePileBeside(p, "cMana", 2, witch);
        if (HasFatalFailure()) return;
        for (int made = 0; made < c.crystals; made += 20) {
            bot::MakePileBeside(p, "cCrystal", 20, witch, 10);
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(bot::road::Wanted(p, "cManaExtractor"), c.second ? 2 : 0);
        const auto seated = [&] {
            int n = 0;
            for (const Card& e : p.cards_of("cManaExtractor")) n += p.var(e.id, "buildingSlotID").real() != -1;
            return n;
        };
        PlayBriefly(p, 6000, [&] { return seated() >= 2; });
        EXPECT_EQ(p.count_of("cManaExtractor"), c.second ? 2 : 1) << Describe(p.cards());
        EXPECT_EQ(seated(), p.count_of("cManaExtractor")) << "every extractor works in a slot\n" << Describe(p.cards());
    }
}

// The same board: the chef's golden quest offers a fated familiar, a sword and a moondrop. While
// the Ancient Waypoint waits with no sword on the board the sword (one of its materials) goes
// before the familiar; once one lies on the board the familiar, offered first, is taken again,
// and the blacksmith's blueprint (its forge makes nothing else the road wants) falls below the
// armory's in the spell choice.
TEST_F(BotRoad, TheChefsGoldenQuestGivesTheAncientWaypointsSwordFirst)
{
    Player& p = Load("bot/boards/seed18_day100_forge");
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("currentWitch").text(), "chef");
    ASSERT_EQ(p.count_of("cAncientWaypoint"), 0);
    ASSERT_EQ(p.count_of("cSword"), 0);
    EXPECT_GT(bot::road::GoldenRank(p, "cSword", 0), bot::road::GoldenRank(p, "cFamiliarFated", 0));
    EXPECT_EQ(bot::midroad::SpellRank(p, "cBlacksmithBlueprint", 4), 4);
    double sword = -1;
    bot::MakeCardBeside(p, "cSword", p.cards_of("cWitch").at(0).id, &sword);
    if (HasFatalFailure()) return;
    EXPECT_EQ(bot::road::GoldenRank(p, "cSword", 0), bot::road::GoldenRank(p, "cFamiliarFated", 0));
    // (Both blueprints stand at the same depth of the road's table.)
    EXPECT_EQ(bot::midroad::SpellRank(p, "cArmoryBlueprint", 4), 4);
    EXPECT_LT(bot::midroad::SpellRank(p, "cBlacksmithBlueprint", 4), 0);
}

// The same board: the chef cannot take up a sword or a shield, so her forges make one of each for
// the Ancient Waypoint and no more (each takes an umbral mana and a heal's reagents).
TEST_F(BotRoad, TheChefsForgesMakeOneSwordAndOneShield)
{
    Player& p = Load("bot/boards/seed18_day100_forge");
    if (HasFatalFailure()) return;
    const double witch = p.cards_of("cWitch").at(0).id;
    for (const auto& [arm, forge] : {std::pair<const char*, const char*>{"cSword", "cBlacksmith"}, {"cShield", "cArmory"}}) {
        SCOPED_TRACE(arm);
        const std::vector<std::string> recipe = {forge, "cUmbralMana", "cReagents"};
        ASSERT_EQ(p.count_of(arm), 0);
        EXPECT_TRUE(bot::road::Spares(p, arm, recipe));
        double made = -1;
        bot::MakeCardBeside(p, arm, witch, &made);
        if (HasFatalFailure()) return;
        EXPECT_FALSE(bot::road::Spares(p, arm, recipe)) << "a second one is forged for nothing";
    }
}

// Whether a stardrop lies on top of a stack whose bottom is a land, a resource of another kind
// or a familiar, where no purchase is paid from it and no move gathers it; the first such
// stack's bottom, or -1.
double stardrops_astray(Player& p)
{
    const std::vector<Card> all = p.cards();
    for (const Card& bottom : all) {
        if (bottom.state != "placed" || bottom.top == bottom.id || bottom.key == "cStardrop") continue;
        const bool familiar = bottom.type == "Witch" && bottom.key.rfind("cFamiliar", 0) == 0;
        if (bottom.type != "Land" && bottom.type != "Resource" && !familiar) continue;
        if (p.var(bottom.id, "buildingSlotID").real() != -1) continue;
        if (p.card(bottom.top).key == "cStardrop") return bottom.id;
    }
    return -1;
}

// Seed 19's board of day 60 (the phoenix witch) holds a stardrop that came down on a void salts
// and an empty storage chest: a sale's stardrops jump onto the nearest pile holding one, and on
// the bot's road before, the stardrops piled up on salts, bogs and familiars (51 of a board's 79
// one day), where no purchase was paid from them and no chest took them. Played on for two days,
// the bot puts them away into the chest, and none lies so any more.
TEST_F(BotRoad, StardropsThatCameDownOnAnotherCardGoIntoTheStorageChest)
{
    Player& p = Load("bot/boards/seed19_day60");
    if (HasFatalFailure()) return;
    const double holder = stardrops_astray(p);
    ASSERT_GE(holder, 0) << Describe(p.cards());
    ASSERT_EQ(p.card(holder).key, "cVoidSalts");
    const std::vector<Card> chests = p.cards_of("cStorageChest");
    ASSERT_EQ(chests.size(), 1u);
    const double chest = chests[0].id;
    ASSERT_EQ(p.var(chest, "storageChestContainsCount").to_int(), 0);
    const int day = p.global("currentDay").to_int();
    bot::Options o;
    o.seed = 105;
    o.last_day = day + 2;
    o.round_trip_every = 0;
    // To the morning after the next, the sales' stardrops come down in between.
    bot::PlayOn(p, o, 9000);
    ASSERT_EQ(p.global("currentDay").to_int(), day + 2);
    EXPECT_EQ(p.var(chest, "storageChestContains").text(), "cStardrop");
    EXPECT_GT(p.var(chest, "storageChestContainsCount").to_int(), 0);
    const double left = stardrops_astray(p);
    EXPECT_LT(left, 0) << "stardrops on " << (left < 0 ? std::string() : p.card(left).key) << "\n" << Describe(p.cards());
}

// Seed 19's board of day 60 (the phoenix witch) with its one storage chest filled with sixty
// stardrops by the pointer and sixty more made loose beside the witch: the chest's blueprint lies
// free and three crystals with it, so a second chest is what the board's surplus asks for. Ranked
// last of the blueprints, it waited behind the phoenix's rounds (seed 19's own board of day 40
// held 72 loose stardrops beside its two chests for four days with the chest wanted); played on
// for two days, the second chest stands and holds some of the loose stardrops.
TEST_F(BotRoad, AStorageChestTheSurplusAsksForIsRaisedBeforeTheDaysOtherWork)
{
    Player& p = Load("bot/boards/seed19_day60");
    if (HasFatalFailure()) return;
    const std::vector<Card> chests = p.cards_of("cStorageChest");
    ASSERT_EQ(chests.size(), 1u);
    ASSERT_EQ(p.count_of("cStorageChestBlueprint"), 1);
    const double chest = chests[0].id;
    const std::vector<Card> witch = p.cards_of("cWitch");
    ASSERT_EQ(witch.size(), 1u);
    // Two piles of thirty made beside the chest, each let go on it with the pointer.
    for (int i = 0; i < 2; ++i) {
        const int before = p.count_of("cStardrop");
        bot::MakePileBeside(p, "cStardrop", 30, chest, 4);
        if (HasFatalFailure()) return;
        double pile = -1;
        for (const Card& c : p.cards_of("cStardrop"))
            if (c.state == "placed" && c.top != c.id && p.card(c.top).key == "cStardrop") {
                int n = 0;
                for (const Card& o : p.cards()) n += o.top == c.top;
                if (n == 30) pile = c.id;
            }
        ASSERT_GE(pile, 0) << Describe(p.cards());
        p.into_view(p.card(chest).x, p.card(chest).y);
        p.drop_onto(pile, chest);
        p.s().step(30);
        ASSERT_LT(p.count_of("cStardrop"), before + 30) << "the pile did not go into the chest";
    }
    // Full past the room of ten more that a chest is given stardrops with.
    ASSERT_GT(p.var(chest, "storageChestContainsCount").to_int(), 50);
    ASSERT_EQ(p.var(chest, "storageChestContainsCountMax").to_int(), 60);
    for (int i = 0; i < 2; ++i) {
        bot::MakePileBeside(p, "cStardrop", 30, witch[0].id, 4);
        if (HasFatalFailure()) return;
    }
    const int loose = p.count_of("cStardrop");
    ASSERT_GE(loose, 60);
    ASSERT_TRUE(bot::road::ChestDue(p)) << "the board holds the fault's set-up";
    const int day = p.global("currentDay").to_int();
    const bot::Result r = PlayTo(p, 105, day + 2, 12000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    ASSERT_EQ(p.count_of("cStorageChest"), 2) << Describe(p.cards());
    int stored = 0;
    for (const Card& c : p.cards_of("cStorageChest"))
        if (c.id != chest && p.var(c.id, "storageChestContains").text() == "cStardrop") stored += p.var(c.id, "storageChestContainsCount").to_int();
    EXPECT_GT(stored, 0) << "the new chest took no stardrop";
    EXPECT_LT(p.count_of("cStardrop"), loose) << Describe(p.cards());
}

// The Ancient Waypoint's board of a long run (day 86, its waypoint built but not slotted, the
// village full): played on by the bot for two days, the waypoint stands in the bottle village and
// calls the herald, the fated judge the night also brings is sent onto an enemy until it is gone
// (its trials freeze the village's buildings otherwise), the herbalist takes a slot from a
// building the road is done with, and the herald stands untouched while the south is not ready.
TEST_F(BotRoad, TheWaypointCallsTheHeraldTheJudgeIsSentAwayAndTheHeraldWaits)
{
    Player& p = Load("victory_run/chapter59");
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("currentDay").real(), 86);
    ASSERT_FALSE(p.global("ancientWaypointActivated").truthy());
    ASSERT_EQ(p.count_of("cFatedJudge"), 0);
    bot::Options o;
    o.seed = 105;
    o.last_day = 88;
    o.round_trip_every = 0;
    const bot::Result r = bot::PlayOn(p, o, 60000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_TRUE(p.global("ancientWaypointActivated").truthy());
    ASSERT_EQ(p.count_of("cVoidHerald"), 1) << Describe(p.cards());
    EXPECT_EQ(p.count_of("cFatedJudge"), 0) << "the judge is still on the board";
    EXPECT_EQ(p.global("fatedJudgeID").real(), -1);
    for (const Card& v : p.cards()) {
        if (v.type != "Village") continue;
        EXPECT_FALSE(p.var(v.id, "frozen").truthy()) << v.key << " #" << v.id << " is frozen";
    }
    bool herbalist = false;
    for (const Card& c : p.cards_of("cHerbalist")) herbalist = herbalist || p.var(c.id, "buildingSlotID").real() != -1;
    EXPECT_TRUE(herbalist) << "the herbalist has no slot";
    const double herald = p.cards_of("cVoidHerald").at(0).id;
    EXPECT_FALSE(bot::road::SouthReady(p));
    EXPECT_EQ(p.var(herald, "currentHP").real(), p.var(herald, "hp").real()) << "the herald was struck before the south was ready";
    RecordProperty("frames", std::to_string(p.s().frame()));
}

// The same board played on to the next morning, the herald come (it stands by the first night's
// end) and the south not ready: a fireball dropped on the herald by hand begins the fight, and the
// bot carries it to its end with the fireballs that lie by (four more, and the witch's last blow)
// on that same day, though the board is no readier than it was; the herald's fall opens the south
// that night. (The morning after, which the test above plays to for the judge, asks a whole day
// at the clock's normal speed, some 9,700 frames, and adds nothing to the herald's fight.)
TEST_F(BotRoad, AHeraldFightOnceBegunGoesOnUntilItFalls)
{
    Player& p = Load("victory_run/chapter59");
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("currentDay").real(), 86);
    bot::Options o;
    o.seed = 105;
    o.last_day = 87;
    o.round_trip_every = 0;
    ASSERT_EQ(bot::OutcomeName(bot::PlayOn(p, o, 30000).outcome), std::string("survived"));
    ASSERT_EQ(p.global("currentDay").real(), 87);
    ASSERT_EQ(p.count_of("cVoidHerald"), 1) << Describe(p.cards());
    ASSERT_FALSE(bot::road::SouthReady(p));
    const double herald = p.cards_of("cVoidHerald").at(0).id;
    ASSERT_FALSE(bot::road::HeraldFightBegun(p));
    double ball = -1;
    for (const Card& c : p.cards_of("cFireball"))
        if (c.state == "placed" && c.top == c.id) ball = c.id;
    ASSERT_GE(ball, 0) << "no fireball lies loose\n" << Describe(p.cards());
    const int balls = p.count_of("cFireball");
    p.drop_onto(ball, herald);
    p.s().step(10);
    ASSERT_TRUE(bot::road::HeraldFightBegun(p)) << "the fireball did not go onto the herald";
    ASSERT_LE(bot::road::HeraldsFireballs(p), balls - 1) << "the fireballs that lie by fell the herald with the witch's blow";
    o.last_day = 88;
    const bot::Result r = bot::PlayOn(p, o, 30000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_EQ(p.count_of("cVoidHerald"), 0) << "the herald stands at " << (p.exists(herald) ? p.var(herald, "currentHP").real() : 0)
                                            << "\n" << Describe(p.cards());
    EXPECT_EQ(p.global("southExpansionsPerformed").real(), 1) << "the south did not open";
    RecordProperty("frames", std::to_string(p.s().frame()));
}

} // namespace

// A counter-strike spends the witch's armour, and an enemy standing at nightfall then strikes
// her past it: a blow of hers that is no bigger than its counter costs her a hit point a day
// for one of its, a trade she loses against an enemy that outlasts her when nothing heals her
// (seed 4's chaos witch struck a voidling of twelve hit points so from day 14 to 19 and fell on
// day 26). Seed 16's board of day 133 (the chaos witch, no enemy, no heal) with a voidling laid
// beside her: at one blow she leaves it standing whole; at three, a trade that pays, she fights.
TEST_F(BotRoad, AnEvenTradeWithAnEnemyThatOutlastsTheWitchWaitsForHeals)
{
    struct Case {
        double attack_bonus;
        bool struck;
    };
    for (const Case& c : {Case{0, false}, Case{2, true}}) {
        SCOPED_TRACE(c.attack_bonus);
        Player& p = Load("bot/boards/seed16_day133_hub");
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.global("currentWitch").text(), "chaos");
        const double w = p.cards_of("cWitch").at(0).id;
        ASSERT_TRUE(p.s().set_var(w, "attackBonus", knl::Value(c.attack_bonus)).ok);
        ASSERT_TRUE(p.s().set_var(w, "armor", knl::Value(1.0)).ok);
        ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
        ASSERT_EQ(p.count_of("cHealBlueprint") + p.count_of("cHoneyedTreat") + p.count_of("cFireball"), 0);
        double voidling = -1;
        bot::MakeCardBeside(p, "cVoidling", w, &voidling);
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.var(voidling, "attack").real(), 1);
        const double full = p.var(voidling, "currentHP").real();
        ASSERT_GE(full, 10);
        PlayBriefly(p, 1500);
        if (c.struck) {
            EXPECT_TRUE(!p.exists(voidling) || p.var(voidling, "currentHP").real() < full) << "a trade that pays was not fought\n"
                                                                                            << Describe(p.cards());
        } else {
            ASSERT_TRUE(p.exists(voidling));
            EXPECT_EQ(p.var(voidling, "currentHP").real(), full) << "the witch wore the voidling down blow for blow\n" << Describe(p.cards());
        }
    }
}

// The night strikes the witch once for every enemy with an attack that is not frozen, white or a
// beaten arm of the king's, stackable or not; the void lord takes no card while his shieldlings
// stand, and the bot, counting the stackable ones alone, found a blow short at the south's dusk
// (seed 16's witch fell there with more hit points than its count). Seed 16's board of day 133
// (no enemy) with a shieldling and the void lord laid beside the witch: the bot's count of the
// night's blows is the night's own.
TEST_F(BotRoad, TheNightsBlowsAreCountedAsTheNightCountsThem)
{
    Player& p = Load("bot/boards/seed16_day133_hub");
    if (HasFatalFailure()) return;
    const double w = p.cards_of("cWitch").at(0).id;
    ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
    double shieldling = -1, lord = -1;
    bot::MakeCardBeside(p, "cVoidShieldling", w, &shieldling);
    if (HasFatalFailure()) return;
    bot::MakeCardBeside(p, "cVoidBoss", shieldling, &lord);
    if (HasFatalFailure()) return;
    p.s().step(10);
    ASSERT_FALSE(p.var(lord, "stackable").truthy()) << "the void lord is unstackable while a shieldling stands";
    int counted = 0;
    for (const Card& c : p.cards()) counted += bot::road::StrikesAtNight(p, c);
    EXPECT_TRUE(bot::road::StrikesAtNight(p, p.card(lord)));
    ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(p.global("dayTimerMax").real() - 3)).ok);
    ASSERT_TRUE(p.until([&] { return p.count(object::oEndOfDay) > 0; }, 120)) << "no night came";
    EXPECT_EQ(p.num("oEndOfDay", "hitsStart"), counted) << Describe(p.cards());
    EXPECT_EQ(counted, 2);
}

// The king's fight counts the witch's blows with the fireballs: a blow of the chaos witch's does
// what three fireballs do for a counter-strike of three to five, and the bot that waited for a
// fireball for every hit point but the right arm's two blows met the king's brood night after
// night. The finale's board of day 126 (the chaos witch's blow of twelve, the left arm at 2, the
// right arm at 21, the king at 20, nine of the brood) with the witch whole at two armour and one
// fireball taken away: five fireballs where a fireball-only fight asks for six. With them the
// king falls that day, struck by the witch once both arms lie beaten; with none there is no plan
// that her hit points carry (the left arm's counter-strike grows with the brood), and no arm is
// struck. With fourteen the fight could be all fire, no hit point spent, but its fireballs burn
// one after another for longer than a day has light: the fight is planned with her blows, and the
// king falls that day (seed 8's chaos witch, a blow of 33, stood before the three from day 146
// to past day 166 waiting for a day long enough for thirteen fireballs).
TEST_F(BotRoad, TheKingsFightCountsTheWitchsBlowsWithTheFireballs)
{
    struct Case {
        int fireballs;
        bool falls;
    };
    for (const Case& c : {Case{5, true}, Case{0, false}, Case{14, true}}) {
        SCOPED_TRACE(c.fireballs);
        Player& p = Load("victory_run/chapter92");
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.global("currentDay").real(), 126);
        const double w = p.cards_of("cWitch").at(0).id;
        ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
        ASSERT_TRUE(p.s().set_var(w, "armor", knl::Value(2.0)).ok);
        std::vector<Card> balls = p.cards_of("cFireball");
        ASSERT_EQ(balls.size(), 6u);
        for (size_t i = c.fireballs; i < balls.size(); ++i) p.call("instance_destroy", {knl::Value(balls[i].id)});
        // (Fourteen, the right arm whole: a fight not yet begun that fire alone could win, its
        // fireballs burning longer than a day's light.)
        if (c.fireballs > 6) {
            LayBeside(p, w, "cFireball", c.fireballs - 6);
            const double arm = p.cards_of("cVoidKing3").at(0).id;
            ASSERT_TRUE(p.s().set_var(arm, "currentHP", p.var(arm, "hp")).ok);
        }
        if (HasFatalFailure()) return;
        p.s().step(5);
        ASSERT_EQ(p.count_of("cFireball"), c.fireballs);
        const double right = p.cards_of("cVoidKing3").at(0).id;
        const double right_hp = p.var(right, "currentHP").real();
        EXPECT_EQ(bot::road::KingsDay(p), c.falls);
        bot::Options o;
        o.seed = 105;
        o.last_day = 127;
        o.round_trip_every = 0;
        const bot::Result r = bot::PlayOn(p, o, 12000);
        if (c.falls) {
            EXPECT_EQ(bot::OutcomeName(r.outcome), std::string("victory")) << r.note << "\n" << Describe(p.cards());
            EXPECT_EQ(r.day, 126);
        } else {
            ASSERT_TRUE(p.exists(right));
            EXPECT_EQ(p.var(right, "currentHP").real(), right_hp) << "the right arm was struck with no fight to win\n" << Describe(p.cards());
            EXPECT_TRUE(p.var(p.cards_of("cVoidKing1").at(0).id, "stackable").truthy()) << "the left arm was beaten";
        }
    }
}

// Once the south is open its enemies stand until they are felled, each striking the witch every
// night: a beast that two of her blows fell is struck, where before the south only an enemy one
// blow fells was (seed 16's five beasts of eleven hit points, to the chaos witch's blow of eight,
// were never struck from day 133 and she fell on day 137). Seed 16's board of day 133 (no enemy,
// no heal) with the south opened and a beast laid beside the whole witch: at a blow of eight she
// strikes it; at five, three blows, she leaves it whole.
TEST_F(BotRoad, TheSouthsEnemiesThatTwoBlowsFellAreStruck)
{
    struct Case {
        double attack_bonus;
        bool struck;
    };
    for (const Case& c : {Case{7, true}, Case{4, false}}) {
        SCOPED_TRACE(c.attack_bonus);
        double beast = -1;
        Player& p = SouthWithABeast(c.attack_bonus, 2, &beast);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(bot::road::Late(p));
        const double full = p.var(beast, "currentHP").real();
        ASSERT_EQ(full, 11);
        PlayBriefly(p, 2000);
        if (c.struck) {
            EXPECT_TRUE(!p.exists(beast) || p.var(beast, "currentHP").real() < full) << "the beast was left standing\n" << Describe(p.cards());
        } else {
            ASSERT_TRUE(p.exists(beast));
            EXPECT_EQ(p.var(beast, "currentHP").real(), full) << "a beast of three blows was struck\n" << Describe(p.cards());
        }
    }
}

// A witch whose blows fell nothing of the south (the celestial's and the chef's blow of one) burns
// its strikers with the fireballs at hand, where one whose blows count keeps them for the kings:
// burning only until the night would not fell her, the witch of 10 hit points met eight or nine
// enemies at each of the south's dusks. Seed 16's board of day 133 (no enemy, no heal) with the
// south opened, a beast and three fireballs laid beside the whole witch: at a blow of one the
// beast is burnt; at five the fireballs are kept and the beast (three of her blows) stands whole.
TEST_F(BotRoad, AWitchOfSmallBlowsBurnsTheSouthsStrikers)
{
    struct Case {
        double attack_bonus;
        bool burnt;
    };
    for (const Case& c : {Case{0, true}, Case{4, false}}) {
        SCOPED_TRACE(c.attack_bonus);
        double beast = -1;
        Player& p = SouthWithABeast(c.attack_bonus, 0, &beast);
        if (HasFatalFailure()) return;
        const Card at = p.card(p.cards_of("cWitch").at(0).id);
        for (int i = 0; i < 3; ++i)
            p.call("create_card", {knl::Value("cFireball"), knl::Value(at.x + 200), knl::Value(at.y + 300), knl::Value(false)});
        p.s().step(30);
        ASSERT_EQ(p.count_of("cFireball"), 3);
        ASSERT_EQ(bot::road::BlowsFellNothing(p), c.burnt);
        ASSERT_FALSE(bot::road::NightFells(p)) << "one striker does not fell a whole witch";
        const double full = p.var(beast, "currentHP").real();
        PlayBriefly(p, 2000);
        if (c.burnt) {
            EXPECT_LT(p.count_of("cFireball"), 3) << Describe(p.cards());
            EXPECT_TRUE(!p.exists(beast) || p.var(beast, "currentHP").real() < full) << "the beast was left standing\n" << Describe(p.cards());
        } else {
            EXPECT_EQ(p.count_of("cFireball"), 3) << "the fireballs were thrown\n" << Describe(p.cards());
            ASSERT_TRUE(p.exists(beast));
            EXPECT_EQ(p.var(beast, "currentHP").real(), full) << Describe(p.cards());
        }
    }
}

// The void king comes the night the south's last hive falls, and the hive is left standing (its
// ogre in its slot breeds nothing) until his fight can be won on his first morning. Seed 16's
// board of day 133 (no enemy, no heal), the chaos witch's blow of fourteen and two armour: the
// left arm's counter-strike, grown by the brood, is more than she takes, so its 22 hit points
// ask for six fireballs and the king two more before her blow; eight make the board ready at her
// whole hit points, seven do not, nor eight at six hit points (the blows' eleven hit points past
// her armour then ask for heals she has not).
TEST_F(BotRoad, TheLastHiveWaitsForTheFireballsOfTheKingsFight)
{
    struct Case {
        int fireballs;
        double hp;
        bool ready;
    };
    for (const Case& c : {Case{8, 10, true}, Case{7, 10, false}, Case{8, 6, false}}) {
        SCOPED_TRACE(std::to_string(c.fireballs) + " fireballs, " + std::to_string(c.hp) + " hit points");
        Player& p = Load("bot/boards/seed16_day133_hub");
        if (HasFatalFailure()) return;
        const double w = p.cards_of("cWitch").at(0).id;
        ASSERT_TRUE(p.s().set_var(w, "attackBonus", knl::Value(13.0)).ok);
        ASSERT_TRUE(p.s().set_var(w, "armor", knl::Value(2.0)).ok);
        ASSERT_TRUE(p.s().set_var(w, "currentHP", knl::Value(c.hp)).ok);
        const Card at = p.card(w);
        for (int i = 0; i < c.fireballs; ++i)
            p.call("create_card", {knl::Value("cFireball"), knl::Value(at.x + 200), knl::Value(at.y), knl::Value(false)});
        p.s().step(30);
        ASSERT_EQ(p.count_of("cFireball"), c.fireballs);
        EXPECT_EQ(bot::road::KingsReady(p), c.ready) << Describe(p.cards());
    }
}

// A raze longer than a day's light is begun with the light for a few strikes, the hive keeping
// its wounds for the next day, where it waited for a day that holds all of it, which never comes
// to a blow of three (seven strikes of a hive's 21 hit points): seed 16's chaos witch of a blow
// of three razed no hive from day 106 to her fall on day 121. Seed 16's board of day 133 (the
// chaos witch, whole, a blow of three and two armour) with the south opened, a beast, two hives
// (each with its ogre in its slot, and the beast it bred) and fifteen fireballs laid beside her,
// played from its morning: a hive's ogre is burnt and the witch strikes that hive in its slot to
// dusk; the next morning it stands with the wounds she gave it.
TEST_F(BotRoad, ARazeLongerThanTheDaysLightIsBegunAndTheHiveKeepsItsWounds)
{
    double beast = -1;
    Player& p = SouthWithABeast(2, 2, &beast);
    if (HasFatalFailure()) return;
    const double w = p.cards_of("cWitch").at(0).id;
    ASSERT_EQ(p.var(w, "attack").real() + p.var(w, "attackBonus").real(), 3) << "her blow";
    LayBeside(p, w, "cVoidHive", 2);
    if (HasFatalFailure()) return;
    p.s().step(60);
    ASSERT_EQ(p.count_of("cVoidOgre"), 2) << Describe(p.cards());
    LayBeside(p, w, "cFireball", 15);
    if (HasFatalFailure()) return;
    ASSERT_LT(p.global("dayTimer").real(), 0.25 * p.global("dayTimerMax").real()) << "the morning is spent";
    const std::vector<Card> hives = p.cards_of("cVoidHive");
    auto wounded = [&] {
        for (const Card& h : hives)
            if (!p.exists(h.id) || p.var(h.id, "currentHP").real() < p.var(h.id, "hp").real()) return true;
        return false;
    };
    const int first = p.global("currentDay").to_int();
    PlayBriefly(p, 6000, wounded);
    ASSERT_TRUE(wounded()) << "no hive was struck\n" << Describe(p.cards());
    // She strikes on to dusk, and the next morning the hive stands with the wounds she gave it.
    EXPECT_EQ(p.global("currentDay").to_int(), first + 1);
    bool kept = false;
    for (const Card& h : hives) kept = kept || (p.exists(h.id) && p.var(h.id, "currentHP").real() < p.var(h.id, "hp").real());
    EXPECT_TRUE(kept) << "no hive stands wounded the next morning\n" << Describe(p.cards());
}

// An ogre out of any slot beside the south's last hive is no hive's: the witch strikes it while
// the hive waits for the king's fight, where every ogre was left to the raze while a hive stood
// and a loose one struck her every night of the wait. Seed 16's board of day 133 (the chaos
// witch, whole, a blow of fourteen and two armour) with the south opened and one hive laid
// beside her (its ogre in its slot), a beast, no fireball (so the hive waits), and a loose ogre
// laid by: within the played stretch the loose ogre falls, while the hive and its
// slot's ogre stand.
TEST_F(BotRoad, ALooseOgreBesideTheWaitingLastHiveIsStruck)
{
    double beast = -1, hive = -1, loose = -1;
    Player& p = SouthWithABeast(13, 2, &beast);
    if (HasFatalFailure()) return;
    const double w = p.cards_of("cWitch").at(0).id;
    bot::MakeCardBeside(p, "cVoidHive", w, &hive);
    if (HasFatalFailure()) return;
    p.s().step(60);
    ASSERT_EQ(p.count_of("cVoidOgre"), 1) << Describe(p.cards());
    const double held = p.cards_of("cVoidOgre").at(0).id;
    ASSERT_NE(p.var(held, "buildingSlotID").real(), -1) << "the hive's ogre is not in its slot";
    LayBeside(p, w, "cVoidOgre", 1);
    if (HasFatalFailure()) return;
    for (const Card& o : p.cards_of("cVoidOgre"))
        if (o.id != held) loose = o.id;
    ASSERT_GE(loose, 0) << Describe(p.cards());
    ASSERT_EQ(p.var(loose, "buildingSlotID").real(), -1);
    ASSERT_EQ(p.count_of("cFireball"), 0);
    // The board's morning has the light for the blows: the set-up took a few hundred frames of it.
    ASSERT_LT(p.global("dayTimer").real(), 0.25 * p.global("dayTimerMax").real());
    ASSERT_FALSE(bot::road::KingsReady(p)) << "the king's fight is ready, so the hive need not wait";
    ASSERT_TRUE(bot::road::NoBlow(p, p.card(held))) << "the hive's own ogre is the raze's";
    EXPECT_FALSE(bot::road::NoBlow(p, p.card(loose))) << "the loose ogre is held back from the witch's blows";
    PlayBriefly(p, 2500, [&] { return !p.exists(loose) || !p.var(loose, "stackable").truthy(); });
    EXPECT_TRUE(!p.exists(loose) || !p.var(loose, "stackable").truthy()) << "the loose ogre stands\n" << Describe(p.cards());
    EXPECT_TRUE(p.exists(hive)) << "the last hive was razed\n" << Describe(p.cards());
    EXPECT_TRUE(p.exists(held) && p.var(held, "stackable").truthy()) << "the slot's ogre was beaten\n" << Describe(p.cards());
}

// The game's own clock run on to the next morning, sped with its own button, the night's holds
// let go as a player lets them (a text box answered with Enter); whether the morning came.
bool OnToTheNextMorning(Player& p)
{
    const int day = p.global("currentDay").to_int();
    for (int i = 0; i < 400; ++i) {
        if (p.count(object::oGameOver) > 0) return false;
        if (p.global("currentDay").to_int() != day && p.count(object::oEndOfDay) == 0 && !p.global("playerPaused").truthy()) {
            p.s().step(30);
            return true;
        }
        if (p.count(object::oEndOfDay) == 0 && !p.global("playerPaused").truthy() &&
            p.global("daySpeed").real() != p.global("daySpeedFast").real())
            SpeedUpTheClock(p);
        if (p.count(object::oTextBox) > 0) p.press(knl::vk_enter);
        p.s().step(60);
    }
    return false;
}

// The last hive's wait for the king's fight ends once it gains nothing: with no fireball made for
// three mornings the hive is razed as the board stands, where it waited for ever (a board that
// makes no fireball, its reagents spent, held seed 16's last hive from day 124 to the trader's
// reagents of day 128). Seed 16's board of day 133 (the chaos witch, whole, a blow of fourteen and
// two armour) with one hive and five fireballs beside her, the mornings brought by the game's own
// clock: asked each morning, the wait holds on the first three and ends on the fourth; four
// fireballs laid on the third morning hold it three mornings more. (The beast the hive bred
// strikes her each night for a hit point, and below her whole ten the fight asks for three
// fireballs more, so two or three laid then bring its shortfall no lower than the first
// morning's, and gain nothing.)
// (The south is left closed: a hive made beside the witch stands outside it, and with the south
// open the game brings the king on the first night no hive stands in it.)
TEST_F(BotRoad, TheLastHivesWaitEndsWhenItGainsNothing)
{
    for (const bool gain : {false, true}) {
        SCOPED_TRACE(gain ? "four fireballs more on the third morning" : "nothing gained");
        Player& p = Load("bot/boards/seed16_day133_hub");
        if (HasFatalFailure()) return;
        const double w = p.cards_of("cWitch").at(0).id;
        ASSERT_TRUE(p.s().set_var(w, "attackBonus", knl::Value(13.0)).ok);
        ASSERT_TRUE(p.s().set_var(w, "armor", knl::Value(2.0)).ok);
        ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
        double hive = -1;
        bot::MakeCardBeside(p, "cVoidHive", w, &hive);
        if (HasFatalFailure()) return;
        LayBeside(p, w, "cFireball", 5);
        if (HasFatalFailure()) return;
        ASSERT_FALSE(bot::road::KingsReady(p)) << Describe(p.cards());
        bot::road::Hands::Records records;
        const int first = p.global("currentDay").to_int();
        for (int day = 0; day < 7; ++day) {
            SCOPED_TRACE("day " + std::to_string(first + day));
            if (day > 0) {
                ASSERT_TRUE(OnToTheNextMorning(p)) << "no morning came";
            }
            ASSERT_EQ(p.global("currentDay").to_int(), first + day);
            if (gain && day == 2) LayBeside(p, w, "cFireball", 4);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(p.exists(hive));
            ASSERT_FALSE(bot::road::KingsReady(p));
            const bool waits = gain ? day < 5 : day < 3;
            EXPECT_EQ(bot::road::LastHiveWaits(p, records), waits);
        }
    }
}

// Only the chaos witch strikes a hive herself: to the celestial's and the chef's blows a hive
// whose slot she stands in takes nothing, and the void king never came to them. A player's way
// is the warrior familiar, trained at the training camp from a plain familiar and a mana (a
// familiar of other work turned back at the soul trainer first), let go on the hive's slot once
// its ogre is burnt. Seed 10's chef board of day 27 (the witch, a plain and a fated familiar)
// with the south opened and a hive, a training camp, two mana and two dozen fireballs laid beside
// her (a last hive waits for the seventeen of the king's fight at her blow of one, KingsReady):
// with the plain familiar and a sword; with the fated one alone (a soul trainer laid by too, and
// an alchemist taken out of the forest village for its slot); with the fated one alone and a
// fireball dropped on it with the pointer (it lay so on seed 2's fated familiar from day 110, and
// no warrior was trained while the hives' ogres wore the chef down to day 162); and with the
// plain familiar and the camp out of any slot, the forest village's last free one given to a
// second alchemist with the pointer (seed 14's camp lay so from day 100, the slots held by makers
// and five alchemists, to day 176): a warrior stands in the hive's slot within the day (the sword
// given to it), the hive has taken its strikes and the camp stands in a slot.
TEST_F(BotRoad, AWitchWhoStrikesNoCityRazesTheHiveWithAWarriorFamiliar)
{
    struct Case {
        const char* name;
        bool plain;   // the plain familiar kept (else the fated one is turned back)
        bool sword;   // a sword laid by
        bool buried;  // a fireball lying on the fated familiar
        bool full;    // the camp's village full of makers
    };
    for (const Case& c : {Case{"a plain familiar and a sword", true, true, false, false},
                          Case{"the fated familiar turned back", false, false, false, false},
                          Case{"a fireball lying on the fated familiar", false, false, true, false},
                          Case{"the camp's village full", true, false, false, true}}) {
        SCOPED_TRACE(c.name);
        double w = -1, hive = -1, camp = -1, trainer = -1;
        Player& p = ChefSouthWithAHive(&w, &hive);
        if (HasFatalFailure()) return;
        bot::MakeCardBeside(p, "cTrainingCamp", w, &camp);
        if (HasFatalFailure()) return;
        if (!c.plain) {
            p.call("instance_destroy", {knl::Value(p.cards_of("cFamiliar").at(0).id)});
            // The village's one free slot takes the camp; an alchemist makes way for the trainer.
            p.call("instance_destroy", {knl::Value(p.cards_of("cAlchemist").at(0).id)});
            bot::MakeCardBeside(p, "cSoulTrainer", w, &trainer);
            if (HasFatalFailure()) return;
        }
        if (c.full) {
            // A second alchemist carried into the forest village's last free slot, beside the
            // first, the extractor and the herbalist.
            const double first = p.cards_of("cAlchemist").at(0).id;
            bot::MakePileBeside(p, "cAlchemist", 1, w);
            if (HasFatalFailure()) return;
            double second = -1;
            for (const Card& a : p.cards_of("cAlchemist"))
                if (a.id != first) second = a.id;
            ASSERT_GE(second, 0) << Describe(p.cards());
            SlotInTheAlchemistsVillage(p, second);
            if (HasFatalFailure()) return;
            ASSERT_EQ(p.var(camp, "buildingSlotID").real(), -1) << "the camp is in a slot already";
        }
        const Card at = p.card(w);
        for (int i = 0; i < 2; ++i) p.call("create_card", {knl::Value("cMana"), knl::Value(at.x - 250), knl::Value(at.y + 250), knl::Value(false)});
        for (int i = 0; i < 24; ++i) p.call("create_card", {knl::Value("cFireball"), knl::Value(at.x + 250), knl::Value(at.y + 250), knl::Value(false)});
        // A sword for the warrior: one more to each of its strikes.
        if (c.sword) p.call("create_card", {knl::Value("cSword"), knl::Value(at.x), knl::Value(at.y + 350), knl::Value(false)});
        p.s().step(30);
        ASSERT_EQ(p.count_of("cFamiliar"), c.plain ? 1 : 0);
        ASSERT_EQ(p.count_of("cFamiliarFated"), 1);
        if (c.buried) {
            // A fireball of the pile dropped on the fated familiar with the pointer.
            const double fated = p.cards_of("cFamiliarFated").at(0).id;
            const double ball = p.cards_of("cFireball").at(0).id;
            ASSERT_TRUE(p.drop_onto(ball, fated)) << Describe(p.cards());
            p.s().step(30);
            ASSERT_NE(p.card(fated).top, fated) << "nothing lies on the fated familiar";
        }
        const double full = p.var(hive, "currentHP").real();
        // The day's clock set back to dawn: the slot's ogre is burnt for a warrior only with the
        // light left for two of its strikes (the slot is bred anew at nightfall).
        ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.0)).ok);
        // Played until the warrior, armed where a sword lies by, stands in the hive's slot with the
        // hive struck (or the hive is gone), within the day's first 8000 frames.
        PlayBriefly(p, 8000, [&] {
            if (!p.exists(hive)) return true;
            const std::vector<Card> trained = p.cards_of("cFamiliarWarrior");
            return trained.size() == 1 && p.var(trained[0].id, "buildingSlotID").real() != -1 &&
                   p.var(hive, "currentHP").real() < full && (!c.sword || p.var(trained[0].id, "attackBonus").real() >= 1);
        });
        ASSERT_TRUE(p.exists(hive));
        const std::vector<Card> warriors = p.cards_of("cFamiliarWarrior");
        ASSERT_EQ(warriors.size(), 1u) << "no warrior was trained\n" << Describe(p.cards());
        EXPECT_EQ(p.count_of("cFamiliarFated"), c.plain ? 1 : 0) << "the familiar turned back was not the fated one";
        EXPECT_LT(p.var(hive, "currentHP").real(), full) << "the hive took no strike\n" << Describe(p.cards());
        EXPECT_NE(p.var(warriors[0].id, "buildingSlotID").real(), -1) << "the warrior is not in the hive's slot\n" << Describe(p.cards());
        EXPECT_EQ(p.var(w, "buildingSlotID").real(), -1) << "the witch went into a slot";
        EXPECT_EQ(p.var(warriors[0].id, "attackBonus").real(), c.sword ? 1 : 0) << "the sword " << (c.sword ? "was not given" : "came from nowhere");
        ASSERT_TRUE(p.exists(camp)) << "the camp was sold";
        EXPECT_NE(p.var(camp, "buildingSlotID").real(), -1) << "the camp is in no slot\n" << Describe(p.cards());
    }
}

// The warriors' camp raised and its trainee cleared. Late in a run the road raises no building it
// has not raised before, and the training camp is wanted only once the hives stand: seed 13's
// celestial witch knew the camp's blueprint, held crystals and void salts, and met the south's
// four hives at full strength for eighty days with no camp and no warrior. And a card come down on
// the camp's familiar stops its training: on seed 1's board of day 150 the familiar turned back at
// the soul trainer was carried onto the camp with potions lying on it, and lay so under them. Seed
// 10's chef board of day 27 with the south opened, a hive, two mana and two dozen fireballs laid
// beside her, her plain familiar kept; with the camp's blueprint, its three crystals and a void
// salts laid by, or with a camp carried into the forest village's free slot, the plain familiar
// let go on it and three potions let go on the familiar, all with the pointer: the camp stands in
// a slot and the familiar is trained into a warrior within the day.
TEST_F(BotRoad, TheWarriorsCampIsRaisedAndItsTraineeCleared)
{
    for (const bool potions : {false, true}) {
        SCOPED_TRACE(potions ? "potions lying on the camp's familiar" : "the camp's blueprint and materials");
        double w = -1, hive = -1;
        Player& p = ChefSouthWithAHive(&w, &hive);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(bot::road::Late(p));
        ASSERT_EQ(p.count_of("cTrainingCamp"), 0);
        ASSERT_EQ(p.count_of("cFamiliar"), 1);
        const Card at = p.card(w);
        if (!potions) {
            LayBeside(p, w, "cTrainingCampBlueprint", 1);
            if (HasFatalFailure()) return;
            for (int i = 0; i < 3; ++i) p.call("create_card", {knl::Value("cCrystal"), knl::Value(at.x - 250), knl::Value(at.y - 250), knl::Value(false)});
            p.call("create_card", {knl::Value("cVoidSalts"), knl::Value(at.x + 250), knl::Value(at.y - 250), knl::Value(false)});
        } else {
            double camp = -1;
            bot::MakeCardBeside(p, "cTrainingCamp", w, &camp);
            if (HasFatalFailure()) return;
            SlotInTheAlchemistsVillage(p, camp);
            if (HasFatalFailure()) return;
            const double familiar = p.cards_of("cFamiliar").at(0).id;
            ASSERT_TRUE(p.drop_onto(familiar, camp)) << Describe(p.cards());
            p.s().step(30);
            std::vector<double> laid;
            LayOnto(p, {"cPotion", "cPotion", "cPotion"}, w, familiar, &laid);
            if (HasFatalFailure()) return;
            ASSERT_EQ(p.var(p.card(camp).top, "key").text(), "cPotion") << Describe(p.cards());
            ASSERT_EQ(p.var(familiar, "cardBelow").real(), camp) << Describe(p.cards());
        }
        for (int i = 0; i < 2; ++i) p.call("create_card", {knl::Value("cMana"), knl::Value(at.x - 250), knl::Value(at.y + 250), knl::Value(false)});
        for (int i = 0; i < 24; ++i) p.call("create_card", {knl::Value("cFireball"), knl::Value(at.x + 250), knl::Value(at.y + 250), knl::Value(false)});
        p.s().step(30);
        ASSERT_EQ(bot::road::CampDue(p), !potions);
        ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.0)).ok);
        PlayBriefly(p, 8000, [&] { return !p.cards_of("cFamiliarWarrior").empty(); });
        const std::vector<Card> camps = p.cards_of("cTrainingCamp");
        ASSERT_EQ(camps.size(), 1u) << "no camp was raised\n" << Describe(p.cards());
        EXPECT_NE(p.var(camps[0].id, "buildingSlotID").real(), -1) << "the camp is in no slot\n" << Describe(p.cards());
        EXPECT_EQ(p.cards_of("cFamiliarWarrior").size(), 1u) << "no warrior was trained\n" << Describe(p.cards());
        EXPECT_FALSE(bot::road::CampDue(p));
    }
}

// A familiar of other work learns no trade at the camp, and with no soul trainer to turn one back
// the warrior's plain familiar is summoned, where the familiar cap has room for it: seed 14's
// chef met the south's four hives with an envoy, a fated familiar and a faerie fighter at her cap
// of two (her familiar home out of any slot), trained no warrior and was worn down by the ogres
// in fourteen days. Seed 10's chef board of day 27 with the south opened, a hive, a training camp,
// mana, reagents and two dozen fireballs laid beside her and her plain familiar taken off the
// board; with an envoy made in its place (two familiars at the cap of two), a familiar home laid
// by and the forest village full (the camp carried into its last free slot, beside the alchemist,
// the extractor and the herbalist), or with the plain familiar's room left under the cap: a
// warrior is trained within the day, the familiars of other work stay as they were, the home
// takes the alchemist's slot and the camp keeps its own.
TEST_F(BotRoad, WithNoSoulTrainerTheWarriorsPlainFamiliarIsSummoned)
{
    for (const bool home : {true, false}) {
        SCOPED_TRACE(home ? "at the cap, a familiar home lying by" : "room under the cap");
        double w = -1, hive = -1, camp = -1, made = -1;
        Player& p = ChefSouthWithAHive(&w, &hive);
        if (HasFatalFailure()) return;
        bot::MakeCardBeside(p, "cTrainingCamp", w, &camp);
        if (HasFatalFailure()) return;
        p.call("instance_destroy", {knl::Value(p.cards_of("cFamiliar").at(0).id)});
        if (home) {
            bot::MakeCardBeside(p, "cFamiliarEnvoy", w, &made);
            if (HasFatalFailure()) return;
            // The forest village's last free slot given to the camp with the pointer: every slot
            // is held by a maker, the alchemist among them.
            SlotInTheAlchemistsVillage(p, camp);
            if (HasFatalFailure()) return;
            bot::MakeCardBeside(p, "cFamiliarHome", w, &made);
            if (HasFatalFailure()) return;
        }
        const Card at = p.card(w);
        for (int i = 0; i < 4; ++i) p.call("create_card", {knl::Value("cMana"), knl::Value(at.x - 250), knl::Value(at.y + 250), knl::Value(false)});
        for (int i = 0; i < 3; ++i) p.call("create_card", {knl::Value("cReagents"), knl::Value(at.x - 250), knl::Value(at.y - 250), knl::Value(false)});
        for (int i = 0; i < 24; ++i) p.call("create_card", {knl::Value("cFireball"), knl::Value(at.x + 250), knl::Value(at.y + 250), knl::Value(false)});
        p.s().step(30);
        ASSERT_EQ(p.count_of("cFamiliar"), 0);
        ASSERT_EQ(p.count_of("cSoulTrainer"), 0);
        ASSERT_EQ(p.num("oHUD", "familiarsCount") >= p.global("familiarCap").real(), home) << "the cap is not as the case asks";
        ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.0)).ok);
        PlayBriefly(p, 8000, [&] { return !p.cards_of("cFamiliarWarrior").empty(); });
        EXPECT_EQ(p.cards_of("cFamiliarWarrior").size(), 1u) << "no warrior was trained\n" << Describe(p.cards());
        EXPECT_EQ(p.count_of("cFamiliarFated"), 1) << "the fated familiar is gone";
        EXPECT_EQ(p.count_of("cFamiliarEnvoy"), home ? 1 : 0) << "the envoy is gone";
        if (home) {
            EXPECT_NE(p.var(made, "buildingSlotID").real(), -1) << "the familiar home is in no slot\n" << Describe(p.cards());
        }
        ASSERT_TRUE(p.exists(camp)) << "the camp was sold";
        EXPECT_NE(p.var(camp, "buildingSlotID").real(), -1) << "the camp is in no slot\n" << Describe(p.cards());
    }
}

// Once the end is near, the heals' reagents the store is short of are bought with Shift and a
// click, the chests' stardrops paying: bought only by a pile of loose stardrops let go on the
// slot, seed 10's board minted stardrops from the spellbook for each reagent a heal lacked while
// some four hundred lay in its chests. Seed 16's day-133 board (the trade hub, a chest of 38
// stardrops, none loose) with the south opened and the hub's gem shards' slot offering a
// reagents for twelve instead: three purchases empty the chest to its last two stardrops.
TEST_F(BotRoad, LateTheHealsReagentsAreBoughtWithTheChestsStardrops)
{
    Player& p = Load("bot/boards/seed16_day133_hub");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.s().set_global("southExpansionsPerformed", knl::Value(1.0)).ok);
    ASSERT_TRUE(bot::road::Late(p));
    double slot = -1;
    bot::OfferAtTheHub(p, "cGemShard", "cReagents", 1.0, 12.0, &slot);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cReagents"), 0);
    ASSERT_GT(bot::road::Keep(p, "cReagents"), 3) << "the store keeps more reagents than the chest pays for";
    const double chest = p.cards_of("cStorageChest").at(0).id;
    ASSERT_EQ(p.var(chest, "storageChestContainsCount").to_int(), 38);
    PlayBriefly(p, 1500);
    EXPECT_GE(p.count_of("cReagents"), 3) << Describe(p.cards());
    EXPECT_LE(p.var(chest, "storageChestContainsCount").to_int(), 2) << "the chest's stardrops did not pay\n" << Describe(p.cards());
}

// The spell pages and the mana are laid in in step, a few fireballs' worth apart at most: a chef's
// board of day 110 bought ten pages in a row at the hub while no mana was offered, and held 22
// pages and no mana. Seed 16's day-133 board with the south opened, a dozen reagents laid beside
// the witch (the south's store keeps pages for them) and the gem shards' slot set to offer pages
// for two stardrops, nothing offering mana: the bot buys pages, three fireballs' worth and no more.
TEST_F(BotRoad, NoMorePagesAreBoughtThanAFewFireballsPastTheMana)
{
    Player& p = Load("bot/boards/seed16_day133_hub");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.s().set_global("southExpansionsPerformed", knl::Value(1.0)).ok);
    LayBeside(p, p.cards_of("cWitch").at(0).id, "cReagents", 12);
    if (HasFatalFailure()) return;
    double slot = -1;
    bot::OfferAtTheHub(p, "cGemShard", "cSpellPage", 1.0, 2.0, &slot);
    if (HasFatalFailure()) return;
    for (const Card& s : p.cards_of("cTradeHubSlot"))
        if (p.var(s.id, "tradeSlotKey").text() == "cMana") {
            ASSERT_TRUE(p.s().set_var(s.id, "tradeSlotKey", knl::Value("cFrostCrystal")).ok);
        }
    ASSERT_EQ(p.count_of("cSpellPage"), 0);
    ASSERT_EQ(p.count_of("cMana"), 0);
    ASSERT_GT(bot::road::Keep(p, "cSpellPage"), 3) << "the south's store keeps more pages than three";
    PlayBriefly(p, 2500);
    EXPECT_GE(p.count_of("cSpellPage"), 1) << "no page was bought\n" << Describe(p.cards());
    EXPECT_LE(p.count_of("cSpellPage"), 3) << Describe(p.cards());
}

// The same rule, both ways, on the pages and mana at hand (the south closed, so that the south's
// rule on the reagents plays no part): a page is not bought while the pages are three fireballs'
// worth past the mana, nor a mana while it is six past two for each page.
TEST_F(BotRoad, ThePagesAndTheManaAreBoughtInStep)
{
    Player& p = Load("bot/boards/seed16_day133_hub");
    if (HasFatalFailure()) return;
    const double w = p.cards_of("cWitch").at(0).id;
    struct Case {
        int pages, mana;
        bool pages_over, mana_over;
    };
    int pages = 0, mana = 0;
    for (const Case& c : {Case{0, 0, false, false}, Case{2, 0, false, false}, Case{3, 0, true, false}, Case{3, 6, false, false},
                          Case{3, 11, false, false}, Case{3, 12, false, true}, Case{8, 12, false, false}, Case{9, 12, true, false}}) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, " + std::to_string(c.mana) + " mana");
        LayBeside(p, w, "cSpellPage", c.pages - pages);
        LayBeside(p, w, "cMana", c.mana - mana);
        if (HasFatalFailure()) return;
        pages = c.pages, mana = c.mana;
        ASSERT_EQ(p.count_of("cSpellPage"), c.pages);
        ASSERT_EQ(p.count_of("cMana"), c.mana);
        EXPECT_EQ(bot::road::Overstocked(p, "cSpellPage"), c.pages_over);
        EXPECT_EQ(bot::road::Overstocked(p, "cMana"), c.mana_over);
    }
}

// Once the south is open a fireball leaves the heals a floor of four reagents: the weak witch
// burns every striker she can, and seed 10's chef made fireballs of the heals' reagents after
// her two dozen were thrown on the south's first day, and fell with none left to mend her. Seed
// 16's day-133 board with a fireball's recipe held against a few reagents laid by the test:
// before the south opens (no herald waits) the fireball takes the reagent it needs.
TEST_F(BotRoad, AFireballOfTheSouthLeavesTheHealsAFloorOfReagents)
{
    const std::vector<std::string> fireball = {"cFireballBlueprint", "cMana", "cMana", "cReagents", "cSpellPage"};
    struct Case {
        int reagents;
        bool south_open, spared;
    };
    for (const Case& c : {Case{4, true, false}, Case{5, true, true}, Case{1, false, true}}) {
        SCOPED_TRACE(std::to_string(c.reagents) + " reagents, the south " + (c.south_open ? "open" : "closed"));
        Player& p = Load("bot/boards/seed16_day133_hub");
        if (HasFatalFailure()) return;
        if (c.south_open) {
            ASSERT_TRUE(p.s().set_global("southExpansionsPerformed", knl::Value(1.0)).ok);
        }
        LayBeside(p, p.cards_of("cWitch").at(0).id, "cReagents", c.reagents);
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.count_of("cReagents"), c.reagents);
        EXPECT_EQ(bot::road::Spares(p, "cFireball", fireball), c.spared);
    }
}

// While warriors raze the hives, a witch of small blows burns the strikers out of the hives'
// slots before the raze takes another ogre: a hive breeds only on a night its slot holds no enemy
// (its ogre and a beast), so each day of the raze leaves a beast more. With the fire kept for the
// raze, seed 18's chef burnt two fireballs a morning at an ogre from day 113 while the beasts bred
// so stood unburnt (two to six of them), and she fell on day 120 with the hives at 51 of their 84
// hit points. The void lord alone (seven fireballs for his blow a night) waits for the fire the
// raze and the king's fight leave (a hive of 21 hit points takes two mornings' ogres, two
// fireballs each, and the king's fight at a blow of one seventeen). Seed 10's chef board of day
// 27 (a blow of one, whole) with the south opened and a hive laid beside her, whose ogre stands
// in its slot and whose beast beside it, two reagents (with her seven silversage, two heals), and
// fireballs, at dawn; a void lord (his shieldlings gone) beside her, or a warrior lying ready and
// a second hive (a last hive waits for the king's fight, KingsReady): the beasts burn where two
// hives stand, and beside the last one where the seventeen of the king's fight are left (the
// last hive's wait makes its raze's fire up again), not from nineteen; the lord only where the
// fire is more than the raze and the king keep once he and the beasts are burnt (thirty-two, not
// twenty-five: seed 5's celestial witch burnt him during her last hive's raze and met the king
// with fourteen); a slot's ogre only for a warrior, and only with the fire for both beasts at
// hand besides its own two fireballs.
TEST_F(BotRoad, AWarriorsRazeBurnsTheSouthsBeastsBeforeItsOgres)
{
    struct Case {
        int fireballs;
        bool lord, warrior;
        bool kept, beasts_burnt, lord_burnt, ogre_burnt;
    };
    for (const Case& c : {Case{21, false, false, true, true, false, false}, Case{19, false, false, true, false, false, false},
                          Case{21, true, false, true, true, false, false}, Case{25, true, false, false, true, false, false},
                          Case{32, true, false, false, true, true, false}, Case{7, false, true, true, true, false, false},
                          Case{8, false, true, true, true, false, true}}) {
        SCOPED_TRACE(std::to_string(c.fireballs) + " fireballs" + (c.lord ? ", the void lord" : "") + (c.warrior ? ", a warrior ready" : ""));
        double w = -1, hive = -1, lord = -1, warrior = -1;
        Player& p = ChefSouthWithAHive(&w, &hive);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
        LayBeside(p, w, "cReagents", 2);
        if (HasFatalFailure()) return;
        if (c.lord) bot::MakeCardBeside(p, "cVoidBoss", w, &lord);
        if (c.warrior) {
            bot::MakeCardBeside(p, "cFamiliarWarrior", w, &warrior);
            LayBeside(p, w, "cVoidHive", 1);
            p.s().step(60);
        }
        if (HasFatalFailure()) return;
        const size_t hives = c.warrior ? 2 : 1;
        ASSERT_EQ(p.cards_of("cVoidHive").size(), hives);
        ASSERT_EQ(p.cards_of("cVoidBeast").size(), hives) << Describe(p.cards());
        ASSERT_EQ(p.cards_of("cVoidOgre").size(), hives) << Describe(p.cards());
        for (const Card& o : p.cards_of("cVoidOgre")) ASSERT_NE(p.var(o.id, "buildingSlotID").real(), -1) << "an ogre is not in its hive's slot";
        ASSERT_EQ(p.count_of("cVoidShieldling"), 0);
        const Card at = p.card(w);
        for (int i = 0; i < c.fireballs; ++i)
            p.call("create_card", {knl::Value("cFireball"), knl::Value(at.x + 250), knl::Value(at.y + 250), knl::Value(false)});
        // At dawn: the ogre is burnt for a warrior only with the day's light for its strikes.
        ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.0)).ok);
        p.s().step(30);
        ASSERT_EQ(p.count_of("cFireball"), c.fireballs);
        ASSERT_TRUE(bot::road::WarriorsRaze(p));
        ASSERT_TRUE(bot::road::BlowsFellNothing(p));
        ASSERT_FALSE(bot::road::NightFells(p)) << "the strikers do not fell a whole witch";
        ASSERT_EQ(bot::road::RazeKeepsFire(p), c.kept);
        const std::vector<Card> beasts = p.cards_of("cVoidBeast"), ogres = p.cards_of("cVoidOgre");
        const auto beasts_burnt = [&] {
            for (const Card& b : beasts)
                if (p.exists(b.id) && bot::road::BurningOn(p, b.id) == 0 && p.var(b.id, "currentHP").real() >= 11) return false;
            return true;
        };
        const auto lord_burnt = [&] { return !p.exists(lord) || bot::road::BurningOn(p, lord) > 0 || p.var(lord, "currentHP").real() < 25; };
        const auto ogre_burnt = [&] {
            for (const Card& o : ogres)
                if (!p.exists(o.id) || bot::road::BurningOn(p, o.id) > 0 || p.var(o.id, "currentHP").real() < 7) return true;
            return false;
        };
        // Played until every burn the case asks for has been thrown, the beasts' first (what the
        // raze's kept fire once left unburnt), within 2000 frames: an ogre the case keeps whole
        // has had its chance while the beasts were burnt before it.
        // (A lord the case keeps whole is given the whole of it: he is the dearest of the strikers,
        // so his turn comes after the beasts'.)
        PlayBriefly(p, 2000, [&] {
            return c.beasts_burnt && beasts_burnt() && (!c.lord || (c.lord_burnt && lord_burnt())) && (!c.ogre_burnt || ogre_burnt());
        });
        if (c.beasts_burnt) {
            EXPECT_TRUE(beasts_burnt()) << "a beast was not burnt\n" << Describe(p.cards());
        } else {
            EXPECT_EQ(p.count_of("cFireball"), c.fireballs) << "the king's fireballs were thrown\n" << Describe(p.cards());
            for (const Card& b : beasts) EXPECT_TRUE(p.exists(b.id) && bot::road::BurningOn(p, b.id) == 0) << Describe(p.cards());
        }
        if (c.lord) {
            EXPECT_EQ(lord_burnt(), c.lord_burnt) << Describe(p.cards());
        }
        EXPECT_EQ(ogre_burnt(), c.ogre_burnt) << Describe(p.cards());
    }
}

// Once the south is open, no spell page is bought past two or those the reagents beyond the
// heals' floor of four make fireballs of: seed 17's board of day 147 held 22 pages, bought with
// its chests' stardrops, and no reagent, and the witch fell the next night with no heal. Before
// the south opens the store is laid in as before, and the reagents are never held back.
TEST_F(BotRoad, TheSouthsSpellPagesAreBoughtOnlyForTheReagentsAtHand)
{
    Player& p = Load("bot/boards/seed16_day133_hub");
    if (HasFatalFailure()) return;
    const double w = p.cards_of("cWitch").at(0).id;
    struct Case {
        bool south;
        int reagents, pages;
        const char* key;
        bool overstocked;
    };
    int reagents = 0, pages = 0;
    for (const Case& c : {Case{false, 0, 2, "cSpellPage", false}, Case{true, 0, 2, "cSpellPage", true}, Case{true, 7, 2, "cSpellPage", false},
                          Case{true, 7, 3, "cSpellPage", true}, Case{true, 7, 3, "cReagents", false}, Case{true, 7, 3, "cSilversage", false}}) {
        SCOPED_TRACE(std::string(c.key) + (c.south ? ", the south open, " : ", the south closed, ") + std::to_string(c.reagents) + " reagents, " +
                     std::to_string(c.pages) + " pages");
        ASSERT_TRUE(p.s().set_global("southExpansionsPerformed", knl::Value(c.south ? 1.0 : 0.0)).ok);
        LayBeside(p, w, "cReagents", c.reagents - reagents);
        LayBeside(p, w, "cSpellPage", c.pages - pages);
        if (HasFatalFailure()) return;
        reagents = c.reagents, pages = c.pages;
        ASSERT_EQ(p.count_of("cReagents"), c.reagents);
        ASSERT_EQ(p.count_of("cSpellPage"), c.pages);
        EXPECT_EQ(bot::road::Overstocked(p, c.key), c.overstocked);
    }
}

// The ogre bred overnight in a hive's slot is burnt for a warrior lying ready first thing in the
// morning, the two fireballs thrown before the witch's heals and other work: thrown after them,
// seed 17's warrior went into the slot some 2800 frames into the day and struck three times a
// day (here: the ogre burnt in the bot's first moves). Late in the day no ogre is burnt: the slot is bred anew at nightfall, and the light left
// gives the warrior fewer than two strikes for the two fireballs. Seed 10's chef board of day 27
// with the south opened, a hive (its ogre in its slot), an armed warrior and two dozen fireballs
// laid beside the witch: the king's seventeen and the last hive's own four (two mornings' ogres).
// With twenty, enough for the king's fight but not for both, the last hive waits: counted
// together, the two thrown at its ogre made the board unready again and the warrior left the
// bare slot to be bred anew.
TEST_F(BotRoad, TheSlotsOgreIsBurntForAWarriorAtDawnNotAtDusk)
{
    struct Case {
        double day_gone;  // the part of the day's light gone
        int fireballs;
        bool burnt;
    };
    for (const Case& c : {Case{0.0, 24, true}, Case{0.6, 24, false}, Case{0.0, 20, false}}) {
        SCOPED_TRACE(std::to_string(c.day_gone) + " of the day gone, " + std::to_string(c.fireballs) + " fireballs");
        double w = -1, hive = -1, warrior = -1;
        Player& p = ChefSouthWithAHive(&w, &hive);
        if (HasFatalFailure()) return;
        const double ogre = p.cards_of("cVoidOgre").at(0).id;
        ASSERT_NE(p.var(ogre, "buildingSlotID").real(), -1) << "the ogre is not in the hive's slot";
        bot::MakeCardBeside(p, "cFamiliarWarrior", w, &warrior);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.s().set_var(warrior, "attackBonus", knl::Value(1.0)).ok);
        LayBeside(p, w, "cFireball", c.fireballs);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(c.day_gone * p.global("dayTimerMax").real())).ok);
        ASSERT_TRUE(bot::road::KingsReady(p)) << "the king's fight is not ready, so the last hive waits";
        PlayBriefly(p, 300);
        if (c.burnt) {
            EXPECT_TRUE(!p.exists(ogre) || bot::road::BurningOn(p, ogre) >= 1) << "the ogre was not burnt\n" << Describe(p.cards());
        } else {
            ASSERT_TRUE(p.exists(ogre));
            EXPECT_EQ(bot::road::BurningOn(p, ogre), 0) << "an ogre was burnt with no light or fireballs left for the raze\n" << Describe(p.cards());
        }
    }
}

// A witch of small blows wears both of the king's arms down the day before his fight: her fight is
// mostly fire, six fireballs at each arm and five at the king, which burn one after another on one
// enemy (some 10,500 frames, more than a day's light), so her plan never found the day for it. The
// victory run's board of day 126 (the king's three standing, the left arm worn down to 2 of its
// 22 hit points, the right arm at 21 of 25, six fireballs) with the witch's blow brought down to
// her own and the plan short of fireballs: as the celestial witch (four more fireballs laid by the
// test, short of the plan with the right arm worn down too) the right arm takes fireballs down to
// its last hit point, never beaten; as the chaos witch (whose blows finish the arms) it is left
// to the king's day, as before.
TEST_F(BotRoad, AWitchOfSmallBlowsWearsBothArmsDownBeforeTheKingsDay)
{
    struct Case {
        const char* witch;
        int more;  // fireballs laid beside the six
    };
    for (const Case& c : {Case{"celestial", 4}, Case{"chaos", 0}}) {
        const std::string witch = c.witch;
        SCOPED_TRACE(witch);
        Player& p = Load("victory_run/chapter92");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(p.s().set_global("currentWitch", knl::Value(witch)).ok);
        const double w = p.cards_of("cWitch").at(0).id;
        ASSERT_TRUE(p.s().set_var(w, "attackBonus", knl::Value(0.0)).ok);
        ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
        LayBeside(p, w, "cFireball", c.more);
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.count_of("cFireball"), 6 + c.more);
        ASSERT_FALSE(bot::road::KingsDay(p)) << "the fireballs make a plan at her blow";
        const double left = p.cards_of("cVoidKing1").at(0).id, right = p.cards_of("cVoidKing3").at(0).id;
        const double left_hp = p.var(left, "currentHP").real(), right_hp = p.var(right, "currentHP").real();
        PlayBriefly(p, 1500);
        ASSERT_TRUE(p.exists(left) && p.exists(right)) << Describe(p.cards());
        const auto burnt = [&](double arm, double hp) { return bot::road::BurningOn(p, arm) > 0 || p.var(arm, "currentHP").real() < hp; };
        ASSERT_EQ(left_hp, 2);
        EXPECT_EQ(burnt(right, right_hp), witch != "chaos") << Describe(p.cards());
        // Worn down to its last hit point at the most, never beaten (a beaten arm stands up whole).
        EXPECT_TRUE(p.var(right, "stackable").truthy() && p.var(right, "currentHP").real() - 4 * bot::road::BurningOn(p, right) >= 1)
            << "the right arm at " << p.var(right, "currentHP").real() << " with " << bot::road::BurningOn(p, right) << " fireballs on it\n"
            << Describe(p.cards());
    }
}

// Once the south's last hive has fallen the king comes that night, and his fight is the witch's
// fire: the void lord (25 hit points, his shieldlings gone) is burnt only with the fireballs past
// the seventeen it asks for of a witch of a blow of one. Seed 10's chef of day 27 (a blow of one)
// made whole, with the south opened, no hive standing, and the void lord and the fireballs laid
// beside her: seventeen are kept, twenty-four burn him.
TEST_F(BotRoad, AfterTheLastHiveTheVoidLordTakesNoFireOfTheKingsFight)
{
    struct Case {
        int fireballs;
        bool burnt;
    };
    for (const Case& c : {Case{17, false}, Case{24, true}}) {
        SCOPED_TRACE(std::to_string(c.fireballs) + " fireballs");
        Player& p = Load("bot/boards/seed10_day27");
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.global("currentWitch").text(), "chef");
        ASSERT_TRUE(p.s().set_global("southExpansionsPerformed", knl::Value(1.0)).ok);
        const double w = p.cards_of("cWitch").at(0).id;
        ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
        double lord = -1;
        bot::MakeCardBeside(p, "cVoidBoss", w, &lord);
        if (HasFatalFailure()) return;
        LayBeside(p, w, "cFireball", c.fireballs);
        if (HasFatalFailure()) return;
        ASSERT_EQ(p.count_of("cFireball"), c.fireballs);
        ASSERT_EQ(p.count_of("cVoidHive"), 0);
        ASSERT_EQ(p.count_of("cVoidShieldling"), 0);
        ASSERT_FALSE(bot::road::NightFells(p)) << "one striker does not fell a whole witch";
        const double full = p.var(lord, "currentHP").real();
        PlayBriefly(p, 1500);
        if (c.burnt) {
            EXPECT_TRUE(!p.exists(lord) || bot::road::BurningOn(p, lord) > 0 || p.var(lord, "currentHP").real() < full)
                << "the lord was not burnt\n" << Describe(p.cards());
        } else {
            EXPECT_EQ(p.count_of("cFireball"), c.fireballs) << "the king's fireballs were thrown\n" << Describe(p.cards());
            ASSERT_TRUE(p.exists(lord));
            EXPECT_EQ(p.var(lord, "currentHP").real(), full) << Describe(p.cards());
        }
    }
}
