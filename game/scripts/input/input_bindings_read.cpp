// Script file input_bindings_read: replaces the bindings of one player, or of all four, from
// the JSON text input_bindings_write made.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"input_bindings_read"};
Fn json_parse{"json_parse"};
Fn fix_config_struct{"__input_fix_config_struct"};
} // namespace

// input_bindings_read(text, player index = -3): text that is not JSON raises the reader's
// error before any player changes. For all players the parsed value must be an array of four
// configs; a shorter one raises the array error at the first missing element, after the
// players before it took theirs.
KNL_SCRIPT(input_bindings_read)
{
    Value index = f.arg(1);
    if (index.is_undefined()) index = k_all;
    CheckPlayerIndexOrAll(index);
    const Value parsed = json_parse(f.arg(0));
    const Value players = global[g_players];
    if (index != Value(k_all)) {
        players.at(index.to_int())[m_config] = fix_config_struct(parsed);
        return f.ret(Value());
    }
    for (int p = 0; p < k_max_players; ++p) {
        if (!parsed.is_array()) RaiseText("trying to index variable that is not an array");
        const int length = LengthOf(parsed);
        if (p >= length)
            RaiseText("index out of bounds request " + std::to_string(p) + " maximum size is " + std::to_string(length));
        players.at(p)[m_config] = fix_config_struct(parsed.at(p));
    }
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_bindings_read) { Publish(f, self_fn); }
