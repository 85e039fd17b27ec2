// Script file folio_typewriter_add_character_delay: a pause of the typewriter after a given
// character; layout turns each entry into a "delay" event after that character.
#include "engine/script/knl/knl.h"

using namespace knl;

namespace {
Fn folio_typewriter_add_character_delay{"folio_typewriter_add_character_delay"};
Fn ord{"ord"};
Fn ds_map_set{"ds_map_set"};
Var v_self{"folio_typewriter_add_character_delay"};
Var v_character_delay{"__folio_character_delay"}, v_character_delay_map{"__folio_character_delay_map"};
} // namespace

KNL_SCRIPT(folio_typewriter_add_character_delay)
{
    Value character = f.arg(0);
    if (character.is_string()) character = ord(character);
    global[v_character_delay] = true;
    // The delay is kept as given: layout passes over entries that are not above 0.
    ds_map_set(global[v_character_delay_map].get(), character, f.arg(1));
    return f.ret();
}

KNL_GLOBAL_SCRIPT(folio_typewriter_add_character_delay)
{
    global[v_self] = Bind(folio_typewriter_add_character_delay.method(), f.self());
}
