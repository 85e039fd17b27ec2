// Script file input_binding_get: the binding record a player holds in one slot.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// input_binding_get(verb, source, player index, alternate): an undefined source is the
// player's current one; the record itself, not a copy, or undefined for an empty slot.
KNL_SCRIPT(input_binding_get)
{
    Value index = f.arg(2), alternate = f.arg(3);
    if (index.is_undefined()) index = 0;
    if (alternate.is_undefined()) alternate = 0;
    const Value player = CheckedPlayer(index);
    CheckAlternate(alternate);
    return f.ret(player[m_get_binding](f.arg(1), f.arg(0), alternate));
}

KNL_GLOBAL_SCRIPT(input_binding_get) { Publish(f, fn_input_binding_get); }
