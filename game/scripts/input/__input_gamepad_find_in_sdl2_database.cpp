// Script file __input_gamepad_find_in_sdl2_database: the controller database row of a gamepad,
// by its GUID first and by its vendor and product second, and the description it gives. Runs
// with the gamepad as self.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {
Fn self_fn{"__input_gamepad_find_in_sdl2_database"};
} // namespace

// Blacklisted and XInput pads are not looked up. Without a row the description is "Unknown".
KNL_SCRIPT(__input_gamepad_find_in_sdl2_database)
{
    if (Value(f[m_blacklisted]).truthy() || Value(f[m_xinput]).truthy()) return f.ret(Value());
    const Value database = global[g_sdl2_database];
    const Value guid = f[m_guid];
    Value row = variable_struct_get(database[m_by_guid], guid);
    if (!row.is_array()) {
        const Value rows = variable_struct_get(database[m_by_vendor_product], Value(f[m_vendor]) + Value(f[m_product]));
        row = LengthOf(rows) > 0 ? rows.at(0) : Value();
    }
    if (row.is_array()) {
        f[m_sdl2_definition] = row;
        // A row of one cell has no name.
        f[m_description] = LengthOf(row) > 1 ? row.at(1) : Value("Unknown");
        return f.ret(Value());
    }
    input_trace("Warning! No SDL definition found for ", guid, " (vendor=", f[m_vendor], ", product=", f[m_product], ")");
    f[m_sdl2_definition] = Value();
    f[m_description] = "Unknown";
    return f.ret(Value());
}

KNL_GLOBAL_SCRIPT(__input_gamepad_find_in_sdl2_database) { Publish(f, self_fn); }
