// The player bot's phoenix road on boards of its own, each loaded from the title and played on for
// a day: the phoenix witch's day-22 board from a run of seed 7, where her phoenix had lain on a
// pile of stardrops and a land since day 18 (no move took a familiar off a pile it lay on) while
// the first faerie city's fighter struck her every night; and her day-60 board of seed 19, where
// she lay on the phoenix flame's blueprint that only her phoenix may cast, and her ember hearth
// lay loose beside a full village; and her day-100 board of seed 19 cut to the witch and twelve
// potions, taken back to the days before the temple's blueprint was learned, where the purchase
// of the temple's spell waits on nothing but the potions, or to those before the nexus village's,
// the last key the Third Waypoint's blueprint waits for.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/game/bot/bot.h"
#include "tests/game/bot/expand.h"
#include "tests/game/bot/loaded_board.h"
#include "tests/game/bot/midroad.h"
#include "tests/game/bot/phoenix.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;

// A board of the phoenix witch's loaded from the title on the seed it was played with, and the
// bot playing on from it to the next morning (or for a number of frames).
class BotPhoenix : public ::testing::Test {
protected:
    void load(int seed, const std::string& folder)
    {
        m_seed = seed;
        m_game = Boot(seed, CommittedFiles(folder));
        ASSERT_TRUE(m_game->started()) << m_game->error();
        m_p = std::make_unique<Player>(*m_game);
        m_p->s().set_drawing(false);
        LoadTheFirstSlot(*m_p);
        if (HasFatalFailure()) return;
        ASSERT_EQ(m_p->global("currentWitch").text(), "phoenix");
        m_first = m_p->global("currentDay").to_int();
    }
    bot::Result play_a_day(uint64_t frames)
    {
        bot::Options o;
        o.seed = m_seed;
        o.last_day = m_first + 1;
        o.round_trip_every = 0;
        const bot::Result r = bot::PlayOn(*m_p, o, frames);
        RecordProperty("frames", std::to_string(m_p->s().frame()));
        return r;
    }
    std::unique_ptr<scenario::Scenario> m_game;
    std::unique_ptr<Player> m_p;
    int m_seed = 0;
    int m_first = 0;
};

// Whether the card lies alone: the top and bottom of a stack of its own.
bool alone(Player& p, double id)
{
    for (const Card& c : p.cards())
        if (c.id != id && c.top == p.card(id).top) return false;
    return true;
}

TEST_F(BotPhoenix, ThePhoenixLeftOnAPileComesOffAndFightsTheCitysFighter)
{
    load(7, "phoenix_on_a_pile");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const std::vector<Card> phoenixes = p.cards_of("cFamiliarPhoenix");
    ASSERT_EQ(phoenixes.size(), 1u) << Describe(p.cards());
    const double phoenix = phoenixes[0].id;
    ASSERT_EQ(p.card(phoenix).state, "stacked") << "the board holds the fault: the phoenix lies on a pile";
    ASSERT_FALSE(alone(p, phoenix));
    const std::vector<Card> fighters = p.cards_of("cFaerieFighter");
    ASSERT_EQ(fighters.size(), 1u) << Describe(p.cards());
    const double fighter = fighters[0].id, fighter_hp = p.var(fighter, "currentHP").real();

    const bot::Result r = play_a_day(20000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;

    // The phoenix came off the pile: it lies alone, or it fell fighting and left its egg.
    const bool egg = p.count_of("cPhoenixEgg") > 0;
    EXPECT_TRUE(egg || (p.exists(phoenix) && alone(p, phoenix))) << Describe(p.cards());
    // And it fought the city's fighter: struck it or beat it.
    const bool struck = !p.exists(fighter) || p.var(fighter, "currentHP").real() < fighter_hp;
    EXPECT_TRUE(struck) << "the fighter stands whole; " << Describe(p.cards());
}

// The bot's own day-60 board of seed 19 (tests/game/bot/boards/seed19_day60): the witch lies on
// the phoenix flame's blueprint with its ember and mana on it, which the game casts only with
// the phoenix (she was put there, refused, every other day), and the ember hearth lies loose
// beside the one village, whose slots hold three alchemists among the rest. Played on for a day,
// the phoenix casts the fireball, the witch lies on the flame no more, and the hearth stands in a
// slot, where it kindles embers.
TEST_F(BotPhoenix, ThePhoenixCastsTheFlamesFireballAndTheHearthGoesIntoASlot)
{
    load(19, "bot/boards/seed19_day60");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const std::vector<Card> flames = p.cards_of("cPhoenixFlameBlueprint");
    const std::vector<Card> hearths = p.cards_of("cEmberHearth");
    ASSERT_EQ(flames.size(), 1u) << Describe(p.cards());
    ASSERT_EQ(hearths.size(), 1u) << Describe(p.cards());
    const double flame = flames[0].id, hearth = hearths[0].id, witch = p.global("witchCard").real();
    const auto on_flame = [&] {
        std::multiset<std::string> on;
        for (const Card& c : p.cards())
            if (c.id != flame && c.top == p.card(flame).top) on.insert(c.key);
        return on;
    };
    ASSERT_EQ(on_flame(), (std::multiset<std::string>{"cEmber", "cMana", "cWitch"})) << "the board holds the fault";
    ASSERT_EQ(p.var(hearth, "buildingSlotID").real(), -1) << "the board holds the fault: the hearth lies loose";
    const int fireballs = p.count_of("cFireball");

    const bot::Result r = play_a_day(4000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("defeat")) << r.note;

    // The flame's ember went into a fireball of the phoenix's; the witch is off the flame.
    EXPECT_EQ(on_flame().count("cEmber"), 0u) << Describe(p.cards());
    EXPECT_GT(p.count_of("cFireball"), fireballs) << Describe(p.cards());
    EXPECT_NE(p.card(witch).top, p.card(flame).top) << Describe(p.cards());
    // The hearth stands in a village slot.
    ASSERT_TRUE(p.exists(hearth));
    EXPECT_NE(p.var(hearth, "buildingSlotID").real(), -1) << Describe(p.cards());
}

// Whether the witch has learned the key.
bool known(Player& p, const std::string& key)
{
    return p.call("ds_list_find_index", {p.var("oGame", "known_blueprints"), knl::Value(key)}).to_int() >= 0;
}

// The game's table of spell prerequisites as the phoenix run holds it (her edits made): each
// key's first record, what it asks for known and the witch it belongs to ("" for any).
struct Prerequisite {
    std::vector<std::string> required;
    std::string witch;
};
std::map<std::string, Prerequisite> prerequisites(Player& p)
{
    std::map<std::string, Prerequisite> out;
    const knl::Value records = p.global("spellPrerequisites");
    for (int i = 0; i < p.call("array_length", {records}).to_int(); ++i) {
        const knl::Value r = p.call("array_get", {records, knl::Value(i)});
        const std::string key = p.call("variable_struct_get", {r, knl::Value("key")}).text();
        if (out.count(key)) continue;
        const knl::Value req = p.call("variable_struct_get", {r, knl::Value("required")});
        for (int j = 0; req.is_array() && j < p.call("array_length", {req}).to_int(); ++j)
            out[key].required.push_back(p.call("array_get", {req, knl::Value(j)}).text());
        const knl::Value w = p.call("variable_struct_get", {r, knl::Value("witch")});
        out[key].witch = w.is_string() ? w.text() : "";
    }
    return out;
}

// What the witch knows taken back to the day `open` was the one step left on her road: the keys
// `forget` forgotten (`open` among them), and every key that asks for one of them (through the
// table); the other keys the spell choice could offer then are learned, so that it offers `open`
// alone. Returns the keys the choice may offer afterwards.
std::set<std::string> back_to(Player& p, std::set<std::string> forgotten, const std::string& open_one)
{
    const std::map<std::string, Prerequisite> table = prerequisites(p);
    const knl::Value list = p.var("oGame", "known_blueprints");
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [key, pre] : table)
            for (const std::string& r : pre.required)
                if (forgotten.count(r) && forgotten.insert(key).second) grew = true;
    }
    for (const std::string& k : forgotten)
        if (known(p, k)) p.call("ds_list_delete", {list, knl::Value(p.call("ds_list_find_index", {list, knl::Value(k)}).to_int())});
    std::set<std::string> open;
    for (bool grew = true; grew;) {
        grew = false;
        open.clear();
        for (const auto& [key, pre] : table) {
            if (known(p, key) || (!pre.witch.empty() && pre.witch != "phoenix")) continue;
            bool ready = true;
            for (const std::string& r : pre.required) ready = ready && known(p, r);
            if (!ready) continue;
            open.insert(key);
            if (key != open_one) p.call("ds_list_add", {list, knl::Value(key)}), grew = true;
        }
    }
    return open;
}

// Taken back to the temple's blueprint, the one step left before the Second Waypoint's.
std::set<std::string> back_to_the_temple(Player& p)
{
    return back_to(p, {"cSecondWaypointBlueprint", "cTempleOfRitesBlueprint"}, "cTempleOfRitesBlueprint");
}

// The same day-60 board of seed 19: the Second Waypoint's blueprint known (a cap of three
// widenings, none made) and her finds at 45 by day 60, for the moves of her full board filled each
// fast day and the explore card came last in the bot's order, with too little daylight for a find.
// While the finds bring the widening nearer the card is bought early, and played on to the next
// morning she makes her finds in the day's last quarter, which brings no enemy: the game counts
// them toward the fortune teller (or the teller itself comes).
TEST_F(BotPhoenix, TheFindsThatBringAWideningAreMadeInTheDaysQuietQuarter)
{
    load(19, "bot/boards/seed19_day60");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.global("expansionsPerformed").real(), 0);
    ASSERT_EQ(p.global("expansionCap").real(), 3) << "the Second Waypoint's blueprint is known, the Third's not";
    ASSERT_TRUE(bot::expand::FindsCount(p));
    const int finds = p.global("tutorialExploreStep").to_int();
    const int counted = p.global("expansionPreviousExploreCount").to_int();
    const int enemies = p.call("count_violent_enemies", {}).to_int();

    const bot::Result r = play_a_day(20000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_GE(p.global("tutorialExploreStep").to_int(), finds + 2) << "the quiet quarter went by without her finds";
    const bool teller = p.global("fortuneTellerExists").truthy();
    EXPECT_TRUE(teller || p.global("expansionPreviousExploreCount").to_int() >= counted + 2)
        << "counted " << p.global("expansionPreviousExploreCount").to_int() << " from " << counted;
    EXPECT_LE(p.call("count_violent_enemies", {}).to_int(), enemies) << "a find brought an enemy; " << Describe(p.cards());
}

// The same day-60 board with a fortune teller laid beside the witch (its chest asks for fifteen
// stardrops), forty stardrops in the storage chest and a pile of thirty laid far from the chest,
// as the middle game's piles lie: one pile reaching eleven hundred units down the board, the
// tallest on the board. Carried whole, such a pile found no free spot and stayed where it lay
// (seed 15's chest stood empty for a week with 72 stardrops loose); taken the chest's room at a
// time, the nearest first, the chest fills and the board widens by the second morning.
TEST_F(BotPhoenix, TheFortuneChestIsFilledFromATallPileOfStardrops)
{
    load(19, "bot/boards/seed19_day60");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.global("expansionsPerformed").real(), 0);
    const double w = p.global("witchCard").real();
    ASSERT_TRUE(p.exists(w));
    double teller = -1;
    bot::MakeCardBeside(p, "cFortuneTeller", w, &teller);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.until([&] { return p.count_of("cFortuneChest") == 1; }, 120)) << Describe(p.cards());
    const double chest = p.cards_of("cFortuneChest")[0].id;
    ASSERT_EQ(p.var(chest, "storageChestContainsCountMax").real(), 15);
    // A pile of thirty, as the bot's own piling keeps them: one stardrop at a free spot well
    // away from the chest, then each next one made onto its stack.
    const Card at = p.card(chest);
    const std::pair<double, double> offsets[] = {{1800, -900}, {-1800, -900}, {1800, 300}, {-1800, 300}, {0, -1500}, {900, -1400}, {-900, -1400}};
    int piles = 0;
    for (const auto& [dx, dy] : offsets) {
        if (piles == 1) break;
        p.into_view(at.x + dx, at.y + dy);
        double x = 0, y = 0;
        if (!p.free_spot(at.x + dx, at.y + dy, &x, &y) || std::hypot(x - at.x, y - at.y) < 1400) continue;
        std::set<double> before;
        for (const Card& c : p.cards_of("cStardrop")) before.insert(c.id);
        p.call("create_card", {knl::Value("cStardrop"), knl::Value(x), knl::Value(y), knl::Value(false)});
        p.s().step(10);
        double first = -1;
        for (const Card& c : p.cards_of("cStardrop"))
            if (!before.count(c.id)) first = c.id;
        ASSERT_GE(first, 0);
        for (int i = 1; i < 30; ++i)
            p.call("create_card", {knl::Value("cStardrop"), knl::Value(x), knl::Value(y), knl::Value(false), knl::Value(true),
                                   knl::Value(false), knl::Value(first)});
        p.s().step(60);
        int in_pile = 0;
        for (const Card& c : p.cards()) in_pile += c.top == p.card(first).top;
        ASSERT_GE(in_pile, 30) << Describe(p.cards());
        ++piles;
    }
    ASSERT_EQ(piles, 1) << "no room for the pile far from the chest";
    // The stardrops the road keeps out of the chest lie in the board's storage chest.
    const std::vector<Card> boxes = p.cards_of("cStorageChest");
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(p.var(boxes[0].id, "storageChestContainsCount").real(), 0);
    ASSERT_TRUE(p.s().set_var(boxes[0].id, "storageChestContains", knl::Value("cStardrop")).ok);
    ASSERT_TRUE(p.s().set_var(boxes[0].id, "storageChestContainsCount", knl::Value(40.0)).ok);
    // Every pile the chest could take from lies far from it.
    for (const Card& c : p.cards_of("cStardrop"))
        if (c.state == "placed") {
            EXPECT_GT(std::hypot(c.x - at.x, c.y - at.y), 1000) << Describe(p.cards());
        }

    // Played on to the second morning: a pile first set down within reach is carried on by the
    // next move, and a move that found no spot waits a while before it is tried again.
    bot::Options o;
    o.seed = m_seed;
    o.last_day = m_first + 2;
    o.round_trip_every = 0;
    // Played no further than the widening.
    o.until = [&] { return p.global("expansionsPerformed").real() >= 1; };
    const bot::Result r = bot::PlayOn(p, o, 9000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_EQ(p.global("expansionsPerformed").real(), 1) << "the chest holds "
        << (p.exists(chest) ? p.var(chest, "storageChestContainsCount").real() : -1.0) << "; " << Describe(p.cards());
}

// Seed 19's board of day 100 (tests/game/bot/boards/seed19_day100_potions): the witch and twelve
// potions, the next spell's price eleven. The test takes what she knows back to the temple's
// blueprint (back_to_the_temple), as it stood on seed 3's board of day 31: twenty potions loose,
// the temple's blueprint one purchase away, and the bot buying no spell (its purchase comes last
// in its order, and her days were full) for the forty days its road stalled at eight First
// Waypoints on a full board with no widening allowed. The spell is due before the day's other
// work, the road's unknown keys rank over her late road's, and played on, the temple's blueprint
// is bought and the purchase is due no more (one potion left, below the next price).
TEST_F(BotPhoenix, TheSpellOnTheWayToTheSecondWaypointIsBoughtBeforeTheDaysWork)
{
    load(19, "bot/boards/seed19_day100_potions");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_TRUE(known(p, "cSecondWaypointBlueprint"));
    ASSERT_EQ(back_to_the_temple(p), (std::set<std::string>{"cTempleOfRitesBlueprint"}));
    for (const char* k : {"cTrainingCampPhoenixBlueprint", "cSorcerersSchoolPhoenixBlueprint", "cBottleVillageBlueprint", "cEmberHearthBlueprint"})
        ASSERT_TRUE(known(p, k)) << k << ": her temple asks for the four";
    ASSERT_EQ(p.count_of("cPotion"), 12);
    ASSERT_EQ(bot::midroad::SpellPrice(p), 11);
    EXPECT_FALSE(bot::midroad::SpellDue(p)) << "the middle road's purchase waits for the Second Waypoint's blueprint";
    EXPECT_TRUE(bot::phoenix::SpellDue(p)) << "the temple's blueprint is open and the potions pay its price";

    // The ranks in the choice: the road's unknown keys over the soul link, which is her best late
    // spell; a key she knows keeps the rank it has (it is a building's rank then).
    struct Rank {
        const char* key;
        int given;
        bool raised;
    };
    const Rank ranks[] = {{"cTempleOfRitesBlueprint", 0, true},
                          {"cSecondWaypointBlueprint", 12, true},
                          {"cCapriPenBlueprint", 5, false},
                          {"cGemForgeBlueprint", 3, false}};
    const int soul_link = bot::phoenix::SpellRank(p, "cSoulLinkBlueprint", 0);
    for (const Rank& r : ranks) {
        SCOPED_TRACE(r.key);
        const int rank = bot::phoenix::SpellRank(p, r.key, r.given);
        if (r.raised) EXPECT_GT(rank, soul_link);
        else EXPECT_EQ(rank, r.given);
    }

    const int purchases = p.global("statsSpellPurchases").to_int();

    const bot::Result r = play_a_day(2000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(p.global("statsSpellPurchases").to_int(), purchases + 1) << Describe(p.cards());
    EXPECT_TRUE(known(p, "cTempleOfRitesBlueprint")) << Describe(p.cards());
    EXPECT_LE(p.count_of("cPotion"), 1);
    EXPECT_FALSE(bot::phoenix::SpellDue(p)) << "one potion pays no price";
}

// The same board of day 100 taken back to the nexus village's blueprint (back_to): the Second
// Waypoint's blueprint learned, the Third Waypoint's waiting for the nexus village's, its last
// prerequisite, and the nexus village's the one key the choice offers; no blueprint of the road's
// own (the hub's, the Third Waypoint's, the forges') is open. So stood seed 17's celestial witch
// of day 100 (four Second Waypoints standing, the nexus village's open in a pool of seven; seed
// 11's phoenix witch of day 60 stood a step further back, the magnet's open): the purchase
// waited for three prices' worth of potions (33 here). Played on from seed 17's day-100 save the
// nexus village's blueprint was learned on day 111, the Third Waypoint's not by day 112; with the
// purchase at one price's worth, the nexus village's on day 106 and the Third Waypoint's on day
// 110. A key on the way to the road's blueprints is bought at one price's worth, as they are:
// played on, the nexus village's blueprint is learned, and with it the Third Waypoint's opens.
TEST_F(BotPhoenix, ThePrerequisiteTheThirdWaypointsBlueprintWaitsForIsBoughtAtOnePricesWorth)
{
    load(19, "bot/boards/seed19_day100_potions");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_TRUE(known(p, "cSecondWaypointBlueprint"));
    ASSERT_EQ(back_to(p, {"cThirdWaypointBlueprint", "cNexusVillageBlueprint"}, "cNexusVillageBlueprint"),
              (std::set<std::string>{"cNexusVillageBlueprint"}));
    ASSERT_FALSE(known(p, "cThirdWaypointBlueprint"));
    ASSERT_EQ(p.count_of("cPotion"), 12);
    ASSERT_EQ(bot::midroad::SpellPrice(p), 11);
    EXPECT_FALSE(bot::phoenix::SpellDue(p)) << "her own purchase is for the road before the Second Waypoint's blueprint";
    EXPECT_TRUE(bot::midroad::SpellDue(p)) << "one price's worth buys the key the Third Waypoint's blueprint waits for";
    const int purchases = p.global("statsSpellPurchases").to_int();

    // The morning's first moves: the purchase due comes right after the day's fights, where the
    // bot's own purchase of the potions comes after all its other moves.
    const bot::Result r = play_a_day(500);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(p.global("statsSpellPurchases").to_int(), purchases + 1) << Describe(p.cards());
    EXPECT_TRUE(known(p, "cNexusVillageBlueprint")) << Describe(p.cards());
    EXPECT_LE(p.count_of("cPotion"), 1) << "the price is paid in potions";
    const std::map<std::string, Prerequisite> table = prerequisites(p);
    for (const std::string& k : table.at("cThirdWaypointBlueprint").required)
        EXPECT_TRUE(known(p, k)) << k << ": the Third Waypoint's blueprint is open";
}

// The same day-60 board of seed 19, as seed 7's boards of days 60 and 70 stood: the phoenix let
// go with the pointer on a building in a village slot, where it does nothing (the game gives it
// the slot's id, as if slotted itself), and a voidling made beside the witch. The phoenix comes
// off the building and strikes the voidling. Seed 7's phoenix lay on its slotted First Waypoint
// from day 60 or before while a voidling, and from about day 70 a void beast too, struck the
// witch to her fall on day 73.
TEST_F(BotPhoenix, ThePhoenixLetGoOnASlottedBuildingComesOffItAndFights)
{
    load(19, "bot/boards/seed19_day60");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const std::vector<Card> phoenixes = p.cards_of("cFamiliarPhoenix");
    ASSERT_EQ(phoenixes.size(), 1u) << Describe(p.cards());
    const double phoenix = phoenixes[0].id, witch = p.global("witchCard").real();
    double building = -1;
    for (const Card& c : p.cards())
        if (building < 0 && c.type == "Building" && c.state == "placed" && c.top == c.id && p.var(c.id, "buildingSlotID").real() != -1 &&
            p.var(c.id, "timer").real() <= 0)
            building = c.id;
    ASSERT_GE(building, 0) << "an idle building stands in a slot; " << Describe(p.cards());
    ASSERT_TRUE(p.stack_onto(phoenix, building)) << Describe(p.cards());
    p.s().step(30);
    ASSERT_EQ(p.card(phoenix).state, "stacked");
    ASSERT_EQ(p.card(building).top, phoenix) << "the phoenix lies on the slotted building";
    ASSERT_NE(p.var(phoenix, "buildingSlotID").real(), -1) << "the board holds the fault: the phoenix carries the slot's id";
    double voidling = -1;
    bot::MakeCardBeside(p, "cVoidling", witch, &voidling);
    if (HasFatalFailure()) return;
    const double voidling_hp = p.var(voidling, "currentHP").real();

    const bot::Result r = play_a_day(8000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_NE(p.card(building).top, phoenix) << "the phoenix lies on the building still; " << Describe(p.cards());
    const bool struck = !p.exists(voidling) || p.var(voidling, "currentHP").real() < voidling_hp;
    EXPECT_TRUE(struck) << "the voidling stands whole; " << Describe(p.cards());
}

} // namespace
