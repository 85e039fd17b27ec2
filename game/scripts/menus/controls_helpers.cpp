// Script file controls_helpers: the player's keyboard and mouse bindings kept in controls.json,
// the table of default bindings installed in the input library and checked slot by slot, and one
// frame of an interactive key rebinding.
#include "engine/script/knl/knl.h"
#include "game/game_verbs.h"
#include "knl_assets.h"

using namespace knl;

namespace {

Var v_load_controls{"load_controls"};
Var v_save_controls{"save_controls"};
Var v_custom_input_assign_input_map{"custom_input_assign_input_map"};
Var v_custom_input_integrity_check{"custom_input_integrity_check"};
Var v_rebinding_keyboard{"rebinding_keyboard"};

Fn load_controls{"load_controls"};
Fn save_controls{"save_controls"};
Fn custom_input_assign_input_map{"custom_input_assign_input_map"};
Fn custom_input_integrity_check{"custom_input_integrity_check"};
Fn rebinding_keyboard{"rebinding_keyboard"};

// A default binding table entry.
Var verb{"verb"}, bindings{"bindings"}, mouse_bindings{"mouse_bindings"};
// The rebinding instance's progress.
Var step{"step"}, alarm{"alarm"};

Fn file_exists{"file_exists"};
Fn file_text_open_read{"file_text_open_read"};
Fn file_text_open_write{"file_text_open_write"};
Fn file_text_read_string{"file_text_read_string"};
Fn file_text_write_string{"file_text_write_string"};
Fn file_text_close{"file_text_close"};
Fn array_length{"array_length"};
Fn variable_struct_exists{"variable_struct_exists"};
Fn show_debug_message{"show_debug_message"};
Fn string{"string"};
Fn audio_play_sound{"audio_play_sound"};
Fn input_bindings_read{"input_bindings_read"};
Fn input_bindings_write{"input_bindings_write"};
Fn input_default_key{"input_default_key"};
Fn input_default_mouse_button{"input_default_mouse_button"};
Fn input_binding_get{"input_binding_get"};
Fn input_binding_scan_tick{"input_binding_scan_tick"};
Fn input_binding_set_safe{"input_binding_set_safe"};
Fn input_value_is_binding{"input_value_is_binding"};

const char* const k_file = "controls.json";
const Value k_keyboard_and_mouse = game::input_source::KEYBOARD_AND_MOUSE;

// Walks a default binding table in array order: per entry, each key of `bindings` and then each
// button of `mouse_bindings` (when the entry has the member), the alternate counting from 0 per
// entry over both. visit(verb, key or button, alternate, is a button).
template <class Visit>
void walk_table(const Value& map, Visit visit)
{
    const int entries = array_length(map).to_int();
    for (int i = 0; i < entries; ++i) {
        const Value entry = map.at(i);
        const Value action = entry[verb];
        int alternate = 0;
        const Value keys = entry[bindings];
        for (int k = 0; k < array_length(keys).to_int(); ++k) visit(action, keys.at(k), alternate++, false);
        if (!variable_struct_exists(entry, "mouse_bindings").truthy()) continue;
        const Value buttons = entry[mouse_bindings];
        for (int b = 0; b < array_length(buttons).to_int(); ++b) visit(action, buttons.at(b), alternate++, true);
    }
}

// One default of the table: a key or a mouse button of the verb at the alternate.
void declare_default(const Value& action, const Value& code, int alternate, bool button)
{
    if (button) input_default_mouse_button(code, action, alternate);
    else input_default_key(code, action, alternate);
}

} // namespace

// function load_controls() {
//     if (!file_exists("controls.json")) return false;
//     var file = file_text_open_read("controls.json");
//     input_bindings_read(file_text_read_string(file), 0);
//     file_text_close(file);
//     return true;
// }
// A file the bindings reader refuses (text that is not JSON, JSON that is no configuration)
// would raise at every start and lock the player out of the game for good. The reader
// refuses before it replaces anything, so the defaults stay; the refusal is named on one line
// and the start sequence writes the file again from the bindings in force.
KNL_SCRIPT(load_controls)
{
    if (!file_exists(k_file).truthy()) return f.ret(false);
    const Value file = file_text_open_read(k_file);
    const Value text = file_text_read_string(file);
    file_text_close(file);
    try {
        input_bindings_read(text, 0);
    } catch (const Thrown&) {
        show_debug_message("controls.json holds no bindings the game can read: the default bindings stay");
        return f.ret(false);
    }
    return f.ret(true);
}

// function save_controls() {
//     var file = file_text_open_write("controls.json");
//     file_text_write_string(file, input_bindings_write(0));
//     file_text_close(file);
// }
// The file is not deleted first: closing a text file written in the save area replaces the old
// file in one step, so an interrupted save leaves the previous bindings rather than none.
KNL_SCRIPT(save_controls)
{
    const Value text = input_bindings_write(0);
    const Value file = file_text_open_write(k_file);
    file_text_write_string(file, text);
    file_text_close(file);
    return f.ret();
}

// function custom_input_assign_input_map(map) {
//     for (var i = 0; i < array_length(map); i++) {
//         var entry = map[i], alt = 0;
//         for (var k = 0; k < array_length(entry.bindings); k++) input_default_key(entry.bindings[k], entry.verb, alt++);
//         if (variable_struct_exists(entry, "mouse_bindings"))
//             for (var b = 0; b < array_length(entry.mouse_bindings); b++)
//                 input_default_mouse_button(entry.mouse_bindings[b], entry.verb, alt++);
//     }
// }
KNL_SCRIPT(custom_input_assign_input_map)
{
    walk_table(f.arg(0), declare_default);
    return f.ret();
}

// function custom_input_integrity_check(map, verbose = false): every slot the table names that
// player 0 has left empty gets its default back; with verbose, each repair and a summary line.
KNL_SCRIPT(custom_input_integrity_check)
{
    const bool verbose = f.arg(1).truthy();
    bool failed = false;
    walk_table(f.arg(0), [&](const Value& action, const Value& code, int alternate, bool button) {
        if (!input_binding_get(action, k_keyboard_and_mouse, 0, alternate).is_undefined()) return;
        if (verbose)
            show_debug_message(string(button ? "BINDING MISSING, VERB: {0}  BUTTON: {1}  ALT: {2}"
                                             : "BINDING MISSING, VERB: {0}  KEY: {1}  ALT: {2}",
                                      action, code, alternate));
        declare_default(action, code, alternate, button);
        failed = true;
    });
    if (verbose) show_debug_message(string("INTEGRITY CHECK {0}", failed ? "FAILED, CORRECTIONS MADE" : "PASSED"));
    return f.ret();
}

// function rebinding_keyboard(verb): one frame of a rebinding, run by an instance that keeps
// its progress in `step` and waits on its alarm 1 between two scans.
KNL_SCRIPT(rebinding_keyboard)
{
    if (Value(f[alarm][1]) != -1) return f.ret();
    const Value result = input_binding_scan_tick(k_keyboard_and_mouse, 0);
    if (result.is_undefined()) return f.ret();
    // A failed scan (time-out, focus lost) binds nothing but still ends this round.
    if (input_value_is_binding(result).truthy()) input_binding_set_safe(f.arg(0), result, 0, 0);
    audio_play_sound(knl_asset::sound::sndCursor, 0, false);
    f[step] += 1;
    f[alarm][1] = f[step] == 8 ? 20 : 5;
    return f.ret();
}

KNL_GLOBAL_SCRIPT(controls_helpers)
{
    global[v_load_controls] = Bind(load_controls.method(), f.self());
    global[v_save_controls] = Bind(save_controls.method(), f.self());
    global[v_custom_input_assign_input_map] = Bind(custom_input_assign_input_map.method(), f.self());
    global[v_custom_input_integrity_check] = Bind(custom_input_integrity_check.method(), f.self());
    global[v_rebinding_keyboard] = Bind(rebinding_keyboard.method(), f.self());
}
