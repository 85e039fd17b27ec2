// What the card benchmarks share: the default game's board room entered as a loaded run (so no
// starting pack lies there) and cards made by the game manager's create_card.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/script/knl/knl.h"
#include "tests/support/scenario/scenario.h"

namespace card_bench {

knl::Value call(scenario::Scenario& s, const std::string& name, const std::vector<knl::Value>& args = {});

// create_card run as the game manager without a leap: autoStack as given, laid on stackTarget when
// one is given; the new card.
knl::Value make_card(scenario::Scenario& s, const char* key, double x, double y, bool auto_stack = false,
                     const knl::Value& stack_target = knl::Value());

// Steps the started game into the board room with its run state, through a room transition that
// loads a save; false, with the reason given to the benchmark, when the game did not start or the
// board room did not come.
bool enter_board(scenario::Scenario& s, benchmark::State& bench);

} // namespace card_bench
