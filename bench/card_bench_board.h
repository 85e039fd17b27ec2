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

// How long the machine takes now to fetch memory that a core's own caches no longer hold: the mean
// time, in nanoseconds, of one step of a dependent walk in shuffled order through 8 MiB, more than
// a core's second-level cache and less than the shared third level. A frame of the crowded board
// fetches most of its cards' data from that level (400 cards' data outgrow a core's own cache),
// and on a virtual machine its neighbours share that level too: the walk has been seen to take
// 15 ns one minute and 100 ns or more a few minutes later, with the board's frames slower then.
// The card boards report it beside their times, so that a slow machine can be told from slow code
// (the load average does not show it).
double memory_latency_ns();

// Reports memory_latency_ns() as the counter "memory_ns", the mean of a walk made where it is
// made (before the timed frames) and one made where it goes out of scope (after them).
class MemoryProbe {
public:
    explicit MemoryProbe(benchmark::State& state) : m_state(state), m_before(memory_latency_ns()) {}
    ~MemoryProbe() { m_state.counters["memory_ns"] = (m_before + memory_latency_ns()) / 2; }
    MemoryProbe(const MemoryProbe&) = delete;
    MemoryProbe& operator=(const MemoryProbe&) = delete;

private:
    benchmark::State& m_state;
    double m_before;
};

} // namespace card_bench
