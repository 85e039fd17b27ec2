// The player bot on the late road: from a saved board loaded with the pointer and keys from the
// title, the bot plays on by itself toward the void king. BotRoad.FromSave plays the save folder
// named in the environment to its end (how far the road goes from any chapter of a long run).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/game/bot/bot.h"
#include "tests/game/scenario_player.h"

namespace {

using namespace scenario_player;

// One save area played on: KILNARY_BOT_SAVE (a folder holding the save area's Kilnary/, absolute
// or under tests/game), KILNARY_BOT_DAYS (the last day, 200 unset), KILNARY_BOT_OUT (pictures) and
// KILNARY_BOT_TRIP_EVERY (days between save round trips, 0 unset). Prints one line
// "road: save S day0 D outcome O day D frames F cpu C".
TEST(BotRoad, FromSave)
{
    const char* save = std::getenv("KILNARY_BOT_SAVE");
    if (save == nullptr) GTEST_SKIP() << "KILNARY_BOT_SAVE is not set";
    auto game = Boot(105, CommittedFiles(save));
    ASSERT_TRUE(game->started()) << game->error();
    Player p(*game);
    p.s().set_drawing(false);
    LoadTheFirstSlot(p);
    if (HasFatalFailure()) return;
    const int first = p.global("currentDay").to_int();
    bot::Options o;
    o.seed = 105;
    o.last_day = 200;
    o.round_trip_every = 0;
    if (const char* d = std::getenv("KILNARY_BOT_DAYS")) o.last_day = std::atoi(d);
    if (const char* out = std::getenv("KILNARY_BOT_OUT")) o.output_directory = out;
    if (const char* trip = std::getenv("KILNARY_BOT_TRIP_EVERY")) o.round_trip_every = std::atoi(trip);
    for (int d = first; d <= o.last_day; d += 4) o.picture_days.push_back(d);
    const bot::Result r = bot::PlayOn(p, o, UINT64_MAX / 2);
    std::printf("road: save %s day0 %d outcome %s day %d frames %llu cpu %.1f moves %d failed %d note %s\n", save, first,
                bot::OutcomeName(r.outcome), r.day, static_cast<unsigned long long>(r.frames), r.cpu_seconds, r.moves,
                r.failed_moves, r.note.c_str());
    EXPECT_NE(r.outcome, bot::Outcome::Broken) << r.note;
    EXPECT_NE(r.outcome, bot::Outcome::Stuck) << r.note;
}

} // namespace
