// Script file __input_gamepad_set_vid_pid: a gamepad's vendor and product ids from its GUID,
// and whether its slot is an XInput slot. Runs with the gamepad as self.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"__input_gamepad_set_vid_pid"};
} // namespace

// The engine reports the GUID of a pad in the standard 32-digit layout (bus, then the vendor
// and product little-endian), so a 32-character GUID is cut in that layout; any other text
// ("none" of a controller slot) keeps the legacy cut of its first eight characters.
KNL_SCRIPT(__input_gamepad_set_vid_pid)
{
    const Value guid = f[m_guid];
    const bool legacy = !(guid.is_string() && string_length(guid) == Value(32));
    const Value ids = gamepad_guid_parse(guid, legacy, false);
    f[m_vendor] = ids[m_vendor];
    f[m_product] = ids[m_product];
    f[m_xinput] = Value(Value(f[m_index]) < Value(4));
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(__input_gamepad_set_vid_pid) { Publish(f, self_fn); }
