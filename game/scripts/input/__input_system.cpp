// Script file __input_system: the input library's start-up (its globals, the players, the pad
// slots, the controller look-up structures, the ignored keys), its message functions, its clock
// and the two whole-binding copies.
#include "engine/core/errors.h"
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

namespace {

Fn input_trace_loud{"__input_trace_loud"};
Fn input_get_previous_time{"__input_get_previous_time"};
Fn binding_overwrite{"__input_binding_overwrite"};
Fn show_message{"show_message"};
Fn file_exists{"file_exists"};
Fn device_mouse_dbclick_enable{"device_mouse_dbclick_enable"};
Fn load_sdl2_from_file{"__input_load_sdl2_from_file"};
Fn load_type_csv{"__input_load_type_csv"};
Fn load_blacklist_csv{"__input_load_blacklist_csv"};

Var m_none{"none"};

// The controller-database names of the engine's gamepad inputs, in the order they are made.
struct LookUp {
    Var name;
    int input;
};
LookUp k_look_up[] = {
    {Var{"a"}, gp_face1}, {Var{"b"}, gp_face2}, {Var{"x"}, gp_face3},
    {Var{"y"}, gp_face4}, {Var{"dpup"}, gp_padu}, {Var{"dpdown"}, gp_padd},
    {Var{"dpleft"}, gp_padl}, {Var{"dpright"}, gp_padr}, {Var{"leftx"}, gp_axislh},
    {Var{"lefty"}, gp_axislv}, {Var{"rightx"}, gp_axisrh}, {Var{"righty"}, gp_axisrv},
    {Var{"leftshoulder"}, gp_shoulderl}, {Var{"rightshoulder"}, gp_shoulderr}, {Var{"lefttrigger"}, gp_shoulderlb},
    {Var{"righttrigger"}, gp_shoulderrb}, {Var{"leftstick"}, gp_stickl}, {Var{"rightstick"}, gp_stickr},
    {Var{"start"}, gp_start}, {Var{"back"}, gp_select}};

// The keys binding scans and input detection pass over: Alt and the Windows keys, code 255,
// the lock keys, the IME keys and the browser, volume, media and launch keys.
const int k_ignored_keys[] = {vk_alt, vk_ralt, vk_lalt, 91,  92,  255, 144, 145, 21,  22,  23,
                              24,  25,  26,  229, 166, 167, 168, 169, 170, 171, 172,
                              173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183};

Value joined(const Frame& f)
{
    Value text = "";
    for (int i = 0; i < f.argc(); ++i) text = text + to_string(f.arg(i));
    return text;
}

// An optional controller file among the game's files (or in its save area): read by its loader
// when present, otherwise named in a warning.
void load_optional(const char* file, const Fn& loader)
{
    if (file_exists(file).truthy()) loader(file);
    else input_trace("Warning! \"", file, "\" not found in Included Files");
}

} // namespace

// The pieces joined, written to the debug console after "Input: ".
KNL_SCRIPT(__input_trace)
{
    show_debug_message(Value("Input: ") + joined(f));
    return f.ret(Value());
}

// The same with "LOUD", then the text alone in a modal message box.
KNL_SCRIPT(__input_trace_loud)
{
    const Value text = joined(f);
    show_debug_message(Value("Input: LOUD ") + text);
    show_message(text);
    return f.ret(Value());
}

// Raises "Input:\n", the pieces joined and "\n " as a runtime error: the caller goes no
// further. The text is raised literally, as show_error raises its text.
KNL_SCRIPT(__input_error)
{
    const std::string text = (Value("Input:\n") + joined(f) + "\n ").text();
    RaiseErrorText(text.c_str());
    return f.ret(Value());
}

KNL_SCRIPT(__input_get_time) { return f.ret(global[g_frame]); }

KNL_SCRIPT(__input_get_previous_time) { return f.ret(global[g_frame].get() - 1); }

// A new binding record with the four members of the given one, the label as it stands.
KNL_SCRIPT(__input_binding_duplicate)
{
    const Value from = f.arg(0);
    Value copy = New(class_binding);
    copy[m_type] = from[m_type];
    copy[m_value] = from[m_value];
    copy[m_axis_negative] = from[m_axis_negative];
    copy[m_label] = from[m_label];
    return f.ret(copy);
}

// Copies the four members of the first record into the second and answers the second.
KNL_SCRIPT(__input_binding_overwrite)
{
    const Value from = f.arg(0);
    Value to = f.arg(1);
    to[m_type] = from[m_type];
    to[m_value] = from[m_value];
    to[m_axis_negative] = from[m_axis_negative];
    to[m_label] = from[m_label];
    return f.ret(to);
}

KNL_GLOBAL_SCRIPT(__input_system)
{
    input_trace("Welcome to Input by Kilnary! ", "This is version ", "1.0.0", ", ", "2026-12-01");

    global[g_frame] = 0;
    global[g_mouse_x] = 0;
    global[g_mouse_y] = 0;
    global[g_mouse_moved] = false;
    global[g_tap_presses] = 0;
    global[g_tap_releases] = 0;
    global[g_tap_click] = false;
    global[g_cursor_verb_u] = Value();
    global[g_cursor_verb_d] = Value();
    global[g_cursor_verb_l] = Value();
    global[g_cursor_verb_r] = Value();
    global[g_cursor_speed] = 0;
    global[g_cursor_using_mouse] = true;
    global[g_string] = "";
    global[g_keyboard_prev_string] = "";
    global[g_string_predialogue] = "";
    global[g_async_id] = Value();
    global[g_async_allow_empty] = false;
    global[g_keyboard_valid] = false;
    global[g_mouse_valid] = false;
    global[g_gamepad_valid] = false;
    global[g_swap_ab] = false;
    global[g_history_include] = Struct({});
    global[g_ignore_key_dict] = Struct({});
    global[g_source_names] = Array({"none", "keyboard and mouse", "gamepad"});

    global[g_players] = array_create(k_max_players, Value());
    for (int p = 0; p < k_max_players; ++p) {
        Value player = New(class_player);
        global[g_players][p] = player;
    }
    global[g_default_player] = New(class_player);
    global[g_rebind_last_player] = Value();

    global[g_gamepads] = array_create(gamepad_get_device_count(), Value());

    global[g_sdl2_database] = Struct({{m_by_guid, Struct({})}, {m_by_vendor_product, Struct({})}});
    Value look_up = Struct({});
    for (const LookUp& row : k_look_up) look_up[row.name] = row.input;
    global[g_sdl2_look_up_table] = look_up;
    load_optional("sdl2.txt", load_sdl2_from_file);

    global[g_raw_type_dictionary] = Struct({{m_none, "XBox360Controller"}});
    load_optional("controllertypes.csv", load_type_csv);

    global[g_blacklist_dictionary] = Struct({});
    load_optional("controllerblacklist.csv", load_blacklist_csv);

    for (int key : k_ignored_keys) fn_input_ignore_key_add(key);

    device_mouse_dbclick_enable(false);

    Publish(f, binding_duplicate);
    Publish(f, binding_overwrite);
    Publish(f, gamepad_guid_parse);
    Publish(f, input_trace);
    Publish(f, input_trace_loud);
    Publish(f, input_error);
    Publish(f, input_get_previous_time);
    Publish(f, input_get_time);
}
