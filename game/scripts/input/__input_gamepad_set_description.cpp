// Script file __input_gamepad_set_description: an XInput pad is described as "XInput", a
// blacklisted one by the platform; others keep theirs until the database lookup. Runs with the
// gamepad as self.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"__input_gamepad_set_description"};
} // namespace

KNL_SCRIPT(__input_gamepad_set_description)
{
    if (Value(f[m_xinput]).truthy()) f[m_description] = "XInput";
    else if (Value(f[m_blacklisted]).truthy()) f[m_description] = gamepad_get_description(f[m_index]);
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(__input_gamepad_set_description) { Publish(f, self_fn); }
