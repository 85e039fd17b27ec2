// Script file __input_keyboard_key: the engine's most recent key while any key is down, else 0.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn input_keyboard_key{"__input_keyboard_key"};
Var keyboard_key{"keyboard_key"};
} // namespace

KNL_SCRIPT(__input_keyboard_key)
{
    if (keyboard_check(vk_anykey).truthy()) return f.ret(global[keyboard_key]);
    return f.ret(Value(0));
}

KNL_GLOBAL_SCRIPT(__input_keyboard_key) { Publish(f, input_keyboard_key); }
