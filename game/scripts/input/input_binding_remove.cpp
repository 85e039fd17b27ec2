// Script file input_binding_remove: empties one slot of a player's bindings.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// input_binding_remove(verb, source, player index, alternate): the source must be the
// keyboard and mouse or the gamepad, and is checked first.
KNL_SCRIPT(input_binding_remove)
{
    const Value verb = f.arg(0), source = f.arg(1);
    Value index = f.arg(2), alternate = f.arg(3);
    if (index.is_undefined()) index = 0;
    if (alternate.is_undefined()) alternate = 0;
    if (source != SourceKeyboardAndMouse() && source != SourceGamepad())
        Fail({"Invalid source provided (", source,
              ")\nPlease use INPUT_SOURCE.KEYBOARD_AND_MOUSE or INPUT_SOURCE.GAMEPAD"});
    const Value player = CheckedPlayer(index);
    CheckAlternate(alternate);
    input_trace("Removing binding for player ", index, ", source=", fn_input_source_get_name(source), ", verb=", verb,
                ", alt=", alternate);
    player[m_set_binding](source, verb, alternate, Value());
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(input_binding_remove) { Publish(f, fn_input_binding_remove); }
