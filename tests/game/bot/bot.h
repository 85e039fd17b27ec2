// A player bot for the game as it ships: it starts kilnary's own data file through the real
// start-up, goes from the title through the game's menus to a new run with the witch it is given,
// and plays with the pointer and keys only, deciding each move from what lies on the board and
// from the game's own recipe and prerequisite tables. Every new day it checks the board's
// invariants (board_checks.h); a broken one ends the run with the day, the seed and a copy of the
// save area.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/scenario_player.h"

namespace bot {

enum class Outcome {
    Victory,   // the void king fell and the victory screen showed
    Defeat,    // the witch fell
    Stuck,     // no day passed for far longer than a day takes
    Survived,  // the days asked for were played
    Broken,    // an invariant broke, or the game stopped
};
const char* OutcomeName(Outcome o);

struct Options {
    int seed = 1;
    // The witch picked on the selection screen, 1 to 4 in its order; 0 gives each witch a quarter
    // of the seeds.
    int witch = 0;
    // The run stops once this day has begun (or at victory or defeat first).
    int last_day = 130;
    // The save → load → save check every day (else every `round_trip_every` days; 0 never).
    int round_trip_every = 1;
    // Where a broken run's save area and the contact sheet's moments are written ("" none).
    std::string output_directory;
    // Days whose morning board is written as a picture into output_directory (a quarter of the
    // window, PPM), beside the run's last board.
    std::vector<int> picture_days;
    // Days whose morning save area is copied into output_directory/save_dayD (a board to play on
    // from with BotRoad.FromSave); the day's save → load → save round trip is made on those days
    // whatever round_trip_every says, so the copy holds that morning's board.
    std::vector<int> save_days;
    // Where set, the run also ends (as survived) once this holds, asked before each move: a test
    // whose outcome shows on the board before its last day stops there instead of playing the
    // rest of the day for nothing.
    std::function<bool()> until;
};

// The days of a list such as "20,30 40" (commas or spaces between them); empty for null.
std::vector<int> DaysOfList(const char* list);

struct Result {
    Outcome outcome = Outcome::Broken;
    std::string witch;
    int day = 0;
    uint64_t frames = 0;
    double cpu_seconds = 0;
    std::string note;  // why it ended, what broke, the moves that failed
    int moves = 0, failed_moves = 0;
    int spotless_moves = 0;  // of the failed ones, those that found no free spot on the board
};

// The witch the bot picks for a seed when Options::witch is 0.
int WitchForSeed(int seed);

// One whole run, from start-up to its end.
Result Play(const Options& options);

// The bot playing on from a board already in play (a loaded save, say) until the victory, a defeat,
// the day limit or `frame_limit` frames; the outcome and day as Play reports them.
Result PlayOn(scenario_player::Player& p, const Options& options, uint64_t frame_limit);

} // namespace bot
