// What the input library's script files share: its configuration constants, the name slots of
// its globals, members and functions, and the checks every public function runs first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/knl/knl.h"

namespace input {

// ---- configuration, fixed when the game is built ----

inline constexpr int k_max_players = 4;              // INPUT_MAX_PLAYERS
inline constexpr int k_max_alternate_bindings = 20;  // INPUT_MAX_ALTERNATE_BINDINGS
inline constexpr int k_no_gamepad = -1;              // INPUT_NO_GAMEPAD
inline constexpr bool k_sdl2_allow_guide = false;    // INPUT_SDL2_ALLOW_GUIDE
inline constexpr bool k_sdl2_allow_misc1 = false;    // INPUT_SDL2_ALLOW_MISC1
inline constexpr double k_axis_default_min_threshold = 0.3;
inline constexpr double k_axis_default_max_threshold = 1.0;
inline constexpr int k_history_max_entries = 20;     // INPUT_HISTORY_MAX_ENTRIES
inline constexpr int k_double_press_frames = 12;
// INPUT_WARNING_DEPRECATED. Not inline: each file that reads it holds its own copy, so a test
// build can compile the deprecated functions again with it false beside the shipped library.
#ifndef KILNARY_INPUT_WARNING_DEPRECATED
#define KILNARY_INPUT_WARNING_DEPRECATED 1
#endif
constexpr bool k_warning_deprecated = KILNARY_INPUT_WARNING_DEPRECATED != 0;

// INPUT_SOURCE: stored as 64-bit integers, and the index into __input_source_names.
inline knl::Value SourceNone() { return knl::Value(int64_t(0)); }
inline knl::Value SourceKeyboardAndMouse() { return knl::Value(int64_t(1)); }
inline knl::Value SourceGamepad() { return knl::Value(int64_t(2)); }

// The "all" argument (all players, verbs or sources).
inline constexpr int k_all = -3;

// The library's own names for two gamepad inputs the engine has no constants for (the engine's
// own, gp_face1 and the rest, come from knl_constants.h).
inline constexpr int k_gp_guide = 32789;
inline constexpr int k_gp_misc1 = 32790;

// ---- name slots ----

// The library's own functions, called by name as its scripts call one another.
inline knl::Fn input_trace{"__input_trace"};
inline knl::Fn input_error{"__input_error"};
inline knl::Fn input_get_time{"__input_get_time"};
inline knl::Fn class_player{"__input_class_player"};
inline knl::Fn class_verb{"__input_class_verb"};
inline knl::Fn class_binding{"__input_class_binding"};
inline knl::Fn class_gamepad{"__input_class_gamepad"};
inline knl::Fn class_cursor{"__input_class_cursor"};
inline knl::Fn binding_get_label{"__input_binding_get_label"};
inline knl::Fn key_get_name{"__input_key_get_name"};
inline knl::Fn key_is_ignored{"__input_key_is_ignored"};
inline knl::Fn fn_input_mouse_check{"input_mouse_check"};
inline knl::Fn fn_input_gamepad_check{"input_gamepad_check"};
inline knl::Fn fn_input_gamepad_value{"input_gamepad_value"};
inline knl::Fn fn_input_gamepad_get_type{"input_gamepad_get_type"};
inline knl::Fn fn_input_gamepad_get_description{"input_gamepad_get_description"};
inline knl::Fn fn_input_gamepad_get_dpad_style{"input_gamepad_get_dpad_style"};
inline knl::Fn fn_input_ignore_key_add{"input_ignore_key_add"};
inline knl::Fn fn_input_string_set{"input_string_set"};
inline knl::Fn fn_input_string_get{"input_string_get"};
inline knl::Fn fn_input_string_async_is_active{"input_string_async_is_active"};
inline knl::Fn fn_input_player_source_get{"input_player_source_get"};
inline knl::Fn fn_input_player_gamepad_get{"input_player_gamepad_get"};
inline knl::Fn fn_input_player_connected{"input_player_connected"};
inline knl::Fn fn_input_check{"input_check"};
inline knl::Fn fn_input_check_pressed{"input_check_pressed"};
inline knl::Fn fn_input_check_released{"input_check_released"};
inline knl::Fn fn_input_consume{"input_consume"};
inline knl::Fn fn_input_check_double{"input_check_double"};
inline knl::Fn fn_input_check_double_pressed{"input_check_double_pressed"};
inline knl::Fn fn_input_check_double_released{"input_check_double_released"};
inline knl::Fn fn_input_value_is_binding{"input_value_is_binding"};
inline knl::Fn fn_input_source_get_name{"input_source_get_name"};
inline knl::Fn fn_input_player_source_set{"input_player_source_set"};
inline knl::Fn fn_input_player_gamepad_set{"input_player_gamepad_set"};
inline knl::Fn fn_input_binding_get{"input_binding_get"};
inline knl::Fn fn_input_binding_get_name{"input_binding_get_name"};
inline knl::Fn fn_input_binding_get_collisions{"input_binding_get_collisions"};
inline knl::Fn fn_input_binding_remove{"input_binding_remove"};
inline knl::Fn fn_input_binding_set{"input_binding_set"};
inline knl::Fn fn_input_binding_swap{"input_binding_swap"};
inline knl::Fn fn_input_axis_threshold_get{"input_axis_threshold_get"};
inline knl::Fn fn_input_gamepad_is_axis{"input_gamepad_is_axis"};
inline knl::Fn fn_input_gamepad_check_pressed{"input_gamepad_check_pressed"};
inline knl::Fn fn_input_source_is_available{"input_source_is_available"};
inline knl::Fn fn_input_source_detect{"input_source_detect"};
inline knl::Fn fn_input_xy{"input_xy"};
inline knl::Fn binding_get_source{"__input_binding_get_source"};
inline knl::Fn binding_duplicate{"__input_binding_duplicate"};
inline knl::Fn keyboard_key_fn{"__input_keyboard_key"};
inline knl::Fn mouse_button_fn{"__input_mouse_button"};
inline knl::Fn csv_to_array{"__input_csv_to_array"};
inline knl::Fn gamepad_guid_parse{"__input_gamepad_guid_parse"};

// Language built-ins.
inline knl::Fn to_string{"string"};
inline knl::Fn show_debug_message{"show_debug_message"};
inline knl::Fn is_struct{"is_struct"};
inline knl::Fn is_array{"is_array"};
inline knl::Fn is_string{"is_string"};
inline knl::Fn array_create{"array_create"};
inline knl::Fn array_length{"array_length"};
inline knl::Fn array_push{"array_push"};
inline knl::Fn array_delete{"array_delete"};
inline knl::Fn string_upper{"string_upper"};
inline knl::Fn ord{"ord"};
inline knl::Fn chr{"chr"};
inline knl::Fn string_copy{"string_copy"};
inline knl::Fn clamp{"clamp"};
inline knl::Fn floor_fn{"floor"};
inline knl::Fn variable_struct_get{"variable_struct_get"};
inline knl::Fn variable_struct_set{"variable_struct_set"};
inline knl::Fn variable_struct_exists{"variable_struct_exists"};
inline knl::Fn variable_struct_get_names{"variable_struct_get_names"};
inline knl::Fn variable_struct_names_count{"variable_struct_names_count"};
inline knl::Fn variable_struct_remove{"variable_struct_remove"};
inline knl::Fn string_lower{"string_lower"};
inline knl::Fn string_pos{"string_pos"};
inline knl::Fn string_count{"string_count"};
inline knl::Fn string_replace_all{"string_replace_all"};
inline knl::Fn string_length{"string_length"};
inline knl::Fn string_char_at{"string_char_at"};
inline knl::Fn string_delete{"string_delete"};
inline knl::Fn real_fn{"real"};
inline knl::Fn abs_fn{"abs"};
inline knl::Fn sqrt_fn{"sqrt"};
inline knl::Fn get_timer{"get_timer"};
inline knl::Fn buffer_create{"buffer_create"};
inline knl::Fn buffer_load{"buffer_load"};
inline knl::Fn buffer_delete{"buffer_delete"};
inline knl::Fn buffer_read{"buffer_read"};
inline knl::Fn buffer_write{"buffer_write"};
inline knl::Fn buffer_seek{"buffer_seek"};
inline knl::Fn mouse_wheel_up{"mouse_wheel_up"};
inline knl::Fn mouse_wheel_down{"mouse_wheel_down"};
inline knl::Fn gamepad_get_description{"gamepad_get_description"};
inline knl::Fn keyboard_check{"keyboard_check"};
inline knl::Fn gamepad_is_connected{"gamepad_is_connected"};
inline knl::Fn gamepad_get_device_count{"gamepad_get_device_count"};

// The library's globals.
inline knl::Var g_frame{"__input_frame"};
inline knl::Var g_mouse_x{"__input_mouse_x"};
inline knl::Var g_mouse_y{"__input_mouse_y"};
inline knl::Var g_mouse_moved{"__input_mouse_moved"};
inline knl::Var g_tap_presses{"__input_tap_presses"};
inline knl::Var g_tap_releases{"__input_tap_releases"};
inline knl::Var g_tap_click{"__input_tap_click"};
inline knl::Var g_cursor_verb_u{"__input_cursor_verb_u"};
inline knl::Var g_cursor_verb_d{"__input_cursor_verb_d"};
inline knl::Var g_cursor_verb_l{"__input_cursor_verb_l"};
inline knl::Var g_cursor_verb_r{"__input_cursor_verb_r"};
inline knl::Var g_cursor_speed{"__input_cursor_speed"};
inline knl::Var g_cursor_using_mouse{"__input_cursor_using_mouse"};
inline knl::Var g_string{"__input_string"};
inline knl::Var g_keyboard_prev_string{"__input_keyboard_prev_string"};
inline knl::Var g_string_predialogue{"__input_string_predialogue"};
inline knl::Var g_async_id{"__input_async_id"};
inline knl::Var g_async_allow_empty{"__input_async_allow_empty"};
inline knl::Var g_keyboard_valid{"__input_keyboard_valid"};
inline knl::Var g_mouse_valid{"__input_mouse_valid"};
inline knl::Var g_gamepad_valid{"__input_gamepad_valid"};
inline knl::Var g_swap_ab{"__input_swap_ab"};
inline knl::Var g_history_include{"__input_history_include"};
inline knl::Var g_ignore_key_dict{"__input_ignore_key_dict"};
inline knl::Var g_source_names{"__input_source_names"};
inline knl::Var g_players{"__input_players"};
inline knl::Var g_default_player{"__input_default_player"};
inline knl::Var g_rebind_last_player{"__input_rebind_last_player"};
inline knl::Var g_gamepads{"__input_gamepads"};
inline knl::Var g_sdl2_database{"__input_sdl2_database"};
inline knl::Var g_sdl2_look_up_table{"__input_sdl2_look_up_table"};
inline knl::Var g_raw_type_dictionary{"__input_raw_type_dictionary"};
inline knl::Var g_blacklist_dictionary{"__input_blacklist_dictionary"};

// Members of the player, verb, binding, gamepad and cursor structs.
inline knl::Var m_source{"source"};
inline knl::Var m_gamepad{"gamepad"};
inline knl::Var m_verbs{"verbs"};
inline knl::Var m_last_input_time{"last_input_time"};
inline knl::Var m_cursor{"cursor"};
inline knl::Var m_rebind_state{"rebind_state"};
inline knl::Var m_rebind_this_frame{"rebind_this_frame"};
inline knl::Var m_history_do{"history_do"};
inline knl::Var m_history_array{"history_array"};
inline knl::Var m_config{"config"};
inline knl::Var m_axis_thresholds{"axis_thresholds"};
inline knl::Var m_mini{"mini"};
inline knl::Var m_maxi{"maxi"};
inline knl::Var m_name{"name"};
inline knl::Var m_consumed{"consumed"};
inline knl::Var m_previous_value{"previous_value"};
inline knl::Var m_value{"value"};
inline knl::Var m_raw{"raw"};
inline knl::Var m_analogue{"analogue"};
inline knl::Var m_raw_analogue{"raw_analogue"};
inline knl::Var m_min_threshold{"min_threshold"};
inline knl::Var m_max_threshold{"max_threshold"};
inline knl::Var m_previous_held{"previous_held"};
inline knl::Var m_press{"press"};
inline knl::Var m_held{"held"};
inline knl::Var m_release{"release"};
inline knl::Var m_press_time{"press_time"};
inline knl::Var m_held_time{"held_time"};
inline knl::Var m_release_time{"release_time"};
inline knl::Var m_double_press{"double_press"};
inline knl::Var m_double_held{"double_held"};
inline knl::Var m_double_release{"double_release"};
inline knl::Var m_double_press_time{"double_press_time"};
inline knl::Var m_double_held_time{"double_held_time"};
inline knl::Var m_double_release_time{"double_release_time"};
inline knl::Var m_type{"type"};
inline knl::Var m_axis_negative{"axis_negative"};
inline knl::Var m_label{"label"};
inline knl::Var m_index{"index"};
inline knl::Var m_description{"description"};
inline knl::Var m_guid{"guid"};
inline knl::Var m_simple_type{"simple_type"};
inline knl::Var m_tick{"tick"};
inline knl::Var m_clear{"clear"};
inline knl::Var m_limit{"limit"};
inline knl::Var m_set_binding{"set_binding"};
inline knl::Var m_set_verb{"set_verb"};
inline knl::Var m_axis_threshold_get{"axis_threshold_get"};
inline knl::Var m_get_held{"get_held"};
inline knl::Var m_get_pressed{"get_pressed"};
inline knl::Var m_get_released{"get_released"};
inline knl::Var m_get_value{"get_value"};
inline knl::Var m_is_axis{"is_axis"};
inline knl::Var m_get_binding{"get_binding"};
inline knl::Var m_any_input{"any_input"};
inline knl::Var m_verb{"verb"};
inline knl::Var m_alternate{"alternate"};
inline knl::Var m_rebind_gamepad{"rebind_gamepad"};
inline knl::Var m_xinput{"xinput"};
inline knl::Var m_vendor{"vendor"};
inline knl::Var m_product{"product"};
inline knl::Var m_blacklisted{"blacklisted"};
inline knl::Var m_sdl2_definition{"sdl2_definition"};
inline knl::Var m_raw_type{"raw_type"};
inline knl::Var m_guessed_type{"guessed_type"};
inline knl::Var m_mapping_kn_to_raw{"mapping_kn_to_raw"};
inline knl::Var m_set_mapping{"set_mapping"};
inline knl::Var m_by_guid{"by_guid"};
inline knl::Var m_by_vendor_product{"by_vendor_product"};
inline knl::Var m_set_key{"set_key"};
inline knl::Var m_set_mouse_button{"set_mouse_button"};
inline knl::Var m_set_mouse_wheel_up{"set_mouse_wheel_up"};
inline knl::Var m_set_mouse_wheel_down{"set_mouse_wheel_down"};
inline knl::Var m_set_gamepad_button{"set_gamepad_button"};
inline knl::Var m_set_gamepad_axis{"set_gamepad_axis"};
inline knl::Var m_x{"x"};
inline knl::Var m_y{"y"};
inline knl::Var m_prev_x{"prev_x"};
inline knl::Var m_prev_y{"prev_y"};
inline knl::Var m_camera{"camera"};
inline knl::Var m_limit_l{"limit_l"};
inline knl::Var m_limit_t{"limit_t"};
inline knl::Var m_limit_r{"limit_r"};
inline knl::Var m_limit_b{"limit_b"};
inline knl::Var m_limit_x{"limit_x"};
inline knl::Var m_limit_y{"limit_y"};
inline knl::Var m_limit_radius{"limit_radius"};
inline knl::Var m_moved_time{"moved_time"};

// ---- shared steps ----

// Raises the library's error from its pieces; never returns.
[[noreturn]] void Fail(std::initializer_list<knl::Value> pieces);

// The player-index check: an undefined index becomes 0, an index below 0 or from
// INPUT_MAX_PLAYERS up raises its error; answers the player struct the index selects.
knl::Value CheckedPlayer(knl::Value index);

// The player-index check of the functions that take -3 for every player: -3 passes.
void CheckPlayerIndexOrAll(const knl::Value& index);

// The cursor of the player an index selects, after the player-index check.
knl::Value CheckedCursor(const knl::Value& index);

// A cursor's member (x, y, prev_x or prev_y) as the position getters report it: with the view
// position of the cursor's camera added when the camera is a number of 0 or more.
knl::Value OnCamera(const knl::Value& cursor, const knl::Var& member, bool horizontal);

// A new binding record filled by one of its setters with the arguments.
knl::Value NewBinding(const knl::Var& setter, std::initializer_list<knl::Value> args);

// What a rebinding hears from the keyboard and mouse this frame, as a new binding: the current
// key unless it is ignored, else the mouse button, else a wheel step up, then down; undefined
// when there is none.
knl::Value ListenKeyboardAndMouse();

// What a rebinding hears from a gamepad this frame: the twenty inputs in their order (face
// buttons, d-pad, shoulders and triggers, start, select, stick clicks, the four stick axes), an
// axis counting when its reading exceeds the player's lower threshold; the last input that
// counts wins. Undefined when none does.
knl::Value ListenGamepad(const knl::Value& gamepad, const knl::Value& player_index);

// Raises the deprecation error of a retired public function; never returns.
[[noreturn]] void Deprecated();

// The alternate-slot checks: below 0, or from INPUT_MAX_ALTERNATE_BINDINGS up, raise their error.
void CheckAlternate(const knl::Value& alternate);

// Raises a runtime error with the text as it stands; never returns.
[[noreturn]] void RaiseText(const std::string& text);

// The name of a source value in __input_source_names, undefined for a value outside them.
knl::Value SourceName(const knl::Value& source);

// Stores a duplicate of every binding of a source's verb struct (verb -> slots) in the same
// slot of a player, under the given source; anything but a struct holds none.
void DuplicateInto(const knl::Value& source_verbs, const knl::Value& player, const knl::Value& source);

// The cell splitter the CSV reader and the controller database share. Bytes are read one by one
// up to the end (the callers end their text with one zero byte): a cell ends at the separator, at
// a zero byte, or at CR or LF, and a row at the first of a run of line breaks; inside quotes
// separators and line breaks are cell content; a separator right before a line break or the
// end adds no empty cell. A cell that opened a quote and begins and ends with the quote loses
// those two; every cell has each doubled quote text replaced by one; each cell is cut at its
// first zero byte. Rows never come out empty.
std::vector<std::vector<std::string>> SplitCells(const std::string& bytes, unsigned char separator, unsigned char quote,
                                                 const std::string& quote_text);

// The whole text of a file among the game's files, read up to its first zero byte; "" when the
// file cannot be loaded.
knl::Value ReadTextFile(const knl::Value& path);

// Rows of cells as an array of arrays of strings.
knl::Value RowsValue(const std::vector<std::vector<std::string>>& rows);

// The element count of an array; 0 for anything else.
int LengthOf(const knl::Value& array);

// The verb state of a verb name of a player; raises "Verb not recognised (" when the player
// has none.
knl::Value CheckedVerb(const knl::Value& player, const knl::Value& verb);

// Binds the global variable of a script's name to its compiled function as a method value
// (what each script file's initialiser does for the functions it defines).
void Publish(knl::Frame& f, const knl::Fn& function);

// The upper-case first character's code of a string key; any other value as it is.
knl::Value KeyCode(const knl::Value& key);

// The gamepad slot a query names, or undefined when the index lies outside the slots or the
// slot holds no pad; outside tells the two apart.
knl::Value GamepadSlot(const knl::Value& index, bool& outside);

// The bodies of a verb state's clear() and tick(history) methods, which the player's tick calls
// at once while a state's members still hold them.
extern const knl::MethodBody verb_clear_body;
extern const knl::MethodBody verb_tick_body;

} // namespace input

namespace input {

// One of the six verb checks (verb or array of verbs, player index, buffer in frames): the verb
// state's flag when the buffer is 0 or less, else whether its time member lies within the
// buffer; an array asks `self` of each element until one answers true.
knl::Value VerbCheck(knl::Frame& f, const knl::Fn& self, const knl::Var& flag, const knl::Var& time);

} // namespace input

namespace input {

// A default-binding declaration: sets the device flag, then stores a new binding made by the
// setter with its arguments in the default player and, each its own, in players 0 to 3.
void DeclareDefault(const knl::Value& source, const knl::Var& device_flag, const knl::Var& setter,
                    std::initializer_list<knl::Value> setter_args, const knl::Value& verb, knl::Value alternate);

} // namespace input
