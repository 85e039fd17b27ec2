// The player bot on the game as it ships: two fixed seeds played from the title for a fixed number
// of days with the board's invariants checked every day, and the finale from a kept save, where
// the void king falls to the bot and the victory screen shows. BotSweep.OneSeed plays the seed
// and witch given in the environment to the end (scripts/botsweep.sh runs it many times).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "knl_assets.h"
#include "tests/game/bot/board_checks.h"
#include "tests/game/bot/bot.h"
#include "tests/game/bot/expand.h"
#include "tests/game/bot/heals.h"
#include "tests/game/bot/loaded_board.h"
#include "tests/game/bot/road.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;
namespace object = knl_asset::object;

// The days each fixed seed is played for in CI: as many as keep both runs and the finale within
// five minutes on two cores.
constexpr int k_ci_days = 8;

struct SeedCase {
    int seed;
    int witch;
};

class BotSurvives : public ::testing::TestWithParam<SeedCase> {};

TEST_P(BotSurvives, TheFirstDaysWithEveryInvariantHolding)
{
    bot::Options o;
    o.seed = GetParam().seed;
    o.witch = GetParam().witch;
    o.last_day = k_ci_days;
    const bot::Result r = bot::Play(o);
    RecordProperty("frames", std::to_string(r.frames));
    RecordProperty("moves", std::to_string(r.moves));
    EXPECT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_GE(r.day, k_ci_days) << r.note;
    // The bot acts: a run that made no move proves nothing about the board.
    EXPECT_GT(r.moves, 10) << r.note;
}

// Two seeds, two witches: the chaos witch and the celestial one (the selection's default).
INSTANTIATE_TEST_SUITE_P(FixedSeeds, BotSurvives, ::testing::Values(SeedCase{11, 1}, SeedCase{22, 2}),
                         [](const auto& info) { return "Seed" + std::to_string(info.param.seed); });

// One seed, played to its end: KILNARY_BOT_SEED, KILNARY_BOT_WITCH (0 or unset: by the seed),
// KILNARY_BOT_DAYS (the last day, 130 unset), KILNARY_BOT_OUT (where pictures and a broken run's
// save go), KILNARY_BOT_TRIP_EVERY (days between save round trips, 1 unset) and KILNARY_BOT_SAVE_DAYS
// (mornings whose save area is copied into the output folder, e.g. "30,40"). Prints one line
// "bot: seed S witch W outcome O day D frames F cpu C".
TEST(BotSweep, OneSeed)
{
    const char* seed = std::getenv("KILNARY_BOT_SEED");
    if (seed == nullptr) GTEST_SKIP() << "KILNARY_BOT_SEED is not set";
    bot::Options o;
    o.seed = std::atoi(seed);
    if (const char* w = std::getenv("KILNARY_BOT_WITCH")) o.witch = std::atoi(w);
    if (const char* d = std::getenv("KILNARY_BOT_DAYS")) o.last_day = std::atoi(d);
    if (const char* out = std::getenv("KILNARY_BOT_OUT")) o.output_directory = out;
    if (const char* trip = std::getenv("KILNARY_BOT_TRIP_EVERY")) o.round_trip_every = std::atoi(trip);
    o.save_days = bot::DaysOfList(std::getenv("KILNARY_BOT_SAVE_DAYS"));
    o.picture_days = {1, 5, 10, 20, 40, 60, 80, 100, 120};
    const bot::Result r = bot::Play(o);
    std::printf("bot: seed %d witch %s outcome %s day %d frames %llu cpu %.1f moves %d failed %d note %s\n", o.seed,
                r.witch.c_str(), bot::OutcomeName(r.outcome), r.day, static_cast<unsigned long long>(r.frames),
                r.cpu_seconds, r.moves, r.failed_moves, r.note.c_str());
    EXPECT_NE(r.outcome, bot::Outcome::Broken) << r.note;
    EXPECT_NE(r.outcome, bot::Outcome::Stuck) << r.note;
}

} // namespace

namespace {

using namespace scenario_player;
namespace object = knl_asset::object;

// The finale: the kept save of day 126, the void king and both arms standing, played on by the bot
// from the title's load until the king falls and the victory screen shows, then closed.
TEST(BotFinale, TheVoidKingFallsAndTheVictoryScreenShows)
{
    auto game = Boot(105, CommittedFiles("victory_run/chapter92"));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    p.s().set_drawing(false);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("currentDay").real(), 126);
    ASSERT_EQ(p.count_of("cVoidKing2"), 1) << "the king stands";
    bot::Options o;
    o.seed = 105;
    o.last_day = 128;
    o.round_trip_every = 0;
    const bot::Result r = bot::PlayOn(p, o, 30000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("victory")) << r.note << "\n" << Describe(p.cards());
    EXPECT_EQ(r.day, 126) << "the king falls on the day the save was made";

    // ---- the king's fall, the victory screen, and Continue ----
    ASSERT_TRUE(p.until([&] { return p.count(object::oVictoryScreen) == 1; }, 3000)) << "no victory screen";
    EXPECT_EQ(p.count_of("cVoidKing1") + p.count_of("cVoidKing2") + p.count_of("cVoidKing3"), 0) << "all three go";
    EXPECT_TRUE(p.global("playerPaused").truthy()) << "the victory screen holds play";
    EXPECT_TRUE(p.global("achKing").truthy());
    EXPECT_NE(p.var("oTextBox", "text").text().find("Victory!"), std::string::npos) << p.var("oTextBox", "text").text();
    ASSERT_TRUE(p.until([&] { return p.var("oTextBox", "waitToInteract").real() == 0; }, 400));
    p.press(knl::vk_left);
    p.press(knl::vk_enter);
    ASSERT_TRUE(p.until([&] { return p.count(object::oVictoryScreen) == 0; }, 120)) << "Continue did not close it";
    p.s().step(120);
    EXPECT_TRUE(p.global("voidKingDefeated").truthy());
    EXPECT_FALSE(p.global("playerPaused").truthy()) << "play goes on after the victory";
    EXPECT_EQ(p.count_of("cWitch"), 1);
    RecordProperty("frames", std::to_string(p.s().frame()));
}

// The checks of the bot's own run, on boards kept for them.
class BotChecks : public bot::LoadedBoardTest {
protected:
    // A Faerie City made beside the witch by the game's own create_card and let land; its id in
    // *city, and its slot's (free) in *slot. The failures are fatal to the caller.
    void CityBesideTheWitch(Player& p, double* city, double* slot)
    {
        const double witch = p.cards_of("cWitch").at(0).id;
        bot::MakeCardBeside(p, "cFaerieCity1", witch, city);
        if (HasFatalFailure()) return;
        p.s().step(30);
        *slot = -1;
        for (int i = 0; i < p.count(object::oVillageSlot); ++i) {
            const double s = p.call("instance_find", {knl::Value(object::oVillageSlot), knl::Value(i)}).real();
            if (p.var(s, "originVillage").real() == *city) *slot = s;
        }
        ASSERT_GE(*slot, 0) << "the city's slot";
        ASSERT_TRUE(p.var(*slot, "citySlot").truthy());
        ASSERT_EQ(p.var(*slot, "slottedBuildingID").real(), -1) << "the city's slot is free";
    }
};

// Seed 1's day-32 board, cut to the witch, the forest village (five of its six slots) and a
// village upgrade seated in its second slot; the run's round trip saved it on the last frame of
// the upgrade's craft, which then ended in the loaded board's first frame: the upgrade was spent
// and its slot empty on the loaded board only, and the check called the board broken. Here the
// upgrade's timer is moved back so that its craft ends within the frames of the check's own save
// and load (26 and 27 did before the check waited for crafts near their end), and the check finds
// the board the same, after which the craft does end: the village has its sixth slot.
TEST_F(BotChecks, ACraftEndingAtTheSaveLeavesTheSeatsAsTheLoadFindsThem)
{
    for (const int left : {26, 27}) {
        SCOPED_TRACE("the upgrade's timer at " + std::to_string(left));
        std::map<std::string, std::string> files = CommittedFiles("bot/boards/seed1_day32_upgrade");
        std::string& slot = files["Kilnary/savedgame1.save"];
        const size_t upgrade = slot.find("\"key\":\"cVillageUpgrade\"");
        ASSERT_NE(upgrade, std::string::npos);
        const size_t at = slot.find("\"timer\":0.0,", slot.rfind('{', upgrade));
        ASSERT_NE(at, std::string::npos);
        slot.replace(at, 11, "\"timer\":" + std::to_string(left) + ".0");
        auto game = Boot(1, files);
        ASSERT_TRUE(game->started()) << game->error();
        Player p(*game);
        p.s().set_drawing(false);
        LoadTheFirstSlot(p);
        ASSERT_EQ(p.count_of("cVillageUpgrade"), 1);
        EXPECT_EQ(bot::SaveLoadSaveFaults(p), "");
        p.s().step(60);
        ASSERT_EQ(p.count_of("cForestVillage"), 1);
        EXPECT_EQ(p.var(p.cards_of("cForestVillage").at(0).id, "villageSlots").real(), 6) << "the upgrade's craft ended";
        EXPECT_EQ(p.count_of("cVillageUpgrade"), 0) << "the upgrade is spent";
    }
}

// The clouds' step, standing in for a fault of the game's own: once armed, it raises an error no
// script catches, in the middle of whatever frame comes next.
bool g_clouds_fault_armed = false;
void fx_clouds_fault(CInstance*, CInstance*)
{
    if (g_clouds_fault_armed) knl::Throw(knl::Value("a fault the test raised"));
}

// A game that stops on an error of its own (seed 6's day 122 met one in the middle of a move) ends
// the run as broken, named so with the error's report and that morning's save area kept, rather
// than with reads of a game that no longer runs and an exception out of the test.
TEST_F(BotChecks, AGameThatStopsOnAnErrorEndsTheRunAsBrokenWithItsReport)
{
    const std::filesystem::path out = std::filesystem::temp_directory_path() / ("kilnary_bot_stop_" + std::to_string(::getpid()));
    std::filesystem::remove_all(out);
    g_clouds_fault_armed = false;
    auto game = Boot(1, CommittedFiles("bot/boards/seed1_day32_upgrade"),
                     {{"knl_Object_oCloudOverlay_Step_0", reinterpret_cast<KnlFunction>(&fx_clouds_fault)}});
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    p.s().set_drawing(false);
    LoadTheFirstSlot(p);
    const int day = p.global("currentDay").to_int();
    bot::Options o;
    o.seed = 1;
    o.last_day = day + 2;
    o.round_trip_every = 0;
    o.output_directory = out.string();
    int asked = 0;
    o.until = [&] {
        g_clouds_fault_armed = ++asked >= 20;
        return false;
    };
    const bot::Result r = bot::PlayOn(p, o, 20000);
    g_clouds_fault_armed = false;
    EXPECT_FALSE(p.s().running());
    EXPECT_EQ(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_NE(r.note.find("the game stopped"), std::string::npos) << r.note;
    EXPECT_NE(r.note.find("a fault the test raised"), std::string::npos) << "the error's report is in the note\n" << r.note;
    EXPECT_GE(r.day, day);
    EXPECT_NE(r.note.find("day " + std::to_string(r.day) + ", frame"), std::string::npos) << r.note;
    EXPECT_TRUE(std::filesystem::exists(out / ("broken_day" + std::to_string(r.day)) / "Kilnary" / "savedgame1.save")) << r.note;
    std::filesystem::remove_all(out);
}

// A card leaping onto the board when the check saves it: the load sets it down where it was in
// the air, at the front, and a city (seed 6's fortune teller, day 119) lands there with its
// village and its slot's chest, which the board before the save had still to come. The check
// waits for the board to be at rest, and both boards are the same; the leap does end, the city
// with its chest.
TEST_F(BotChecks, ACardInTheAirAtTheSaveLandsBeforeTheCheckSavesIt)
{
    const std::string key = "cFortuneTeller";
    Player& p = Load("bot/boards/seed1_day32_upgrade", 1);
    if (HasFatalFailure()) return;
    const scenario_player::Card witch = p.cards_of("cWitch").at(0);
    double x = 0, y = 0;
    ASSERT_TRUE(p.free_spot(witch.x, witch.y, &x, &y));
    const size_t before = p.cards_of(key).size();
    // Made by the game's own create_card with its leap, as a find or an arrival is.
    p.call("create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(true)});
    ASSERT_EQ(p.cards_of(key).size(), before + 1);
    ASSERT_EQ(p.var(p.cards_of(key).back().id, "state").text(), "jump");
    EXPECT_EQ(bot::SaveLoadSaveFaults(p), "");
    ASSERT_EQ(p.cards_of(key).size(), before + 1);
    for (const scenario_player::Card& c : p.cards_of(key)) {
        EXPECT_NE(p.var(c.id, "state").text(), "jump");
    }
    EXPECT_EQ(p.count_of("cFortuneChest"), 1) << "the teller's chest";
}

// A city that comes down in the last frames of the check's first wait (seed 3's fortune teller,
// day 60) was never seen in the air: the check read the seats before the teller had drawn its
// outline and made its slot's chest, the chest was made in the first frames of the save and seated
// there, and the load seated it where the board before the save had none. The check waits until
// every village and city has its slots and their first cards. Seed 1's board of day 32 with a
// fortune teller made leaping in beside the witch by the game's own create_card, the check begun
// at frames around the one that lets it land in those last frames: both boards are the same, and
// the teller has its chest.
TEST_F(BotChecks, ACityLandingAsTheCheckWaitsMakesItsSlotsCardBeforeTheSeatsAreRead)
{
    const std::string key = "cFortuneTeller";
    const auto teller_leaping_in = [&](Player& p) {
        const scenario_player::Card witch = p.cards_of("cWitch").at(0);
        double x = 0, y = 0;
        ASSERT_TRUE(p.free_spot(witch.x, witch.y, &x, &y));
        p.call("create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(true)});
        ASSERT_EQ(p.count_of(key), 1);
        ASSERT_EQ(p.var(p.cards_of(key).at(0).id, "state").text(), "jump");
    };
    // Seed 1's board loaded from the title and the teller made leaping in; then the test's part.
    const auto on_a_board_with_the_teller_leaping_in = [&](const auto& then) {
        Player& p = Load("bot/boards/seed1_day32_upgrade", 1);
        if (::testing::Test::HasFatalFailure()) return;
        teller_leaping_in(p);
        if (::testing::Test::HasFatalFailure()) return;
        then(p);
    };
    // How many frames the leap takes, on a board of its own.
    int leap = 0;
    on_a_board_with_the_teller_leaping_in([&](Player& p) {
        const double teller = p.cards_of(key).at(0).id;
        while (leap < 200 && p.var(teller, "state").text() == "jump") {
            p.s().step(1);
            ++leap;
        }
        ASSERT_LT(leap, 200) << "the teller lands";
    });
    if (::testing::Test::HasFatalFailure()) return;
    // The check first lets the board run 20 frames.
    for (int begun = std::max(0, leap - 22); begun <= leap - 18; ++begun) {
        SCOPED_TRACE("the check begun " + std::to_string(begun) + " frames into a leap of " + std::to_string(leap));
        on_a_board_with_the_teller_leaping_in([&](Player& p) {
            p.s().step(begun);
            EXPECT_EQ(bot::SaveLoadSaveFaults(p), "");
            EXPECT_EQ(p.count_of(key), 1);
            EXPECT_EQ(p.count_of("cFortuneChest"), 1) << "the teller's chest";
        });
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A Faerie City's slot takes only a witch card or a resource that stacks; a card of another kind
// laid on what the slot holds lies in the slot's stack but not in the slot, and once the cards
// below it are spent it lies loose on the slot's place, as the load sets it down. Seed 15's
// phoenix witch kept a pile of stardrops in the city's slot and found a ruins card that came to
// lie on the pile; a purchase with Shift and a click spent the stardrops, the ruins took the slot
// and the load left it loose, and the check called the board broken (day 71). Seed 16's board of
// day 133 with a Faerie City made beside the witch by the game's own create_card, three stardrops
// made by the storage chest and carried into its slot and a ruins let go on them with the pointer, the hub's rare slot made to
// offer a crystal for the board's stardrops and bought with Shift and a click.
TEST_F(BotChecks, ACardLeftInACitysSlotWhenTheCardsBelowItAreSpentLiesLooseAsTheLoadLaysIt)
{
    Player& p = Load("bot/boards/seed16_day133_hub", 105);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cStardrop"), 0);
    double city = -1, slot = -1;
    CityBesideTheWitch(p, &city, &slot);
    if (HasFatalFailure()) return;

    const double chest = p.cards_of("cStorageChest").at(0).id;
    bot::MakePileBeside(p, "cStardrop", 3, chest);
    if (::testing::Test::HasFatalFailure()) return;
    // The pile carried by its bottom card into the city's slot (a stardrop left behind is spent
    // by the purchase too).
    double bottom = -1;
    for (const Card& c : p.cards_of("cStardrop"))
        if (c.state == "placed" && c.top != c.id) bottom = c.id;
    ASSERT_GE(bottom, 0) << Describe(p.cards());
    p.carry_to(bottom, p.var(slot, "x").real(), p.var(slot, "y").real());
    p.s().step(30);
    const double held = p.var(slot, "slottedBuildingID").real();
    ASSERT_TRUE(held >= 0 && p.card(held).key == "cStardrop") << "stardrops are in the city's slot\n" << Describe(p.cards());
    const double top = p.card(held).top;

    double ruins = -1;
    bot::MakeCardBeside(p, "cRuins", chest, &ruins);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(ruins, top)) << Describe(p.cards());
    p.s().step(30);
    ASSERT_EQ(p.var(ruins, "cardBelow").real(), top) << "the ruins lies on the stardrops";

    double offer = -1;
    bot::OfferAtTheHub(p, "cAncientWaypointBlueprint", "cCrystal", 1, p.count_of("cStardrop"), &offer);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(bot::road::BuyWithShift(p, offer, "cCrystal")) << "the crystal is bought";
    p.s().step(60);
    ASSERT_EQ(p.count_of("cStardrop"), 0) << "the stardrops paid for it";
    ASSERT_TRUE(p.exists(ruins));
    EXPECT_EQ(p.var(ruins, "state").text(), "placed");
    EXPECT_NE(p.var(slot, "slottedBuildingID").real(), ruins) << "the city's slot does not hold the ruins";
    EXPECT_EQ(p.var(ruins, "buildingSlotID").real(), -1);
    EXPECT_EQ(bot::SaveLoadSaveFaults(p), "");
}

// A faerie city's slot stands a village's slot row below the city, and a pile of thirty from there
// reaches past the bottom wall wherever the city lies. Seed 16's board of day 133 with a Faerie
// City made beside the witch by the game's own create_card, two piles of fifteen reagents made
// beside the storage chest, the first carried by its bottom card into the city's slot and the
// second let go on it with the pointer: the city rises to the board's top, the slotted pile sheds
// the cards that do not fit (they come down loose), and what stays in the slot comes to rest, each
// card under the one below it, its top taken by a press. Before, the wall check pushed the pile
// back every frame and its slot pulled it back, its upper cards were pushed into the top wall and
// held there, and no press took any of its cards (seed 8's board from day 100 on).
TEST_F(BotChecks, ThirtyReagentsInACitysSlotComeToRestAndTheirTopIsTaken)
{
    Player& p = Load("bot/boards/seed16_day133_hub", 105);
    if (HasFatalFailure()) return;
    p.careful_grip();
    p.measure_each_card();
    ASSERT_EQ(p.count_of("cReagents"), 0);
    double city = -1, slot = -1;
    CityBesideTheWitch(p, &city, &slot);
    if (HasFatalFailure()) return;

    // Thirty made in one pile, its upper fifteen taken off it by the sixteenth card's strip.
    const double chest = p.cards_of("cStorageChest").at(0).id;
    bot::MakePileBeside(p, "cReagents", 30, chest);
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<Card> made = p.cards_of("cReagents");
    std::sort(made.begin(), made.end(), [](const Card& a, const Card& b) { return a.y < b.y; });
    ASSERT_EQ(made.front().state, "placed");
    for (const Card& c : made) ASSERT_EQ(c.top, made.front().top) << "the thirty lie in one pile\n" << Describe(made);
    const std::vector<double> bottoms = {made[0].id, made[15].id};
    double x = 0, y = 0;
    p.into_view(made[15].x, made[15].y);
    ASSERT_TRUE(p.free_spot(made[15].x, made[15].y, &x, &y, made.back().y - made[15].y));
    p.carry_to(bottoms[1], x, y);
    p.s().step(30);
    ASSERT_EQ(p.card(bottoms[1]).state, "placed") << Describe(p.cards());
    p.carry_to(bottoms[0], p.var(slot, "x").real(), p.var(slot, "y").real());
    p.s().step(30);
    ASSERT_EQ(p.var(slot, "slottedBuildingID").real(), bottoms[0]) << "the first pile is in the city's slot\n" << Describe(p.cards());
    // Any reagent the carries left apart goes on the slotted pile first, the upper fifteen last.
    for (int guard = 0; guard < 4; ++guard) {
        double apart = -1;
        for (const Card& c : p.cards_of("cReagents"))
            if (c.top != p.card(bottoms[0]).top && c.top != p.card(bottoms[1]).top) apart = c.id;
        if (apart < 0) break;
        ASSERT_TRUE(p.drop_onto(apart, p.card(bottoms[0]).top)) << Describe(p.cards());
        p.s().step(10);
    }
    ASSERT_TRUE(p.drop_onto(bottoms[1], p.card(bottoms[0]).top)) << Describe(p.cards());
    p.s().step(600);

    ASSERT_EQ(p.count_of("cReagents"), 30);
    ASSERT_EQ(p.var(slot, "slottedBuildingID").real(), bottoms[0]) << Describe(p.cards());
    const double top = p.card(bottoms[0]).top;
    std::vector<Card> pile;
    for (const Card& c : p.cards_of("cReagents"))
        if (c.top == top) pile.push_back(c);
    EXPECT_GE(pile.size(), 20u) << "the slot keeps what fits of the pile";
    EXPECT_LT(pile.size(), 30u) << "thirty stand in the city's slot\n" << Describe(p.cards());
    p.s().step(60);
    const double floor = p.num("oMapMarkerBottomRight", "y"), ceiling = p.num("oMapMarkerTopLeft", "y");
    for (const Card& was : pile) {
        SCOPED_TRACE(was.id);
        const Card c = p.card(was.id);
        EXPECT_LT(std::hypot(c.x - was.x, c.y - was.y), 1) << "the pile is not at rest";
        EXPECT_GT(p.var(c.id, "bbox_top").real(), ceiling - 1) << "a reagent lies in the top wall";
        EXPECT_LT(p.var(c.id, "bbox_bottom").real(), floor + 1) << "a reagent lies in the bottom wall";
        if (c.state != "stacked") continue;
        // A card in a slot's stack stops short of its place by less than 1/0.6 of a unit.
        const Card below = p.card(p.var(c.id, "cardBelow").real());
        EXPECT_LT(std::abs(c.x - below.x), 2) << "a reagent lies beside the one below it";
        EXPECT_NEAR(c.y - below.y, p.var(c.id, "cardStackY").real(), 2) << "a reagent lies apart from the one below it";
    }
    EXPECT_EQ(bot::BoardFaults(p), "");
    // The pile's top is taken and put down apart.
    const Card t = p.card(top);
    p.into_view(t.x, t.y);
    ASSERT_TRUE(p.free_spot(t.x, t.y, &x, &y));
    p.carry_to(top, x, y);
    p.s().step(30);
    EXPECT_EQ(p.card(top).top, top) << "the pile's top was not taken\n" << Describe(p.cards());
    EXPECT_EQ(p.card(top).state, "placed");
}

// A card carried onto a card across the board, too far from it for the two to show at once:
// seed 11's phoenix witch had a pile by the left wall whose cards were to go onto piles to the
// right, and the press, made where the view between the two left the pile beyond the window's
// edge, took nothing on every try. On seed 16's herald board a reagents is made by the left wall
// and a pile of three by the right wall (the game's own create_card), the view on the pile, and
// the one is carried onto the other with the pointer.
TEST_F(BotChecks, ACardCarriedAcrossTheBoardIsTakenInViewAndLetGoOnItsTarget)
{
    Player& p = Load("bot/boards/seed16_day125_herald", 105);
    if (HasFatalFailure()) return;
    p.careful_grip();
    p.measure_each_card();
    const double left = p.num("oMapMarkerTopLeft", "x"), right = p.num("oMapMarkerBottomRight", "x");
    const double middle = (p.num("oMapMarkerTopLeft", "y") + p.num("oMapMarkerBottomRight", "y")) * 0.5;
    ASSERT_EQ(p.count_of("cReagents"), 0);
    p.call("create_card", {knl::Value("cReagents"), knl::Value(left + 150), knl::Value(middle), knl::Value(false)});
    p.s().step(30);
    const double carried = p.cards_of("cReagents").at(0).id;
    for (int i = 0; i < 3; ++i) {
        p.call("create_card", {knl::Value("cReagents"), knl::Value(right - 150), knl::Value(middle), knl::Value(false)});
        p.s().step(30);
    }
    double target = -1;
    for (const Card& c : p.cards_of("cReagents"))
        if (c.id != carried && c.top == c.id) target = c.id;
    ASSERT_GE(target, 0) << Describe(p.cards());
    const Card a = p.card(carried), b = p.card(target);
    ASSERT_GT(b.x - a.x, 4000) << "the two lie across the board";
    ASSERT_EQ(p.card(carried).top, carried) << "the carried card lies apart\n" << Describe(p.cards());
    // The view drawn in with the plus key: drawn back as far as this board keeps it, the window
    // shows the board from wall to wall.
    for (int i = 0; i < 6; ++i) p.press(187);
    p.s().step(30);
    // The view is on the target, as after work by it; the carry finds its own way to the card.
    p.into_view(b.x, b.y);
    ASSERT_LT(p.board_in_gui(a.x, a.y).x, 0) << "the window shows the carried card";
    ASSERT_TRUE(p.drop_onto(carried, target)) << Describe(p.cards());
    EXPECT_EQ(p.card(carried).top, p.card(target).top);
    EXPECT_EQ(bot::BoardFaults(p), "");
}

// A board of the bot's own (under tests/game/bot/boards/), loaded from the title on the seed it
// was played with, and the bot playing on from it to the morning of a later day.
class BotHeals : public bot::LoadedBoardTest {
protected:
    void load(const std::string& folder, int seed = 17)
    {
        m_seed = seed;
        Load("bot/boards/" + folder, seed);
    }
    // The bot playing on to the morning of `day`, within `frames` frames.
    // With `until`, only until it holds (PlayTo).
    bot::Result play_to(int day, uint64_t frames = 60000, std::function<bool()> until = {})
    {
        return PlayTo(*m_p, m_seed, day, frames, std::move(until));
    }
    // How many cards of the key stand in a village's slot.
    int slotted_of(const std::string& key)
    {
        int n = 0;
        for (const Card& c : m_p->cards_of(key)) n += m_p->var(c.id, "buildingSlotID").real() != -1;
        return n;
    }
    int m_seed = 17;
};

// The bot's own day-40 board of seed 17: the celestial witch at 5 of 10 hit points, the village
// full (the mana extractor and two alchemists), the herbalist of her heals lying idle beside it,
// and the first faerie city's fighter striking every night. Played on for two days, the
// herbalist takes the second alchemist's slot and grows silversage, and the heals it feeds keep
// the witch where the night's blows would have brought her down (she fell on day 45 before).
TEST_F(BotHeals, TheHerbalistTakesASecondAlchemistsSlot)
{
    load("seed17_day40");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.global("currentDay").real(), 40);
    const auto slotted = [&](const std::string& key) { return slotted_of(key); };
    ASSERT_EQ(slotted("cHerbalist"), 0) << "the herbalist lies idle at the start";
    ASSERT_EQ(slotted("cAlchemist"), 2);
    ASSERT_EQ(p.count_of("cFaerieFighter"), 1);
    const double hp = p.var(p.cards_of("cWitch").at(0).id, "currentHP").real();
    const bot::Result r = play_to(42);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_EQ(slotted("cHerbalist"), 1) << Describe(p.cards());
    EXPECT_EQ(slotted("cAlchemist"), 1) << "one alchemist gave its slot";
    // Two nights of the fighter's blows, met with heals.
    EXPECT_GE(p.var(p.cards_of("cWitch").at(0).id, "currentHP").real(), hp);
}

// The same board with the village's second alchemist sold and the loose crystal quarry carried
// into its slot, both by pointer: the village's one alchemist, the quarry and the mana extractor,
// the herbalist idle beside it, the fighter striking every night. While something strikes her
// every night the heals come before the potions: the herbalist takes the one alchemist's slot.
// (On seed 18's day-40 board, a capri pen, an alchemist and an extractor in the forest village,
// the herbalist lay idle from day 31 and the chef fell to a faerie fighter on day 47.)
TEST_F(BotHeals, TheHerbalistTakesTheOnlyAlchemistsSlotWhileSomethingStrikesEveryNight)
{
    load("seed17_day40");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    std::vector<Card> alchemists;
    for (const Card& c : p.cards_of("cAlchemist"))
        if (p.var(c.id, "buildingSlotID").real() != -1) alchemists.push_back(c);
    ASSERT_EQ(alchemists.size(), 2u);
    const Card second = alchemists[1];
    double sell_x = 0, sell_y = 0;
    ASSERT_TRUE(p.bar_button("Sell", &sell_x, &sell_y));
    p.drag_to_gui(second.id, sell_x, sell_y);
    p.s().step(30);
    ASSERT_FALSE(p.exists(second.id)) << "the second alchemist was not sold";
    const std::vector<Card> quarries = p.cards_of("cCrystalQuarry");
    ASSERT_EQ(quarries.size(), 1u);
    const double quarry = quarries[0].id;
    p.into_view(second.x, second.y);
    p.carry_to(quarry, second.x, second.y);
    p.s().step(30);
    ASSERT_NE(p.var(quarry, "buildingSlotID").real(), -1) << "the quarry is not in the freed slot\n" << Describe(p.cards());
    ASSERT_EQ(slotted_of("cHerbalist"), 0);
    ASSERT_EQ(slotted_of("cAlchemist"), 1);
    ASSERT_EQ(p.count_of("cFaerieFighter"), 1);
    // Until the herbalist, in a slot, has grown silversage (this board has no reagents maker, so
    // the silversage is what shows the heals' maker at work; what it grows past a heal or two is
    // sold, so it is looked for as it grows).
    const int silversage = p.count_of("cSilversage");
    const auto grown = [&] { return slotted_of("cHerbalist") == 1 && p.count_of("cSilversage") > silversage; };
    const bot::Result r = play_to(42, 60000, grown);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_TRUE(grown()) << "by day " << r.day << " the herbalist " << (slotted_of("cHerbalist") ? "grew no silversage" : "lies in no slot")
                         << "\n" << Describe(p.cards());
}

// Another day-40 board of the bot's own on seed 17: its envoy trained and lying loose, the first
// faerie city hostile at the friendship it is found with, its fighter in the city's one slot. The
// fighter is worn down to its last hit point here, as the witch's and the fireballs' blows of
// the days before would leave it, so that one day shows the rest: the fighter beaten (at an hour
// that leaves the envoy room for several works), the envoy carried into the freed slot, and its
// works there warming the city before nightfall.
TEST_F(BotHeals, TheEnvoyGoesIntoTheCitysFreedSlot)
{
    load("seed17_day40_envoy");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.global("currentDay").real(), 40);
    ASSERT_EQ(p.count_of("cFamiliarEnvoy"), 1);
    const std::vector<Card> cities = p.cards_of("cFaerieCity0");
    ASSERT_EQ(cities.size(), 1u);
    const double city = cities[0].id;
    ASSERT_EQ(p.var(city, "friendshipState").text(), "Hostile");
    const double friendship = p.var(city, "friendship").real();
    const std::vector<Card> fighters = p.cards_of("cFaerieFighter");
    ASSERT_EQ(fighters.size(), 1u);
    const double fighter = fighters[0].id;
    ASSERT_TRUE(p.s().set_var(fighter, "currentHP", knl::Value(1.0)).ok);
    const bot::Result r = play_to(41);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_FALSE(p.exists(fighter)) << "the fighter of day 40 still stands";
    // Each of the envoy's works warms a hostile city by 1.2 times its rate of 0.02; the fighter
    // falls in the day's first half, which leaves the envoy room for two works or more (the
    // witch, put down beside the fighter she felled, came to rest in the city's slot and kept
    // the envoy out of it for most of a day before).
    EXPECT_GE(p.var(city, "friendship").real(), friendship + 2 * 0.024 - 1e-9) << "the envoy did not work at the city";
}

// The bot's own day-45 board of seed 10 (the chef witch), cut to the witch, the first faerie city
// (hostile), its fighter in the city's slot at 8 of 11 hit points, and the envoy the embassy
// trained on day 37 lying on top of a pile it came down on (a blueprint, a moondrop and a
// stardrop), where it fought nothing and went into no slot for the rest of the run. Played on
// for a day, the envoy comes off the pile and fights the city's fighter for its slot.
TEST_F(BotHeals, TheEnvoyLeftOnAPileComesOffAndFightsForTheCitysSlot)
{
    load("seed10_day45_envoy", 10);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.global("currentDay").real(), 45);
    const std::vector<Card> envoys = p.cards_of("cFamiliarEnvoy");
    ASSERT_EQ(envoys.size(), 1u) << Describe(p.cards());
    const double envoy = envoys[0].id;
    ASSERT_EQ(p.card(envoy).state, "stacked") << "the board holds the fault: the envoy lies on a pile";
    ASSERT_EQ(p.card(envoy).top, envoy);
    const std::vector<Card> fighters = p.cards_of("cFaerieFighter");
    ASSERT_EQ(fighters.size(), 1u) << Describe(p.cards());
    const double fighter = fighters[0].id, fighter_hp = p.var(fighter, "currentHP").real();
    const bot::Result r = play_to(46);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    ASSERT_TRUE(p.exists(envoy)) << Describe(p.cards());
    // Off the pile: lying alone, or at work in the city's slot.
    const Card e = p.card(envoy);
    bool alone = e.top == envoy;
    for (const Card& c : p.cards()) alone = alone && (c.id == envoy || c.top != e.top);
    const double slot = p.var(envoy, "buildingSlotID").real();
    const bool slotted = slot != -1 && p.exists(slot) && p.var(slot, "slottedBuildingID").real() == envoy;
    EXPECT_TRUE((alone && e.state == "placed") || slotted) << Describe(p.cards());
    // The fighter was struck (or beaten, and the one the city sent the next morning stands whole).
    const bool struck = !p.exists(fighter) || p.var(fighter, "currentHP").real() < fighter_hp;
    EXPECT_TRUE(struck) << "the fighter stands at " << fighter_hp << "; " << Describe(p.cards());
}

// The same day-45 board of seed 10 with fireballs enough to fell the city's fighter (four hit
// points each) laid beside the witch. A fireball on a city's fighter buys a night and no more
// while nobody is to befriend the city, and none is thrown at it while the envoy waits for the
// slot lest the witch's blows finish it too late in the day; but where the fire alone fells it,
// it costs her no hit point and frees the slot in the morning. On the bot's road before, seed
// 14's chef lay from day 100 with eight fireballs beside a fighter of nine hit points, healed
// its nightly blow away each morning with her envoy idle, and fell on day 115. Played on for the
// day, the fire fells the fighter, the witch keeps her hit points and the envoy works in the
// slot.
TEST_F(BotHeals, FireballsThatFellTheCitysFighterFreeItsSlotForTheEnvoy)
{
    load("seed10_day45_envoy", 10);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const std::vector<Card> fighters = p.cards_of("cFaerieFighter");
    ASSERT_EQ(fighters.size(), 1u) << Describe(p.cards());
    const double fighter = fighters[0].id, slot = p.var(fighter, "buildingSlotID").real();
    ASSERT_NE(slot, -1) << "the fighter stands in the city's slot";
    ASSERT_EQ(p.count_of("cFireball"), 0);
    const double witch = p.cards_of("cWitch").at(0).id, hp = p.var(witch, "currentHP").real();
    const int balls = int(std::ceil(p.var(fighter, "currentHP").real() / 4));
    ASSERT_GE(balls, 2) << "one fireball or more short of the fighter's hit points on its own";
    for (int i = 0; i < balls; ++i) {
        const Card w = p.card(witch);
        double x = 0, y = 0;
        p.into_view(w.x, w.y);
        ASSERT_TRUE(p.free_spot(w.x + 200, w.y, &x, &y));
        p.call("create_card", {knl::Value("cFireball"), knl::Value(x), knl::Value(y), knl::Value(false)});
        p.s().step(30);
    }
    ASSERT_EQ(p.count_of("cFireball"), balls);
    const double city = p.var(slot, "originVillage").real(), friendship = p.var(city, "friendship").real();
    ASSERT_EQ(p.var(city, "friendshipState").text(), "Hostile");
    const bot::Result r = play_to(46, 3000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_FALSE(p.exists(fighter) && p.var(fighter, "currentHP").real() > 0) << Describe(p.cards());
    EXPECT_EQ(p.count_of("cFireball"), 0) << "the fire was thrown";
    EXPECT_GE(p.var(witch, "currentHP").real(), hp) << "the witch spent hit points on the fighter";
    // The envoy had the freed slot and worked there (each work warms a hostile city by 1.2 times
    // its rate; the night after throws the envoy out while the city stays hostile).
    EXPECT_GT(p.var(city, "friendship").real(), friendship) << "the envoy did not work at the city";
}

// The same day-45 board of seed 10 with a second faerie city made beside the witch, its
// friendship raised to the most, and the envoy carried off its pile into that city's slot: an
// envoy there adds nothing, while the first city, hostile, sends its fighter anew each morning
// (seed 18's chef fell on day 105 with her envoy so, wearing down that fighter). Played on for a
// day, the envoy is taken out of the befriended city's slot.
TEST_F(BotHeals, TheEnvoyLeavesTheSlotOfACityBefriendedToTheFull)
{
    load("seed10_day45_envoy", 10);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const std::vector<Card> envoys = p.cards_of("cFamiliarEnvoy");
    ASSERT_EQ(envoys.size(), 1u) << Describe(p.cards());
    const double envoy = envoys[0].id;
    const std::vector<Card> witches = p.cards_of("cWitch");
    ASSERT_EQ(witches.size(), 1u);
    double befriended = -1;
    bot::MakeCardBeside(p, "cFaerieCity1", witches[0].id, &befriended);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.s().set_var(befriended, "friendship", p.var(befriended, "friendshipMax")).ok);
    p.s().step(10);
    ASSERT_NE(p.var(befriended, "friendshipState").text(), "Hostile");
    double slot = -1;
    const int n = p.count(object::oVillageSlot);
    for (int i = 0; i < n && slot < 0; ++i) {
        const double sl = p.call("instance_find", {knl::Value(object::oVillageSlot), knl::Value(i)}).real();
        if (p.var(sl, "originVillage").real() == befriended) slot = sl;
    }
    ASSERT_GE(slot, 0) << "the new city has no slot";
    p.carry_to(envoy, p.var(slot, "x").real(), p.var(slot, "y").real());
    p.s().step(30);
    ASSERT_EQ(p.var(slot, "slottedBuildingID").real(), envoy) << "the board holds the fault: the envoy in the befriended city's slot";
    const bot::Result r = play_to(46);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    ASSERT_TRUE(p.exists(envoy)) << Describe(p.cards());
    EXPECT_NE(p.var(slot, "slottedBuildingID").real(), envoy) << Describe(p.cards());
}

// The bot's own day-40 board of seed 10 (the chef witch), cut to the witch, the first faerie city
// (hostile) and its fighter, a familiar and a mana, the embassy lying beside the forest village,
// and the village's six slots held by one each of a crystal quarry, the mana extractor, the
// herbalist, an alchemist, the terrain recycler and a first waypoint. The embassy had lain so
// since day 30, no envoy was ever trained, and the witch fell on day 53 to the fighter's blows.
// Played on for a day, the embassy takes a slot (never the heals' makers') and trains the envoy.
TEST_F(BotHeals, TheEmbassyTakesASlotInAFullVillageAndTrainsTheEnvoy)
{
    load("seed10_day40_embassy", 10);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.global("currentDay").real(), 40);
    const auto slotted = [&](const std::string& key) { return slotted_of(key); };
    ASSERT_EQ(p.count_of("cEmbassy"), 1) << Describe(p.cards());
    ASSERT_EQ(slotted("cEmbassy"), 0) << "the embassy lies outside the village at the start";
    for (const char* k : {"cCrystalQuarry", "cManaExtractor", "cHerbalist", "cAlchemist", "cTerrainRecycler", "cFirstWaypoint"})
        ASSERT_EQ(slotted(k), 1) << k << "\n" << Describe(p.cards());
    ASSERT_EQ(p.count_of("cFamiliarEnvoy"), 0);
    const bot::Result r = play_to(41);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_EQ(p.count_of("cFamiliarEnvoy"), 1) << Describe(p.cards());
    // The heals' makers kept their slots.
    EXPECT_EQ(slotted("cHerbalist"), 1) << Describe(p.cards());
    EXPECT_EQ(slotted("cTerrainRecycler"), 1) << Describe(p.cards());
}

// The same board with its crystal quarry gone (taken off the board by the test), and a second
// alchemist, then a quarry, made beside the witch: one slot is free, and the alchemist, an older
// card than the new quarry, lies loose beside it. Within the first moves the quarry has the slot.
// On the bot's road before, loose buildings took free slots in the board's order: seed 14's chef
// had the slot her first village upgrade made taken back by an alchemist, and her quarry lay
// loose from day 80 with no crystal made.
TEST_F(BotHeals, ALooseQuarryTakesAFreeSlotBeforeAnAlchemistWhileNoneWorks)
{
    load("seed10_day40_embassy", 10);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.cards_of("cCrystalQuarry").size(), 1u);
    ASSERT_EQ(slotted_of("cCrystalQuarry"), 1);
    p.call("instance_destroy", {knl::Value(p.cards_of("cCrystalQuarry")[0].id)});
    p.s().step(30);
    ASSERT_EQ(p.count_of("cCrystalQuarry"), 0);
    const double witch = p.cards_of("cWitch").at(0).id;
    const Card w = p.card(witch);
    double x = 0, y = 0;
    p.into_view(w.x, w.y);
    ASSERT_TRUE(p.free_spot(w.x, w.y, &x, &y));
    p.call("create_card", {knl::Value("cAlchemist"), knl::Value(x), knl::Value(y), knl::Value(false)});
    p.s().step(30);
    double alchemist = -1, quarry = -1;
    for (const Card& c : p.cards_of("cAlchemist")) alchemist = std::max(alchemist, c.id);
    bot::MakeCardBeside(p, "cCrystalQuarry", witch, &quarry);
    if (HasFatalFailure()) return;
    ASSERT_GT(quarry, alchemist);
    ASSERT_EQ(slotted_of("cAlchemist"), 1) << "the village's own alchemist works; the new one lies loose";

    const bot::Result r = play_to(41, 1500);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(slotted_of("cCrystalQuarry"), 1) << Describe(p.cards());
    EXPECT_EQ(p.var(alchemist, "buildingSlotID").real(), -1) << "the alchemist waits";
}

// The same day-27 board of seed 10 (the chef at 9 of 10 hit points, her two familiars at their
// last), with a voidling, a heal's blueprint, four silversage and two reagents laid beside the
// witch. The game lets a familiar take part in a blueprint's work only beside the phoenix witch
// or as her apprentice: the chef's familiar laid on the heal with its materials is refused, and
// the materials left there go into a heal of the witch's single lost hit point. On the bot's
// road before, seed 14's chef tried that every day from day 100 on. Played on for a part of the
// day, no familiar goes onto the heal and both reagents are kept for the witch's heals.
TEST_F(BotHeals, NoFamiliarOfTheChefIsLaidOnTheHeal)
{
    load("seed10_day27", 10);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.global("currentWitch").text(), "chef");
    const double witch = p.cards_of("cWitch").at(0).id;
    ASSERT_GE(p.var(witch, "currentHP").real(), p.var(witch, "hp").real() - 1);
    int last_hp = 0;
    for (const Card& c : p.cards())
        if (c.type == "Witch" && c.key.rfind("cFamiliar", 0) == 0) last_hp += p.var(c.id, "currentHP").real() <= 1;
    ASSERT_GE(last_hp, 1) << "a familiar at its last hit point";
    double voidling = -1;
    bot::MakeCardBeside(p, "cVoidling", witch, &voidling);
    if (HasFatalFailure()) return;
    if (p.count_of("cHealBlueprint") == 0) {
        double bp = -1;
        bot::MakeCardBeside(p, "cHealBlueprint", witch, &bp);
        if (HasFatalFailure()) return;
    }
    const int reagents = p.count_of("cReagents") + 2;
    for (const auto& [key, n] : {std::pair<const char*, int>{"cSilversage", 4}, {"cReagents", 2}})
        for (int i = 0; i < n; ++i) {
            const Card w = p.card(witch);
            double x = 0, y = 0;
            p.into_view(w.x, w.y);
            ASSERT_TRUE(p.free_spot(w.x - 200, w.y, &x, &y));
            p.call("create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(false)});
            p.s().step(30);
        }
    ASSERT_EQ(p.count_of("cReagents"), reagents);
    const bot::Result r = play_to(28, 2500);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(p.count_of("cReagents"), reagents) << Describe(p.cards());
    for (const Card& bp : p.cards_of("cHealBlueprint")) EXPECT_EQ(bp.top, bp.id) << Describe(p.cards());
}

// The bot's own day-27 board of seed 10 (the chef witch): her cauldron built beside the village,
// a gem fruit and four ninth honeys lying loose, the witch at 9 of 10 hit points and her two
// familiars at 1 of 5. Within the day a treat is cooked from a fruit and a honey, the heal that
// costs no silversage and no reagent (main's bot sold the fruit as spares, never built the
// cauldron, and its witch fell on day 30); the cauldron stays out of the village's slots.
TEST_F(BotHeals, TheChefCooksAHoneyedTreatInHerCauldron)
{
    load("seed10_day27", 10);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.global("currentDay").real(), 27);
    ASSERT_EQ(p.global("currentWitch").text(), "chef");
    ASSERT_EQ(p.count_of("cCauldron"), 1);
    // The fruit and honey cards lying at the start, by id: a find of the day may bring another.
    const auto ids = [&](const char* key) {
        std::vector<double> out;
        for (const Card& c : p.cards_of(key)) out.push_back(c.id);
        return out;
    };
    const auto gone = [&](const std::vector<double>& before) {
        int n = 0;
        for (const double id : before) n += !p.exists(id);
        return n;
    };
    const std::vector<double> fruit = ids("cGemFruit"), honey = ids("cNinthHoney");
    ASSERT_GE(fruit.size(), 1u);
    ASSERT_GE(honey.size(), 1u);
    ASSERT_EQ(p.count_of("cHoneyedTreat"), 0);
    const auto familiars_hp = [&] {
        double sum = 0;
        for (const Card& c : p.cards())
            if (c.type == "Witch" && c.key.rfind("cFamiliar", 0) == 0) sum += p.var(c.id, "currentHP").real();
        return sum;
    };
    const double familiars = familiars_hp();
    const bot::Result r = play_to(28);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    // The treat lies ready, or a familiar ate it (no night strikes them).
    EXPECT_TRUE(p.count_of("cHoneyedTreat") >= 1 || familiars_hp() > familiars) << Describe(p.cards());
    ASSERT_EQ(p.count_of("cCauldron"), 1) << Describe(p.cards());
    EXPECT_EQ(p.var(p.cards_of("cCauldron")[0].id, "buildingSlotID").real(), -1) << "the cauldron took a village slot";
    // What the treat was cooked from (a fruit is sold no more).
    EXPECT_GE(gone(fruit), 1) << Describe(p.cards());
    EXPECT_GE(gone(honey), 1) << Describe(p.cards());
}

// Seed 17's day-40 board (the celestial witch at 5 of 10 hit points, the first faerie city's
// fighter striking every night), its alchemist's and terrain recycler's blueprints given their
// crystals with the pointer, so that both stacks wait only for her; the alchemist's comes first
// in the board's order. She raises the recycler first: a hurt witch's heals' makers come before
// the rest (seed 6's chef of day 40 raised an alchemist while the recycler's blueprint held its
// crystals, with no reagent on the board, and fell on day 42).
TEST_F(BotHeals, AHurtWitchRaisesTheHealsMakerBeforeAnAlchemist)
{
    load("seed17_day40");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const double w = p.cards_of("cWitch").at(0).id;
    ASSERT_LE(p.var(w, "currentHP").real(), p.var(w, "hp").real() - 2) << "the witch is hurt";
    ASSERT_EQ(p.count_of("cTerrainRecycler"), 0);
    const int alchemists = p.count_of("cAlchemist");
    // The board's own blueprints, each given the rest of its crystals one at a time: a crystal
    // made beside it and carried onto it.
    const auto on_it = [&](double bp) {
        int n = 0;
        for (const Card& c : p.cards_of("cCrystal")) n += c.top == p.card(bp).top;
        return n;
    };
    const auto lay = [&](const char* blueprint, int crystals) {
        const std::vector<Card> bps = p.cards_of(blueprint);
        ASSERT_EQ(bps.size(), 1u) << blueprint;
        const double bp = bps[0].id;
        while (on_it(bp) < crystals) {
            std::vector<double> before;
            for (const Card& c : p.cards_of("cCrystal")) before.push_back(c.id);
            bot::MakePileBeside(p, "cCrystal", 1, bp);
            if (::testing::Test::HasFatalFailure()) return;
            double made = -1;
            for (const Card& c : p.cards_of("cCrystal"))
                if (std::find(before.begin(), before.end(), c.id) == before.end()) made = c.id;
            ASSERT_GE(made, 0);
            ASSERT_TRUE(p.stack_onto(made, bp)) << blueprint << "\n" << Describe(p.cards());
            p.s().step(20);
        }
        ASSERT_EQ(on_it(bp), crystals) << Describe(p.cards());
    };
    lay("cAlchemistBlueprint", 2);
    if (HasFatalFailure()) return;
    lay("cTerrainRecyclerBlueprint", 3);
    if (HasFatalFailure()) return;
    const auto raised = [&] { return p.count_of("cTerrainRecycler") > 0 || p.count_of("cAlchemist") > alchemists; };
    const bot::Result r = play_to(42, 60000, raised);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    ASSERT_TRUE(raised()) << "neither was raised by day " << r.day << "\n" << Describe(p.cards());
    EXPECT_EQ(p.count_of("cTerrainRecycler"), 1) << "the alchemist was raised first\n" << Describe(p.cards());
    EXPECT_EQ(p.count_of("cAlchemist"), alchemists);
}

} // namespace

// A press over a production switch turns it off, whatever card the press was meant for, and a
// village's switch turns off every building in its slots (seed 2's chef fell on day 63 with her
// terrain recycler stopped so for days, and no reagent for a heal). On seed 17's day-40 board an
// alchemist's switch is pressed, then the forest village's: within a few hundred frames of play
// the bot has every switch on again.
TEST_F(BotHeals, ASwitchedOffBuildingAndVillageAreSwitchedOnAgain)
{
    load("seed17_day40");
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const std::vector<Card> villages = p.cards_of("cForestVillage");
    ASSERT_EQ(villages.size(), 1u);
    const double village = villages[0].id;
    std::vector<double> slotted;
    for (const Card& c : p.cards())
        if (c.type == "Building" && p.var(c.id, "buildingSlotID").real() != -1 &&
            p.var(p.var(c.id, "buildingSlotID").real(), "originVillage").real() == village)
            slotted.push_back(c.id);
    ASSERT_EQ(slotted.size(), 3u) << "the extractor and two alchemists in the village's slots";
    const double alchemist = p.cards_of("cAlchemist").at(0).id;
    ASSERT_NE(p.var(alchemist, "buildingSlotID").real(), -1);
    const auto on = [&](double id) { return p.var(id, "productionToggled").truthy(); };
    const auto press_switch = [&](double id) {
        double x = 0, y = 0;
        bot::heals::SwitchAt(p, id, &x, &y);
        p.into_view(x, y);
        p.board_click(x, y);
        p.s().step(5);
    };
    press_switch(alchemist);
    ASSERT_FALSE(on(alchemist)) << "the press did not switch the alchemist off";
    press_switch(village);
    ASSERT_FALSE(on(village)) << "the press did not switch the village off";
    for (const double b : slotted) ASSERT_FALSE(on(b)) << p.card(b).key << " #" << b << " still works";
    bot::Options o;
    o.seed = m_seed;
    o.last_day = 41;
    o.round_trip_every = 0;
    bot::PlayOn(p, o, 600);
    EXPECT_TRUE(on(village)) << "the village is still switched off";
    for (const double b : slotted) EXPECT_TRUE(on(b)) << p.card(b).key << " #" << b << " is still switched off";
}

// A pile that comes down on an enemy (seed 14's fireball blueprint with its next fireball's
// materials came down on the city's fighter on day 46, over the two fireballs thrown at it) keeps
// every blow and every fireball from it: the fighter stood whole for ten days and the chef fell on
// day 56. On seed 10's day-45 board a fireball is thrown at the city's fighter, the envoy taken off
// the pile it lies on, and the pile (a blueprint, a moondrop and a stardrop) let go on the
// fireball; within a few hundred frames of play the bot has taken the pile off again, and nothing
// but the fireball lies on the fighter.
TEST_F(BotHeals, APileThatCameDownOnAnEnemyIsTakenOffIt)
{
    load("seed10_day45_envoy", 10);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const std::vector<Card> fighters = p.cards_of("cFaerieFighter");
    ASSERT_EQ(fighters.size(), 1u) << Describe(p.cards());
    const double fighter = fighters[0].id;
    const auto on_the_fighter = [&] {
        std::vector<std::string> on;
        if (!p.exists(fighter)) return on;
        for (const Card& c : p.cards())
            if (c.id != fighter && c.top == p.card(fighter).top && c.key != "cFireball") on.push_back(c.key);
        return on;
    };
    ASSERT_TRUE(on_the_fighter().empty());
    // The fighter made too strong for the day's blows, so that it stands when the play ends and
    // what lies on it shows (the envoy's blows would fell it as it stands).
    ASSERT_TRUE(p.s().set_var(fighter, "currentHP", knl::Value(60.0)).ok);
    double ball = -1;
    bot::MakeCardBeside(p, "cFireball", fighter, &ball);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.drop_onto(ball, fighter)) << Describe(p.cards());
    // The envoy is taken off the pile (the bot's rescue would take it off the fighter with the
    // pile under it), and the pile is let go on the fireball, where it is no fighter's.
    const double envoy = p.cards_of("cFamiliarEnvoy").at(0).id;
    {
        const Card w = p.card(p.cards_of("cWitch").at(0).id);
        double ex = 0, ey = 0;
        p.into_view(w.x, w.y);
        ASSERT_TRUE(p.free_spot(w.x, w.y, &ex, &ey));
        p.carry_to(envoy, ex, ey);
        p.s().step(10);
        ASSERT_EQ(p.card(envoy).top, envoy) << Describe(p.cards());
    }
    const double stardrop = p.cards_of("cStardrop").at(0).id;
    if (p.card(stardrop).top != p.card(fighter).top) {
        double bottom = stardrop;
        while (p.var(bottom, "cardBelow").real() >= 0 && p.exists(p.var(bottom, "cardBelow").real())) bottom = p.var(bottom, "cardBelow").real();
        p.drop_onto(bottom, ball);
    }
    const std::vector<std::string> drawn = on_the_fighter();
    ASSERT_NE(std::find(drawn.begin(), drawn.end(), "cStardrop"), drawn.end()) << "the pile did not come down on the fighter\n"
                                                                               << Describe(p.cards());
    ASSERT_EQ(std::find(drawn.begin(), drawn.end(), "cFamiliarEnvoy"), drawn.end()) << Describe(p.cards());
    bot::Options o;
    o.seed = m_seed;
    o.last_day = 46;
    o.round_trip_every = 0;
    bot::PlayOn(p, o, 900);
    EXPECT_TRUE(on_the_fighter().empty()) << Describe(p.cards());
}

// The new moon's summons opens a rift of void creatures when its craft ends, and the craft runs
// with the day's clock, four times faster at its fast speed: seed 20's chaos witch sped the clock
// up on day 29 with the summons under a pile of stardrops, and its three voidlings came out under
// the sale. Seed 16's day-133 board (the chaos witch, no enemy) with a summons laid beside the
// witch, its rift 150 frames of the normal clock away, the clock at its normal speed as a load
// leaves it: the bot sells the summons before it speeds the clock up, no rift opens, and the clock
// is sped up once the summons is gone.
TEST_F(BotHeals, TheNewMoonsSummonsIsSoldWithTheClockAtItsNormalSpeed)
{
    load("seed16_day133_hub", 105);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.global("currentWitch").text(), "chaos");
    ASSERT_EQ(p.global("daySpeed").real(), 1);
    double summons = -1;
    bot::MakeCardBeside(p, "cSummonVoid", p.cards_of("cWitch").at(0).id, &summons);
    if (HasFatalFailure()) return;
    ASSERT_GT(p.var(summons, "timer").real(), 150) << "the summons' craft does not run";
    ASSERT_TRUE(p.s().set_var(summons, "timer", knl::Value(150.0)).ok);
    const double rifts = p.global("lunarVoidRiftsOpened").real();
    bot::Options o;
    o.seed = m_seed;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    bot::PlayOn(p, o, 600);
    EXPECT_FALSE(p.exists(summons)) << Describe(p.cards());
    EXPECT_EQ(p.global("lunarVoidRiftsOpened").real(), rifts) << "the rift opened\n" << Describe(p.cards());
    EXPECT_EQ(p.global("daySpeed").real(), p.global("daySpeedFast").real()) << "the clock was not sped up after the sale";
}

// The summons comes down in the night, and the morning's clock runs on at the fast speed the
// night found it at: on seed 1's board of day 61 it had 956 of the clock left at the morning's
// check, some two hundred and forty frames at the fast clock, and the morning's other moves (a
// pack to open, a quest or a familiar to take off a pile) came before the clock was slowed for
// it. Seed 16's day-133 board with the clock at its fast speed, the summons laid beside the
// witch with 300 of the clock left (75 frames at the fast clock), and beside it a card pack, whose
// opening takes longer than that: the clock is slowed and the summons sold first, no rift opens,
// and the pack is opened after.
TEST_F(BotHeals, TheNewMoonsSummonsIsSoldBeforeTheMorningsOtherMoves)
{
    load("seed16_day133_hub", 105);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    const double w = p.cards_of("cWitch").at(0).id;
    double summons = -1, pack = -1;
    bot::MakeCardBeside(p, "cSummonVoid", w, &summons);
    if (HasFatalFailure()) return;
    bot::MakeCardBeside(p, "cCardPack", w, &pack);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.s().set_var(summons, "timer", knl::Value(300.0)).ok);
    const double fast = p.global("daySpeedFast").real();
    ASSERT_GE(fast, 4);
    ASSERT_TRUE(p.s().set_global("daySpeed", knl::Value(fast)).ok);
    const double rifts = p.global("lunarVoidRiftsOpened").real();
    bot::Options o;
    o.seed = m_seed;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    o.until = [&] { return !p.exists(pack) || p.global("lunarVoidRiftsOpened").real() != rifts; };
    bot::PlayOn(p, o, 900);
    EXPECT_FALSE(p.exists(summons)) << Describe(p.cards());
    EXPECT_EQ(p.global("lunarVoidRiftsOpened").real(), rifts) << "the rift opened\n" << Describe(p.cards());
    EXPECT_FALSE(p.exists(pack)) << "the pack was not opened after the sale\n" << Describe(p.cards());
}

// A heal's materials may lie far from its blueprint: the hub's purchases come down beside the
// hub in one pile, and a carry wants both its ends in the window. Seed 16's day-133 board (the
// chaos witch, no enemy, no heal) with the witch at two hit points, a heal's blueprint and two
// silversage beside her and a pile of three reagents laid by the test at the board's far corner,
// beyond what one carry spans with the view centred: the bot brings the pile over whole in hops
// and casts the heal, and the pile then lies within reach of the blueprint for the next heals.
TEST_F(BotHeals, AHealsReagentsAcrossTheBoardAreBroughtOverAndTheHealCast)
{
    load("seed16_day133_hub", 105);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.count_of("cHealBlueprint") + p.count_of("cReagents") + p.count_of("cSilversage"), 0);
    const double w = p.cards_of("cWitch").at(0).id;
    ASSERT_TRUE(p.s().set_var(w, "currentHP", knl::Value(2.0)).ok);
    double bp = -1, sage = -1;
    bot::MakeCardBeside(p, "cHealBlueprint", w, &bp);
    if (HasFatalFailure()) return;
    bot::MakeCardBeside(p, "cSilversage", bp, &sage);
    if (HasFatalFailure()) return;
    p.call("create_card", {knl::Value("cSilversage"), knl::Value(p.card(sage).x), knl::Value(p.card(sage).y), knl::Value(false)});
    // The far corner of the board from the witch, inside its walls.
    const double left = p.num("oMapMarkerTopLeft", "x"), right = p.num("oMapMarkerBottomRight", "x");
    const double top = p.num("oMapMarkerTopLeft", "y"), bottom = p.num("oMapMarkerBottomRight", "y");
    const Card at = p.card(w);
    const double far_x = at.x - left > right - at.x ? left + 300 : right - 300;
    const double far_y = at.y - top > bottom - at.y ? top + 300 : bottom - 300;
    for (int i = 0; i < 3; ++i)
        p.call("create_card", {knl::Value("cReagents"), knl::Value(far_x + 150 * i), knl::Value(far_y), knl::Value(false)});
    p.s().step(40);
    ASSERT_EQ(p.count_of("cReagents"), 3);
    ASSERT_EQ(p.count_of("cSilversage"), 2);
    // The three made one pile, as purchases come down on one.
    const std::vector<Card> made = p.cards_of("cReagents");
    p.into_view(made[0].x, made[0].y);
    for (size_t i = 1; i < made.size(); ++i) ASSERT_TRUE(p.drop_onto(made[i].id, made[0].id)) << Describe(p.cards());
    const double pile = made[0].id;
    ASSERT_EQ(p.card(made.back().id).top, p.card(pile).top);
    ASSERT_FALSE(bot::heals::WithinReach(p, pile, bp)) << "the reagents lie within one carry of the blueprint\n" << Describe(p.cards());
    bot::Options o;
    o.seed = m_seed;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    bot::PlayOn(p, o, 2500);
    EXPECT_GT(p.var(w, "currentHP").real(), 2) << Describe(p.cards());
    ASSERT_TRUE(p.exists(bp));
    ASSERT_TRUE(p.exists(pile)) << Describe(p.cards());
    EXPECT_TRUE(bot::heals::WithinReach(p, pile, bp)) << "the pile was not brought over\n" << Describe(p.cards());
}

// The heals' reagents are laid in whenever a trade slot offers them, paid from the chests' stardrops:
// bought only when a heal lacked one, or by the day's last moves with the loose stardrops alone,
// seed 13's celestial witch met two strikers a night from day 100 with no reagent on the board and
// some 220 stardrops in her chests, bought once on the trader's one day, and fell on day 109.
// Seed 16's day-133 board (the heal in the book, the hub, a chest of 38 stardrops, none loose, no
// reagent, the south closed, the hub's rare slot offering the Ancient Waypoint's blueprint for
// thirty) with the witch made whole and the gem shards' slot set to offer two reagents for twelve:
// three purchases, before the blueprint's, empty the chest to its last two stardrops; with the
// heals' store laid beside her by the test she buys no more.
TEST_F(BotHeals, TheHealsReagentsAreLaidInFromTheChestsWhenOffered)
{
    for (const bool stocked : {false, true}) {
        SCOPED_TRACE(stocked ? "the store at hand" : "no reagent");
        load("seed16_day133_hub", 105);
        if (HasFatalFailure()) return;
        Player& p = *m_p;
        ASSERT_FALSE(bot::road::Late(p));
        ASSERT_TRUE(bot::road::InBook(p, "cHealBlueprint"));
        ASSERT_EQ(p.count_of("cReagents"), 0);
        const double w = p.cards_of("cWitch").at(0).id;
        ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
        const int wanted = bot::heals::HealsReagents(p);
        ASSERT_GE(wanted, 6) << "the store is a few heals' worth";
        if (stocked) {
            bot::MakePileBeside(p, "cReagents", wanted, w);
            if (HasFatalFailure()) return;
        }
        double slot = -1;
        bot::OfferAtTheHub(p, "cGemShard", "cReagents", 2.0, 12.0, &slot);
        if (HasFatalFailure()) return;
        const double chest = p.cards_of("cStorageChest").at(0).id;
        ASSERT_EQ(p.var(chest, "storageChestContainsCount").to_int(), 38);
        bot::Options o;
        o.seed = m_seed;
        o.last_day = p.global("currentDay").to_int() + 1;
        o.round_trip_every = 0;
        bot::PlayOn(p, o, 1500);
        const int stored = p.var(chest, "storageChestContainsCount").to_int();
        if (stocked) {
            EXPECT_EQ(p.count_of("cReagents"), wanted) << "reagents bought past the store\n" << Describe(p.cards());
        } else {
            EXPECT_GE(p.count_of("cReagents"), 6) << Describe(p.cards());
            EXPECT_LE(stored, 2) << "the chest's stardrops did not pay for them first";
        }
    }
}

// A carry of the witch onto a target crowded at the board's wall lets her go on the pile beside
// it, and nothing works there: seed 1's celestial witch came down so on a pile of stardrops on day
// 102 at six hit points and lay on it until late the next day, three voidlings striking her each
// night and her heal's materials at hand. Seed 1's day-32 board (the heal known, its blueprint in
// the book) with the witch at two hit points, two silversage and a reagent beside her, and a pile
// of three stardrops that she is laid on with the pointer: she comes off it and heals within a
// few hundred frames (a work of hers is waited for twenty-four hundred).
TEST_F(BotHeals, AWitchLeftOnAPileOfResourcesComesOffAndHeals)
{
    load("seed1_day32_upgrade", 105);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_EQ(p.global("currentWitch").text(), "celestial");
    ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.0)).ok);
    const double w = p.cards_of("cWitch").at(0).id;
    ASSERT_TRUE(p.s().set_var(w, "currentHP", knl::Value(2.0)).ok);
    bot::MakePileBeside(p, "cSilversage", 2, w);
    if (HasFatalFailure()) return;
    bot::MakePileBeside(p, "cReagents", 1, w);
    if (HasFatalFailure()) return;
    const size_t stardrops = p.cards_of("cStardrop").size();
    bot::MakePileBeside(p, "cStardrop", 3, w);
    if (HasFatalFailure()) return;
    // The pile's top (the three made one pile where they came down).
    const double pile = p.card(p.cards_of("cStardrop").back().id).top;
    ASSERT_EQ(p.cards_of("cStardrop").size(), stardrops + 3);
    ASSERT_TRUE(p.stack_onto(w, pile)) << Describe(p.cards());
    p.s().step(30);
    ASSERT_EQ(p.card(w).state, "stacked");
    const double under = p.var(w, "cardBelow").real();
    ASSERT_EQ(p.card(under).key, "cStardrop");
    bot::Options o;
    o.seed = m_seed;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    bot::PlayOn(p, o, 1800);
    ASSERT_TRUE(p.exists(w));
    EXPECT_GT(p.var(w, "currentHP").real(), 2) << "the heal was not cast\n" << Describe(p.cards());
    EXPECT_TRUE(!p.exists(under) || p.card(w).top != p.card(under).top) << "she lies on the stardrops\n" << Describe(p.cards());
}

// Resources let go on the witch where she lies on a stack are set aside off her, and she heals:
// seed 11's phoenix witch lay on a Second Waypoint's blueprint under five stardrops from day 71
// to her fall on day 86 (her day-70 save played on), the heal's materials at hand. Seed 1's
// day-32 board with the witch at two hit points, two silversage and a reagent beside her; she is
// laid on a pile of three stardrops with the pointer, and four more are made beside that pile.
TEST_F(BotHeals, StardropsLetGoOnTheWitchAreSetAsideAndSheHeals)
{
    load("seed1_day32_upgrade", 105);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.0)).ok);
    const double w = p.cards_of("cWitch").at(0).id;
    ASSERT_TRUE(p.s().set_var(w, "currentHP", knl::Value(2.0)).ok);
    bot::MakePileBeside(p, "cSilversage", 2, w);
    if (HasFatalFailure()) return;
    bot::MakePileBeside(p, "cReagents", 1, w);
    if (HasFatalFailure()) return;
    bot::MakePileBeside(p, "cStardrop", 3, w);
    if (HasFatalFailure()) return;
    const double under = p.card(p.cards_of("cStardrop").back().id).top;
    ASSERT_TRUE(p.stack_onto(w, under)) << Describe(p.cards());
    p.s().step(30);
    bot::MakePileBeside(p, "cStardrop", 4, under);
    if (HasFatalFailure()) return;
    // Made beside the pile she lies on, they leap onto her stack's top, as a sale's stardrops
    // came down on seed 11's witch; any that stay apart are let go on her.
    p.s().step(60);
    const double made = p.cards_of("cStardrop").back().id;
    if (p.card(w).top == w) {
        double foot = made;  // the four's bottom card, which carries the pile
        while (p.var(foot, "cardBelow").real() >= 0) foot = p.var(foot, "cardBelow").real();
        p.stack_onto(foot, w);
        p.s().step(30);
    }
    ASSERT_EQ(p.card(w).state, "stacked");
    ASSERT_NE(p.card(w).top, w) << "stardrops lie on her\n" << Describe(p.cards());
    bot::Options o;
    o.seed = m_seed;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    bot::PlayOn(p, o, 6000);
    ASSERT_TRUE(p.exists(w));
    EXPECT_GT(p.var(w, "currentHP").real(), 2) << "the heal was not cast\n" << Describe(p.cards());
    for (const Card& c : p.cards_of("cStardrop")) EXPECT_NE(p.var(c.id, "cardBelow").real(), w) << "a stardrop lies on her";
}

// A council quest's stack that came down on the witch is lifted off her before its work ends: a
// silver quest's completion uses up whoever works it, and with her in its stack that is the witch
// card. Seed 2's chef lay on a spent heal's blueprint on day 107 when the crystal quest's stack
// was let go on her and its sixth crystal followed; she was gone with ten hit points a hundred
// frames later, and the run ended in defeat. Seed 1's day-32 board (no enemy stands), the witch
// whole, a heal's blueprint, the silver crystal quest and its six crystals made beside her; she is
// laid on the blueprint, the quest on her and the crystals on the quest, with the pointer.
TEST_F(BotHeals, ASilverQuestLetGoOnTheWitchIsLiftedOffHer)
{
    load("seed1_day32_upgrade", 105);
    if (HasFatalFailure()) return;
    Player& p = *m_p;
    ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.0)).ok);
    const double w = p.cards_of("cWitch").at(0).id;
    ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
    double bp = -1, quest = -1;
    bot::MakeCardBeside(p, "cHealBlueprint", w, &bp);
    if (HasFatalFailure()) return;
    bot::MakeCardBeside(p, "cCouncilQuest0Silver", w, &quest);
    if (HasFatalFailure()) return;
    const size_t crystals = p.cards_of("cCrystal").size();
    bot::MakePileBeside(p, "cCrystal", 6, w);
    if (HasFatalFailure()) return;
    std::set<double> made;
    for (const Card& c : p.cards_of("cCrystal"))
        if (c.top == p.card(p.cards_of("cCrystal").back().id).top) made.insert(c.id);
    ASSERT_EQ(made.size(), 6u);
    ASSERT_TRUE(p.stack_onto(w, bp)) << Describe(p.cards());
    p.s().step(10);
    ASSERT_TRUE(p.stack_onto(quest, w)) << Describe(p.cards());
    p.s().step(10);
    // The pile's cards carried over from its bottom up, each grip taking what lies above it.
    int on_the_quest = 0;
    for (int carry = 0; carry < 6 && on_the_quest < 6; ++carry) {
        double from = -1;
        for (const Card& c : p.cards())
            if (made.count(c.id) && c.top != p.card(quest).top && (from < 0 || c.state == "placed")) from = c.id;
        if (from < 0) break;
        p.stack_onto(from, quest);
        p.s().step(10);
        on_the_quest = 0;
        for (const Card& c : p.cards()) on_the_quest += c.key == "cCrystal" && c.top == p.card(quest).top;
    }
    ASSERT_EQ(on_the_quest, 6) << Describe(p.cards());
    ASSERT_EQ(p.cards_of("cCrystal").size(), crystals + 6);
    ASSERT_EQ(p.card(w).top, p.card(quest).top) << "the quest lies on the witch\n" << Describe(p.cards());
    bot::Options o;
    o.seed = m_seed;
    o.last_day = p.global("currentDay").to_int() + 1;
    o.round_trip_every = 0;
    const bot::Result r = bot::PlayOn(p, o, 1200);
    ASSERT_TRUE(p.exists(w)) << "the witch was used up by the quest; " << bot::OutcomeName(r.outcome) << " " << r.note << "\n"
                             << Describe(p.cards());
    EXPECT_EQ(p.var(w, "currentHP").real(), p.var(w, "hp").real());
    EXPECT_TRUE(!p.exists(quest) || p.card(quest).top != p.card(w).top) << "she lies in the quest's stack\n" << Describe(p.cards());
    EXPECT_NE(bot::OutcomeName(r.outcome), std::string("defeat")) << r.note;
}

// A heal's blueprint left holding its two silversage and reagent (a familiar's heal that did not
// take leaves it so) is cast on the witch only where the heal mends its whole two: at a hit point
// short of her most it waits, the materials kept, for the next blow. Seed 9's celestial witch had
// such stacks cast on her at nine of ten on days 42 and 43, a reagent each for one hit point,
// and fell on day 55 for want of reagents. Seed 1's day-32 board (no enemy stands), a heal's
// blueprint beside the witch with its materials let go on it with the pointer.
TEST_F(BotHeals, AHealReadyOnItsBlueprintWaitsForTheWitchToBeTwoShort)
{
    struct Case {
        double hp;
        bool cast;
    };
    for (const Case& c : {Case{9, false}, Case{8, true}}) {
        SCOPED_TRACE("the witch at " + std::to_string(int(c.hp)) + " of 10");
        load("seed1_day32_upgrade", 105);
        if (HasFatalFailure()) return;
        Player& p = *m_p;
        ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.0)).ok);
        const double w = p.cards_of("cWitch").at(0).id;
        ASSERT_EQ(p.var(w, "hp").real(), 10);
        ASSERT_TRUE(p.s().set_var(w, "currentHP", knl::Value(c.hp)).ok);
        double bp = -1;
        bot::MakeCardBeside(p, "cHealBlueprint", w, &bp);
        if (HasFatalFailure()) return;
        for (const char* key : {"cSilversage", "cSilversage", "cReagents"}) {
            double m = -1;
            const size_t before = p.cards_of(key).size();
            const Card b = p.card(bp);
            double x = 0, y = 0;
            p.into_view(b.x, b.y);
            ASSERT_TRUE(p.free_spot(b.x + 200, b.y, &x, &y));
            p.call("create_card", {knl::Value(key), knl::Value(x), knl::Value(y), knl::Value(false)});
            p.s().step(30);
            ASSERT_EQ(p.cards_of(key).size(), before + 1);
            m = p.cards_of(key).back().id;
            ASSERT_TRUE(p.stack_onto(m, bp)) << Describe(p.cards());
            p.s().step(10);
        }
        const auto on_the_blueprint = [&] {
            int n = 0;
            for (const Card& o : p.cards()) n += o.top == p.card(bp).top && o.id != bp && o.type == "Resource";
            return n;
        };
        ASSERT_EQ(on_the_blueprint(), 3);
        const double reagents = p.count_of("cReagents");
        bot::Options o;
        o.seed = m_seed;
        o.last_day = p.global("currentDay").to_int() + 1;
        o.round_trip_every = 0;
        bot::PlayOn(p, o, 1500);
        if (c.cast) {
            EXPECT_EQ(p.var(w, "currentHP").real(), 10) << "the heal was not cast\n" << Describe(p.cards());
            EXPECT_EQ(p.count_of("cReagents"), reagents - 1);
        } else {
            EXPECT_EQ(p.var(w, "currentHP").real(), c.hp) << "the heal was cast for one hit point\n" << Describe(p.cards());
            ASSERT_TRUE(p.exists(bp));
            EXPECT_EQ(on_the_blueprint(), 3) << "the materials left the blueprint\n" << Describe(p.cards());
        }
    }
}

// Once the south is open every enemy standing strikes the witch a hit point a night, and the
// herbalists grow fewer silversage a day than her heals take: none is harvested or sold for
// stardrops. Seed 18's chef sold seven of her herbalist's silversage on the south's first three
// days (112 to 114) whenever she stood mended, and from day 118 on had two to four left, too few
// to mend the night's blows. Seed 10's day-27 board (the herbalist slotted with five silversage on
// it), the witch made whole and eight silversage laid beside her: played on (to the next morning
// at the most), the south opened keeps every silversage while the herbalist grows another; before
// it the herbalist's are harvested as ever.
TEST_F(BotHeals, InTheSouthEverySilversageIsKeptForTheHeals)
{
    for (const bool south : {true, false}) {
        SCOPED_TRACE(south ? "the south open" : "before the south");
        load("seed10_day27", 10);
        if (HasFatalFailure()) return;
        Player& p = *m_p;
        const std::vector<Card> herbalists = p.cards_of("cHerbalist");
        ASSERT_EQ(herbalists.size(), 1u);
        ASSERT_NE(p.var(herbalists[0].id, "buildingSlotID").real(), -1) << "the herbalist works in a slot";
        const double herbalist = herbalists[0].id;
        const auto on_the_herbalist = [&] {
            int n = 0;
            for (const Card& c : p.cards()) n += c.top == p.card(herbalist).top && c.key == "cSilversage";
            return n;
        };
        const int on = on_the_herbalist();
        ASSERT_GT(on, 4) << "silversage to harvest on the herbalist";
        const double w = p.cards_of("cWitch").at(0).id;
        ASSERT_TRUE(p.s().set_var(w, "currentHP", p.var(w, "hp")).ok);
        if (south) {
            ASSERT_TRUE(p.s().set_global("southExpansionsPerformed", knl::Value(1.0)).ok);
        }
        bot::MakePileBeside(p, "cSilversage", 8, w);
        if (HasFatalFailure()) return;
        const int sage = p.count_of("cSilversage");
        // The herbalist grows a silversage every 3600 frames of the day's clock, two or three a
        // day; harvested, it keeps four and the one grown since. Played to the next morning, or
        // until the outcome shows: with the south open, a silversage grown on the herbalist with
        // none gone from the board; before it, a harvest.
        const bot::Result r = play_to(28, 14000, [&] {
            return south ? on_the_herbalist() > std::max(on, 5) && p.count_of("cSilversage") >= sage : on_the_herbalist() < on;
        });
        ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
        if (south) {
            EXPECT_GE(p.count_of("cSilversage"), sage) << "silversage was sold\n" << Describe(p.cards());
            EXPECT_GT(on_the_herbalist(), std::max(on, 5)) << "the herbalist's silversage was harvested\n" << Describe(p.cards());
        } else {
            EXPECT_LE(on_the_herbalist(), 5) << "the harvest sold nothing\n" << Describe(p.cards());
        }
    }
}

// The first two silversage are the herbalist's seed as much as a heal: spent on a heal, they leave
// it nothing to grow from. Seed 10's chef woke on day 15 at two of ten hit points, the first
// voidling at its last hit point beside her, her familiar's blow to fell it and bring the heal,
// the herbalist's blueprint at hand and the board's only two silversage loose. She cast the heal
// with them at once, with nothing left to strike her that night; nothing healed her for the next
// nine days, and the next voidling found her at four and felled her on day 28. With nothing to
// strike her she keeps the silversage; with an enemy come that strikes tonight two hit points are
// her end, and she heals.
TEST_F(BotHeals, TheFirstSilversageWaitForTheHerbalistWhileNothingStrikesTonight)
{
    for (const bool enemy : {false, true}) {
        SCOPED_TRACE(enemy ? "a voidling come" : "nothing to strike her");
        load("seed10_day15", 10);
        if (HasFatalFailure()) return;
        Player& p = *m_p;
        ASSERT_EQ(p.global("currentWitch").text(), "chef");
        const double w = p.cards_of("cWitch").at(0).id;
        ASSERT_EQ(p.var(w, "currentHP").real(), 2);
        ASSERT_EQ(p.count_of("cSilversage"), 2);
        ASSERT_EQ(p.count_of("cHerbalist"), 0);
        ASSERT_EQ(p.count_of("cHerbalistBlueprint"), 1);
        ASSERT_EQ(p.count_of("cVoidling"), 1) << "the first voidling stands at its last hit point";
        if (enemy) {
            bot::MakePileBeside(p, "cVoidling", 1, w);
            if (HasFatalFailure()) return;
            ASSERT_EQ(p.count_of("cVoidling"), 2);
        }
        const int day = p.global("currentDay").to_int();
        const bot::Result r = play_to(day + 1, 8000);
        ASSERT_TRUE(p.exists(w)) << bot::OutcomeName(r.outcome) << " " << r.note;
        EXPECT_GT(p.global("currentDay").to_int(), day) << "the day did not end";
        if (enemy) {
            EXPECT_LT(p.count_of("cSilversage"), 2) << "no heal was cast\n" << Describe(p.cards());
            EXPECT_GE(p.var(w, "currentHP").real(), 3) << "the heal did not outlast the night's blow\n" << Describe(p.cards());
        } else {
            EXPECT_GE(p.count_of("cSilversage"), 2) << "the silversage went on a heal\n" << Describe(p.cards());
            EXPECT_GE(p.var(w, "currentHP").real(), 2) << Describe(p.cards());
        }
    }
}

// Seed 18's day-100 board (the chef: four Second Waypoints in the bottle village's slots, the Third
// Waypoint's blueprint learned, no gem heart on the board), with three gem hearts and a trade hub
// laid beside the witch, so that the first Third Waypoint's materials lie at hand, and an explore
// card beside her; the board has widened three times of its cap of eight, so each find counts
// toward the next widening. The clock is put at the opening of the day's last quarter, whose finds
// bring no enemy. Sent to the card first, as the bot did while the quarter's finds came before all
// else, she explored to nightfall and the waypoint waited for the next day (on this board with the
// armory's blueprint beside it, the armory waited past day 102). The road's work goes first: the
// raising takes 1800 of the quarter's 2250.
class BotWidenings : public bot::LoadedBoardTest {};

TEST_F(BotWidenings, TheRoadsWorkGoesBeforeTheQuietQuartersFinds)
{
    Player& p = Load("bot/boards/seed18_day100_forge", 18);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bot::expand::FindsCount(p));
    ASSERT_EQ(p.count_of("cThirdWaypoint"), 0);
    EXPECT_FALSE(bot::expand::RoadWorkWaits(p)) << "the Third Waypoint waits for a gem heart";
    const double witch = p.global("witchCard").real();
    double made = -1;
    bot::MakeCardBeside(p, "cTradeHub", witch, &made);
    if (HasFatalFailure()) return;
    const Card at = p.card(witch);
    for (int i = 0; i < 3; ++i) {
        double x = 0, y = 0;
        p.into_view(at.x, at.y);
        ASSERT_TRUE(p.free_spot(at.x, at.y, &x, &y));
        p.call("create_card", {knl::Value("cGemHeart"), knl::Value(x), knl::Value(y), knl::Value(false)});
        p.s().step(30);
    }
    ASSERT_EQ(p.count_of("cGemHeart"), 3);
    EXPECT_TRUE(bot::expand::RoadWorkWaits(p)) << Describe(p.cards());
    int cards = 0;
    for (const char* k : {"cExplore", "cExplore1", "cExplore2", "cExplore3"}) cards += p.count_of(k);
    if (cards == 0) {
        const int level = p.global("exploreLevel").to_int();
        bot::MakeCardBeside(p, level == 0 ? "cExplore" : "cExplore" + std::to_string(level), witch, &made);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(p.s().set_global("dayTimer", knl::Value(0.75 * p.global("dayTimerMax").real())).ok);

    const bot::Result r = PlayTo(p, 18, 101, 20000);
    ASSERT_EQ(bot::OutcomeName(r.outcome), std::string("survived")) << r.note;
    EXPECT_GE(p.count_of("cThirdWaypoint"), 1) << "the waypoint waited; " << Describe(p.cards());
}

// Seed 16's day-133 board cut to the chaos witch and the trade hub (so no moondrop is kept for a
// hub still to come), with the ancient empire laid beside her, its first quest (two moondrops)
// and three moondrops: the empire asks for nothing else before its next quest, and each quest it
// gives comes only once the last is answered, so a first quest left lying (the chaos witch's of
// seeds 4 and 8 from the fourth widening on; seed 8's of day 82 with four moondrops beside it)
// held the empire at 0.3 of the 0.8 above which it befriends the witch and gives the Ancient
// Waypoint's blueprint, a sword and a shield. The two moondrops are laid on the quest, which
// pays the empire its friendship and goes (before this the board's beacon took them).
TEST_F(BotWidenings, TheEmpiresFirstQuestIsAnsweredWithTwoMoondrops)
{
    Player& p = Load("bot/boards/seed16_day133_hub", 16);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cTradeHub"), 1);
    const double witch = p.global("witchCard").real();
    double empire = -1, quest = -1;
    bot::MakeCardBeside(p, "cAncientEmpire", witch, &empire);
    if (HasFatalFailure()) return;
    bot::MakeCardBeside(p, "cAncientQuest0", witch, &quest);
    if (HasFatalFailure()) return;
    bot::MakePileBeside(p, "cMoondrop", 3, witch);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.global("ancientEmpireID").real(), empire);
    const double friendship = p.var(empire, "friendship").real();
    ASSERT_NEAR(friendship, 0.3, 1e-9);

    const bot::Result r = PlayTo(p, 16, 134, 6000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(p.count_of("cAncientQuest0"), 0) << "the quest waits; " << Describe(p.cards());
    ASSERT_TRUE(p.exists(empire));
    EXPECT_NEAR(p.var(empire, "friendship").real(), friendship + 0.2, 1e-9);
    EXPECT_EQ(p.count_of("cMoondrop"), 1);
}

// The same board with the empire answered its first quest (friendship 0.5, one quest given) and
// four widenings made: the fifth lays a void hive, taken before only once the south's stock lay
// ready, which this board never holds. Its quest and the sixth's lift the empire past 0.8, and the
// friendship gives the sword this board waits for (no blacksmith, nor its blueprint, learned), as
// on seed 12's chaos board of day 120, whose road had waited for the trade hub's blueprint from
// day 100. With the witch whole and two heals at hand, the fortune chest laid beside her is
// filled from a pile of stardrops and the board widens a fifth time.
TEST_F(BotWidenings, TheChaosWitchWidensForTheEmpiresQuestWhenItIsTheRoadsWayOn)
{
    Player& p = Load("bot/boards/seed16_day133_hub", 16);
    if (HasFatalFailure()) return;
    const double witch = p.global("witchCard").real();
    ASSERT_TRUE(p.s().set_var(witch, "currentHP", p.var(witch, "hp")).ok);
    ASSERT_TRUE(p.s().set_global("expansionsPerformed", knl::Value(4.0)).ok);
    ASSERT_TRUE(p.s().set_global("previousAncientQuest", knl::Value(1.0)).ok);
    double empire = -1, chest = -1;
    bot::MakeCardBeside(p, "cAncientEmpire", witch, &empire);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(p.s().set_var(empire, "friendship", knl::Value(0.5)).ok);
    ASSERT_TRUE(p.s().set_global("expansionsCost", knl::Value(55.0)).ok);
    bot::MakeCardBeside(p, "cFortuneChest", witch, &chest);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.var(chest, "storageChestContainsCountMax").real(), 55);
    bot::MakePileBeside(p, "cSilversage", 4, witch);
    if (HasFatalFailure()) return;
    bot::MakePileBeside(p, "cReagents", 2, witch);
    if (HasFatalFailure()) return;
    // (Each stardrop jumps onto the nearest pile of its key: made five frames apart rather than
    // thirty, they lie in ten piles where they lay in twelve, some 2,100 frames sooner.)
    bot::MakePileBeside(p, "cStardrop", 130, witch, 5);
    if (HasFatalFailure()) return;
    ASSERT_EQ(p.count_of("cBlacksmithBlueprint"), 0);
    ASSERT_FALSE(bot::road::InBook(p, "cBlacksmithBlueprint"));
    ASSERT_FALSE(bot::road::SouthReady(p));
    EXPECT_TRUE(bot::expand::WideningWanted(p));

    const bot::Result r = PlayTo(p, 16, 135, 15000);
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    EXPECT_EQ(p.global("expansionsPerformed").real(), 5) << Describe(p.cards());
}

// Seed 16's day-133 board with a golden wonder quest laid beside the witch and sixty stardrops
// beside it: the quest asks for twenty, which lie loose three times over. Seed 11's phoenix board
// of days 80 to 92 held three such quests unanswered beside 178 to 238 loose stardrops, four full
// storage chests and failed moves for want of a free spot: each of its twenty stardrops was one
// of the bot's moves, and the moves before it in the bot's order took the crowded days. The
// twenty go on in a grip or two of the pile, and the quest is answered within a handful of moves
// (some two dozen before, one for each stardrop).
TEST_F(BotWidenings, AGoldenQuestIsAnsweredFromAFloodOfStardrops)
{
    Player& p = Load("bot/boards/seed16_day133_hub", 16);
    if (HasFatalFailure()) return;
    const double witch = p.global("witchCard").real();
    double quest = -1;
    bot::MakeCardBeside(p, "cCouncilQuestGoldenWonder", witch, &quest);
    if (HasFatalFailure()) return;
    bot::MakePileBeside(p, "cStardrop", 60, witch);
    if (HasFatalFailure()) return;
    const bot::Result r = PlayTo(p, 16, 134, 6000, [&] { return !p.exists(quest) || p.count(object::oSpellChoice) > 0; });
    ASSERT_NE(bot::OutcomeName(r.outcome), std::string("broken")) << r.note;
    ASSERT_TRUE(!p.exists(quest) || p.count(object::oSpellChoice) > 0) << "the quest waits; " << Describe(p.cards());
    EXPECT_LE(r.moves, 10) << "the quest's stardrops went on one move at a time";
}
