// Script file input_bindings_copy: copies one player's bindings into another as duplicates.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn self_fn{"input_bindings_copy"};

// A player given as its struct, or by an index checked with the role's messages.
Value player_of(const Value& given, const char* role_lower, const char* role_upper)
{
    if (given.is_struct()) return given;
    if (given < Value(0)) Fail({"Invalid ", role_lower, " player index provided (", given, ")"});
    if (given >= Value(k_max_players))
        Fail({role_upper, " player index too large (", given, " vs. ", k_max_players,
              ")\nIncrease INPUT_MAX_PLAYERS to support more players"});
    return global[g_players].get().at(given.to_int());
}

} // namespace

// input_bindings_copy(source player, destination player): every binding of the source player
// goes, duplicated, into the same slot of the destination; the destination's other slots and
// both players' thresholds stay.
KNL_SCRIPT(input_bindings_copy)
{
    const Value from = player_of(f.arg(0), "source", "Source");
    const Value to = player_of(f.arg(1), "destination", "Destination");
    for (int s = 0; s < 3; ++s) {
        const Value source_verbs = variable_struct_get(from[m_config], SourceName(s));
        DuplicateInto(source_verbs, to, Value(int64_t(s)));
    }
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_bindings_copy) { Publish(f, self_fn); }
