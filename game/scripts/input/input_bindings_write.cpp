// Script file input_bindings_write: the bindings of one player, or of all four, as compact JSON.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_bindings_write"};
Fn json_stringify{"json_stringify"};
} // namespace

// input_bindings_write(player index = -3): one player's config as an object, or the four
// configs as an array of four objects.
KNL_SCRIPT(input_bindings_write)
{
    Value index = f.arg(0);
    if (index.is_undefined()) index = k_all;
    CheckPlayerIndexOrAll(index);
    const Value players = global[g_players];
    if (index != Value(k_all)) return f.ret(json_stringify(players.at(index.to_int())[m_config], false));
    Value all = array_create(k_max_players, Value());
    for (int p = 0; p < k_max_players; ++p) all[p] = Value(players.at(p)[m_config]);
    return f.ret(json_stringify(all, false));
}

KNL_GLOBAL_SCRIPT(input_bindings_write) { Publish(f, self_fn); }
