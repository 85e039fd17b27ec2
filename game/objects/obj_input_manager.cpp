// obj_input_manager: the game's input set-up object, placed by the first room and kept across
// rooms. Its create event gives player 0 the keyboard and mouse, declares every verb's default
// bindings, brings back the player's saved bindings from controls.json (refilling any default
// slot they leave empty), writes the file again and keeps the bindings it started with for the
// controls screen's reset. Its begin-step event runs the input library's per-frame update before
// any step event asks for input; its step event lets player 0 follow the device touched last.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"

using namespace knl;

namespace {

Var verb{"verb"}, bindings{"bindings"}, mouse_bindings{"mouse_bindings"};
Var default_input_bindings_0{"default_input_bindings_0"};

Fn input_tick{"input_tick"};
Fn input_hotswap_tick{"input_hotswap_tick"};
Fn input_player_source_set{"input_player_source_set"};
Fn input_player_gamepad_set{"input_player_gamepad_set"};
Fn input_bindings_write{"input_bindings_write"};
Fn custom_input_assign_input_map{"custom_input_assign_input_map"};
Fn load_controls{"load_controls"};
Fn custom_input_integrity_check{"custom_input_integrity_check"};
Fn save_controls{"save_controls"};

// The default binding table: one {verb, bindings, mouse_bindings} record per verb, in verb
// order; only the verbs with a mouse button have the member mouse_bindings.
Value default_binding_table()
{
    Value table = Array({});
    int row = 0;
    for (const game::DefaultBinding& d : game::k_default_bindings) {
        Value keys = Array({});
        int k = 0;
        for (int key : d.keys) keys[k++] = key;
        Value entry = Struct({{verb, Value(d.verb)}, {bindings, keys}});
        if (d.mouse_button != knl::mb_none) entry[mouse_bindings] = Array({Value(d.mouse_button)});
        table[row++] = entry;
    }
    return table;
}

} // namespace

// Create: the player's source and gamepad, the defaults, the saved bindings, the repair, the
// save and the snapshot, in this order.
KNL_EVENT(obj_input_manager, Create, 0)
{
    const Value table = default_binding_table();
    input_player_source_set(game::input_source::KEYBOARD_AND_MOUSE);
    input_player_gamepad_set(4);
    custom_input_assign_input_map(table);
    load_controls();
    custom_input_integrity_check(table);
    save_controls();
    global[default_input_bindings_0] = input_bindings_write(0);
}

// Begin step: input_tick();
KNL_EVENT(obj_input_manager, Step, 1) { input_tick(); }

// Step: input_hotswap_tick(0); player 0 follows the device used last.
KNL_EVENT(obj_input_manager, Step, 0) { input_hotswap_tick(0); }
