// Script file input_assignment_tick: one frame of a press-a-button-to-join screen: joined players
// are packed at the lowest indices, slots from the maximum up are closed, each free slot below
// it is claimed by the first device showing input, and a joined player leaves with the leave
// verb. Answers whether the assignment was aborted in this call.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_assignment_tick"};
Fn source_detect_any{"input_source_detect_any"};
Fn players_connected{"input_players_connected"};
} // namespace

// input_assignment_tick(min, max, leave verb)
KNL_SCRIPT(input_assignment_tick)
{
    const Value min = f.arg(0), max = f.arg(1), leave_verb = f.arg(2);
    if (max < Value(1)) Fail({"Invalid maximum player count provided (", max, ")"});
    if (max > Value(k_max_players))
        Fail({"Maximum player count too large (", max, " vs. ", k_max_players,
              ")\nIncrease INPUT_MAX_PLAYERS to support more players"});
    if (min < Value(1)) Fail({"Invalid minimum player count provided (", min, ")"});
    if (min > max) Fail({"Minimum player count larger than maximum (", min, " vs. ", max, ")"});
    bool aborted = false;

    // Whole players change places, so a connected one ends at the lowest free index.
    for (bool moved = true; moved;) {
        moved = false;
        for (int p = k_max_players - 1; p >= 1; --p) {
            if (fn_input_player_connected(p).truthy() && !fn_input_player_connected(p - 1).truthy()) {
                input_trace("Assignment: Moving player ", p, " (connected) to ", p - 1, " (disconnected)");
                Value players = global[g_players];
                const Value lower = players.at(p - 1);
                global[g_players][p - 1] = players.at(p);
                global[g_players][p] = lower;
                moved = true;
            }
        }
    }

    const int open = max.to_int();
    for (int p = open; p < k_max_players; ++p) fn_input_player_source_set(SourceNone(), p);

    for (int p = 0; p < open; ++p) {
        if (fn_input_player_connected(p).truthy()) continue;
        const Value detected = source_detect_any();
        const Value source = detected[m_source];
        if (source == SourceNone()) continue;
        fn_input_player_source_set(source, p);
        if (source == SourceGamepad()) fn_input_player_gamepad_set(detected[m_gamepad], p);
        global[g_players].get().at(p)[m_tick]();
        if (fn_input_check_pressed(leave_verb).truthy() && players_connected() < min && min > Value(1)) {
            input_trace("Assignment: Player ", p, " aborted source assignment");
            aborted = true;
        } else {
            input_trace("Assignment: Player ", p, " joined");
        }
        fn_input_consume(k_all, p);
    }

    for (int p = 0; p < open; ++p) {
        if (fn_input_check_pressed(leave_verb, p).truthy()) {
            input_trace("Assignment: Player ", p, " left");
            fn_input_player_source_set(SourceNone(), p);
        }
    }
    return f.ret(Value(aborted));
}

KNL_GLOBAL_SCRIPT(input_assignment_tick) { Publish(f, self_fn); }
