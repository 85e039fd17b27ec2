// The global built-in variables: script arguments, constants, the room and its views, score,
// lives and health, input state, dates, the running event, the last error and engine handles.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/timing.h"
#include "engine/core/value_text.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/builtin_vars_values.h"
#include "engine/script/builtins_date.h"
#include "engine/script/builtins_event.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/dispatch.h"
#include "engine/script/instance_world.h"
#include "engine/script/script_table.h"
#include "engine/script/string_utf8.h"
#include "engine/script/variable_access.h"

namespace {

GlobalVarHooks g_hooks;
GameStateVars g_state;
RValue g_caption_score{};
RValue g_caption_lives{};
RValue g_caption_health{};

constexpr int32_t k_ArgumentSlots = 16;
constexpr int32_t k_ViewCount = 8;

// ---- shared conversions ----

using namespace builtin_vars;

bool put_text(RValue* out, const char* text)
{
    RValue_AssignString(out, text);
    return true;
}

bool put_copy(RValue* out, const RValue& v)
{
    if (!v.Is(RValueKind::String)) return put_text(out, "");
    assign_value(out, &v);
    return true;
}

// A view index outside 0..7 addresses view 0.
int32_t view_of(int32_t index) { return index >= 0 && index < k_ViewCount ? index : 0; }

double room_field(RoomVar field, double none)
{
    double value = none;
    if (!g_hooks.room_get || !g_hooks.room_get(field, &value)) return none;
    return value;
}

// ---- arguments ----

bool get_argument_relative(CInstance*, int32_t, RValue* out) { return put_real(out, 0); }

bool get_argument(CInstance*, int32_t index, RValue* out)
{
    int32_t count = Script_CurrentArgumentCount();
    RValue* args = Script_CurrentArguments();
    if (index < 0 || index >= count || args == nullptr) {
        RaiseError("illegal access of argument, argument is not provided to script");
        return false;
    }
    assign_value(out, &args[index]);
    return true;
}

// Writes stay inside the running script's argument array: a slot the call did not pass has
// no storage behind it.
bool store_argument(int32_t slot, int32_t element, RValue* value)
{
    RValue* args = Script_CurrentArguments();
    if (args == nullptr || slot >= Script_CurrentArgumentCount()) return true;
    SetIndexedValue(&args[slot], value, nullptr, element);
    return true;
}

bool set_argument(CInstance*, int32_t index, RValue* value)
{
    return store_argument(index >= 0 && index < k_ArgumentSlots ? index : 0, k_NoArrayIndex, value);
}

template <int32_t N>
bool get_argument_n(CInstance* self, int32_t index, RValue* out)
{
    RValue* args = Script_CurrentArguments();
    if (args == nullptr || N >= Script_CurrentArgumentCount()) return put_undefined(out);
    if (index == k_NoArrayIndex) {
        assign_value(out, &args[N]);
        return true;
    }
    return GetIndexedValue(out, &args[N], self, index, false, false);
}

template <int32_t N>
bool set_argument_n(CInstance*, int32_t index, RValue* value)
{
    return store_argument(N, index, value);
}

bool get_argument_count(CInstance*, int32_t, RValue* out) { return put_real(out, Script_CurrentArgumentCount()); }

// ---- constants ----

bool get_debug_mode(CInstance*, int32_t, RValue* out) { return put_real(out, g_hooks.debug_build && g_hooks.debug_build() ? 1 : 0); }

bool get_pointer_invalid(CInstance*, int32_t, RValue* out)
{
    free_value(out);
    value_from_ptr(out, reinterpret_cast<void*>(~uintptr_t(0)));
    out->flags = 0;
    return true;
}

bool get_pointer_null(CInstance*, int32_t, RValue* out)
{
    free_value(out);
    value_from_ptr(out, nullptr);
    out->flags = 0;
    return true;
}

bool get_undefined(CInstance*, int32_t, RValue* out) { return put_undefined(out); }
bool get_nan(CInstance*, int32_t, RValue* out) { return put_real(out, std::numeric_limits<double>::quiet_NaN()); }
bool get_infinity(CInstance*, int32_t, RValue* out) { return put_real(out, std::numeric_limits<double>::infinity()); }

// ---- the room ----

bool get_room(CInstance*, int32_t, RValue* out)
{
    return put_ref(out, k_RefRoom, g_hooks.room_index ? g_hooks.room_index() : -1);
}

bool set_room(CInstance*, int32_t, RValue* value)
{
    int32_t room = value->Is(RValueKind::Ref) ? Ref_Index(value->v64) : RValue_ToInt32(value);
    if (g_hooks.room_goto) g_hooks.room_goto(room, g_state.transition_kind);
    return true;
}

bool get_room_first(CInstance*, int32_t, RValue* out) { return put_ref(out, k_RefRoom, g_hooks.room_first ? g_hooks.room_first() : -1); }
bool get_room_last(CInstance*, int32_t, RValue* out) { return put_ref(out, k_RefRoom, g_hooks.room_last ? g_hooks.room_last() : -1); }

bool get_transition_kind(CInstance*, int32_t, RValue* out) { return put_real(out, g_state.transition_kind); }

bool set_transition_kind(CInstance*, int32_t, RValue* value)
{
    g_state.transition_kind = rounded(value);
    DebugConsole().Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    g_state.transition_kind = 0;
    return true;
}

bool get_transition_steps(CInstance*, int32_t, RValue* out) { return put_real(out, 0); }
bool set_ignored(CInstance*, int32_t, RValue*) { return true; }

bool get_score(CInstance*, int32_t, RValue* out) { return put_real(out, g_state.score); }
bool set_score(CInstance*, int32_t, RValue* value)
{
    g_state.score = rounded(value);
    return true;
}

bool get_lives(CInstance*, int32_t, RValue* out) { return put_real(out, g_state.lives); }
bool set_lives(CInstance*, int32_t, RValue* value)
{
    int32_t old = g_state.lives;
    g_state.lives = rounded(value);
    if (old > 0 && g_state.lives <= 0) PerformEventAll(k_EventOther, 6);
    return true;
}

bool get_health(CInstance*, int32_t, RValue* out) { return put_real(out, g_state.health); }
bool set_health(CInstance*, int32_t, RValue* value)
{
    double old = g_state.health;
    g_state.health = number_of(value);
    if (old > 0 && g_state.health <= 0) PerformEventAll(k_EventOther, 9);
    return true;
}

bool get_game_id(CInstance*, int32_t, RValue* out) { return put_real(out, g_hooks.game_id ? g_hooks.game_id() : 0); }

template <GameText Which>
bool get_game_text(CInstance*, int32_t, RValue* out)
{
    std::string text;
    bool have = g_hooks.game_text && g_hooks.game_text(Which, &text);
    if (!have) {
        if (Which == GameText::DisplayName) return put_text(out, "Made with Kilnary");
        if (Which == GameText::ProjectName || Which == GameText::SaveId || Which == GameText::ProgramDirectory)
            return put_text(out, "");
        return put_undefined(out);
    }
    return put_text(out, text.c_str());
}

bool get_working_directory(CInstance*, int32_t, RValue* out) { return put_text(out, WorkingDirectory_Get()); }

struct RoomWalk {
    int32_t wanted;
    int32_t seen = 0;
    int32_t id = k_TargetNoone;
};

bool count_or_find(CInstance* inst, void* user)
{
    auto* walk = static_cast<RoomWalk*>(user);
    if (walk->seen == walk->wanted) {
        walk->id = inst->m_id;
        return false;
    }
    ++walk->seen;
    return true;
}

bool get_instance_count(CInstance*, int32_t, RValue* out)
{
    IInstanceWorld* world = Variable_InstanceWorld();
    if (world == nullptr || !world->has_current_room()) return put_real(out, -1);
    RoomWalk walk{-1};
    world->visit_room(count_or_find, &walk);
    return put_real(out, walk.seen);
}

bool get_instance_id(CInstance*, int32_t index, RValue* out)
{
    IInstanceWorld* world = Variable_InstanceWorld();
    RoomWalk walk{index};
    if (world && world->has_current_room() && index >= 0) world->visit_room(count_or_find, &walk);
    return put_real(out, walk.id);
}

template <RoomVar F>
bool get_room_field(CInstance*, int32_t, RValue* out)
{
    return put_real(out, room_field(F, -1));
}

template <RoomVar F, bool AsFlag>
bool set_room_field(CInstance*, int32_t, RValue* value)
{
    double none = 0;
    if (!g_hooks.room_get || !g_hooks.room_get(F, &none) || !g_hooks.room_set) return true;
    int32_t n = rounded(value);
    g_hooks.room_set(F, AsFlag ? (n > 0.5 ? 1 : 0) : n);
    return true;
}

bool get_room_caption(CInstance*, int32_t, RValue* out)
{
    std::string caption;
    if (!g_hooks.room_caption_get || !g_hooks.room_caption_get(&caption)) return put_text(out, "");
    return put_text(out, caption.c_str());
}

bool set_room_caption(CInstance*, int32_t, RValue* value)
{
    if (!g_hooks.room_caption_set || !g_hooks.room_get) return true;
    double none = 0;
    if (!g_hooks.room_get(RoomVar::Width, &none)) return true;
    g_hooks.room_caption_set(value->Is(RValueKind::String) ? RValue_GetTextOrEmpty(value) : nullptr);
    return true;
}

bool get_room_speed(CInstance*, int32_t, RValue* out)
{
    return put_real(out, Misc_Hooks().game_speed_get ? Misc_Hooks().game_speed_get() : 0);
}

bool set_room_speed(CInstance*, int32_t, RValue* value)
{
    if (rounded(value) <= 0) {
        RaiseError("Trying to set the room speed to a value <= 0.");
        return false;
    }
    if (Misc_Hooks().game_speed_set) Misc_Hooks().game_speed_set(number_of(value));
    return true;
}

// ---- views ----

template <ViewVar F>
bool get_view(CInstance*, int32_t index, RValue* out)
{
    double value = 0;
    bool have = g_hooks.view_get && g_hooks.view_get(view_of(index), F, &value);
    if (F == ViewVar::SurfaceId) return put_ref(out, k_RefSurface, have ? int32_t(value) : -1);
    return put_real(out, have ? value : 0);
}

// How a view field takes a written number: as a float, rounded, or as a flag.
enum class ViewStore { Float, Rounded, Flag };

template <ViewVar F, ViewStore S>
bool set_view(CInstance*, int32_t index, RValue* value)
{
    if (!g_hooks.view_set) return true;
    double stored;
    if (F == ViewVar::SurfaceId) {
        stored = GetArgRefIndexChecked(value, 0, k_RefSurface, nullptr, true, false);
    } else if (S == ViewStore::Float) {
        stored = float(number_of(value));
    } else if (S == ViewStore::Flag) {
        stored = rounded(value) > 0.5 ? 1 : 0;
    } else {
        stored = rounded(value);
    }
    g_hooks.view_set(view_of(index), F, stored);
    return true;
}

// ---- input ----

bool get_mouse_x(CInstance*, int32_t, RValue* out) { return put_real(out, g_hooks.mouse_room_x ? g_hooks.mouse_room_x() : 0); }
bool get_mouse_y(CInstance*, int32_t, RValue* out) { return put_real(out, g_hooks.mouse_room_y ? g_hooks.mouse_room_y() : 0); }

template <bool Last>
bool get_mouse_button(CInstance*, int32_t, RValue* out)
{
    return put_real(out, g_hooks.mouse_button ? g_hooks.mouse_button(Last) : 0);
}

template <bool Last>
bool set_mouse_button(CInstance*, int32_t, RValue* value)
{
    int32_t button = rounded(value);
    if (button >= 1 && button <= 5 && g_hooks.mouse_set_button) g_hooks.mouse_set_button(Last, button);
    return true;
}

int32_t key_value(KeyVar which) { return g_hooks.key_get ? g_hooks.key_get(which) : 0; }

bool get_keyboard_key(CInstance*, int32_t, RValue* out) { return put_real(out, key_value(KeyVar::Key)); }
bool set_keyboard_key(CInstance*, int32_t, RValue* value)
{
    int32_t key = rounded(value);
    if (key < 256 && g_hooks.key_set) g_hooks.key_set(KeyVar::Key, key);
    return true;
}

bool get_keyboard_lastkey(CInstance*, int32_t, RValue* out) { return put_real(out, key_value(KeyVar::LastKey)); }
bool set_keyboard_lastkey(CInstance*, int32_t, RValue* value)
{
    if (g_hooks.key_set) g_hooks.key_set(KeyVar::LastKey, rounded(value));
    return true;
}

bool get_keyboard_lastchar(CInstance*, int32_t, RValue* out)
{
    return put_text(out, String_Chr(uint32_t(key_value(KeyVar::LastChar))).c_str());
}

bool set_keyboard_lastchar(CInstance*, int32_t, RValue* value)
{
    if (!value->Is(RValueKind::String) || !g_hooks.key_set) return true;
    g_hooks.key_set(KeyVar::LastChar, static_cast<signed char>(RValue_GetTextOrEmpty(value)[0]));
    return true;
}

bool get_keyboard_string(CInstance*, int32_t, RValue* out)
{
    return put_text(out, g_hooks.keyboard_string_get ? g_hooks.keyboard_string_get().c_str() : "");
}

bool set_keyboard_string(CInstance*, int32_t, RValue* value)
{
    if (g_hooks.keyboard_string_set)
        g_hooks.keyboard_string_set(value->Is(RValueKind::String) ? RValue_GetTextOrEmpty(value) : nullptr);
    return true;
}

// ---- game state ----

bool get_cursor_sprite(CInstance*, int32_t, RValue* out) { return put_real(out, g_state.cursor_sprite); }
bool set_cursor_sprite(CInstance*, int32_t, RValue* value)
{
    g_state.cursor_sprite = rounded(value);
    return true;
}

template <bool GameStateVars::*Flag>
bool get_flag(CInstance*, int32_t, RValue* out)
{
    return put_real(out, g_state.*Flag ? 1 : 0);
}

template <bool GameStateVars::*Flag>
bool set_flag(CInstance*, int32_t, RValue* value)
{
    g_state.*Flag = rounded(value) > 0.5;
    if (Flag == &GameStateVars::show_score) g_state.score_shown = true;
    return true;
}

// Captions keep a shared string record; a value of another kind is kept as its text.
void store_caption(RValue& caption, const RValue* value)
{
    if (value->Is(RValueKind::String)) {
        assign_value(&caption, value);
    } else {
        free_value(&caption);
        RValue_InitString(&caption, RValue_TextOf(value).c_str());
    }
    caption.flags = 0;
}

template <RValue* Caption>
bool get_caption(CInstance*, int32_t, RValue* out)
{
    return put_copy(out, *Caption);
}

template <RValue* Caption>
bool set_caption(CInstance*, int32_t, RValue* value)
{
    store_caption(*Caption, value);
    return true;
}

bool get_fps(CInstance*, int32_t, RValue* out) { return put_real(out, g_hooks.fps ? g_hooks.fps() : 0); }
bool get_fps_real(CInstance*, int32_t, RValue* out) { return put_real(out, g_hooks.fps_real ? g_hooks.fps_real() : 0.0f); }
bool get_current_time(CInstance*, int32_t, RValue* out) { return put_real(out, double(Timing_NowMicros() / 1000)); }

template <int32_t DateFields::*Field>
bool get_current(CInstance*, int32_t, RValue* out)
{
    DateFields now;
    if (!Date_NowFields(&now)) return put_real(out, 0);
    return put_real(out, now.*Field);
}

template <int Which>
bool get_event(CInstance*, int32_t, RValue* out)
{
    int32_t type, subtype, object;
    Event_Running(&type, &subtype, &object);
    return put_real(out, Which == 0 ? type : (Which == 1 ? subtype : object));
}

bool get_event_action(CInstance*, int32_t, RValue* out) { return put_real(out, 0); }

bool get_error_occurred(CInstance*, int32_t, RValue* out) { return put_real(out, Error_Occurred() ? 1 : 0); }
bool set_error_occurred(CInstance*, int32_t, RValue* value)
{
    Error_SetOccurred(value->real >= 0.5);
    return true;
}

bool get_error_last(CInstance*, int32_t, RValue* out) { return put_text(out, Error_LastText()); }
bool set_error_last(CInstance*, int32_t, RValue* value)
{
    if (value->Is(RValueKind::String)) {
        Error_SetLastText(value);
    } else {
        RValue text;
        RValue_InitString(&text, RValue_TextOf(value).c_str());
        Error_SetLastText(&text);
        free_value(&text);
    }
    return true;
}

bool get_application_surface(CInstance*, int32_t, RValue* out)
{
    return put_ref(out, k_RefSurface, g_hooks.application_surface ? g_hooks.application_surface() : -1);
}

bool get_font_texture_page_size(CInstance*, int32_t, RValue* out)
{
    value_assign_int64(out, g_state.font_texture_page_size);
    return true;
}

bool set_font_texture_page_size(CInstance*, int32_t, RValue* value)
{
    g_state.font_texture_page_size = QJGI32(value, 0);
    return true;
}

// A variable whose value the hook gives as it is (unset without the hook).
template <bool (*GlobalVarHooks::*Hook)(RValue*)>
bool get_hooked(CInstance*, int32_t, RValue* out)
{
    if (g_hooks.*Hook) (g_hooks.*Hook)(out);
    return true;
}

bool get_audio_bus_main(CInstance*, int32_t, RValue* out)
{
    if (g_hooks.audio_bus_main && g_hooks.audio_bus_main(out)) return true;
    return put_undefined(out);
}

struct Row {
    const char* name;
    BuiltinVarGetter getter;
    BuiltinVarSetter setter;
};

#define ARG_ROW(n) {"argument" #n, get_argument_n<n>, set_argument_n<n>}
#define VIEW_ROW(name, field, store) {name, get_view<ViewVar::field>, set_view<ViewVar::field, ViewStore::store>}

const Row k_rows[] = {
    {"argument_relative", get_argument_relative, nullptr},
    {"argument", get_argument, set_argument},
    ARG_ROW(0), ARG_ROW(1), ARG_ROW(2), ARG_ROW(3), ARG_ROW(4), ARG_ROW(5), ARG_ROW(6), ARG_ROW(7),
    ARG_ROW(8), ARG_ROW(9), ARG_ROW(10), ARG_ROW(11), ARG_ROW(12), ARG_ROW(13), ARG_ROW(14), ARG_ROW(15),
    {"argument_count", get_argument_count, nullptr},
    {"debug_mode", get_debug_mode, nullptr},
    {"pointer_invalid", get_pointer_invalid, nullptr},
    {"pointer_null", get_pointer_null, nullptr},
    {"undefined", get_undefined, nullptr},
    {"NaN", get_nan, nullptr},
    {"infinity", get_infinity, nullptr},
    {"room", get_room, set_room},
    {"room_first", get_room_first, nullptr},
    {"room_last", get_room_last, nullptr},
    {"transition_kind", get_transition_kind, set_transition_kind},
    {"transition_steps", get_transition_steps, set_ignored},
    {"score", get_score, set_score},
    {"lives", get_lives, set_lives},
    {"health", get_health, set_health},
    {"game_id", get_game_id, nullptr},
    {"game_display_name", get_game_text<GameText::DisplayName>, nullptr},
    {"game_project_name", get_game_text<GameText::ProjectName>, nullptr},
    {"game_save_id", get_game_text<GameText::SaveId>, nullptr},
    {"working_directory", get_working_directory, nullptr},
    {"temp_directory", get_game_text<GameText::TempDirectory>, nullptr},
    {"cache_directory", get_game_text<GameText::CacheDirectory>, nullptr},
    {"program_directory", get_game_text<GameText::ProgramDirectory>, nullptr},
    {"instance_count", get_instance_count, nullptr},
    {"instance_id", get_instance_id, nullptr},
    {"room_width", get_room_field<RoomVar::Width>, set_room_field<RoomVar::Width, false>},
    {"room_height", get_room_field<RoomVar::Height>, set_room_field<RoomVar::Height, false>},
    {"room_caption", get_room_caption, set_room_caption},
    {"room_speed", get_room_speed, set_room_speed},
    {"room_persistent", get_room_field<RoomVar::Persistent>, set_room_field<RoomVar::Persistent, true>},
    {"view_enabled", get_room_field<RoomVar::ViewsEnabled>, set_room_field<RoomVar::ViewsEnabled, true>},
    {"view_current", get_room_field<RoomVar::ViewCurrent>, nullptr},
    VIEW_ROW("view_visible", Visible, Flag),
    VIEW_ROW("view_xview", XView, Float),
    VIEW_ROW("view_yview", YView, Float),
    VIEW_ROW("view_wview", WView, Float),
    VIEW_ROW("view_hview", HView, Float),
    VIEW_ROW("view_xport", XPort, Rounded),
    VIEW_ROW("view_yport", YPort, Rounded),
    VIEW_ROW("view_wport", WPort, Rounded),
    VIEW_ROW("view_hport", HPort, Rounded),
    VIEW_ROW("view_angle", Angle, Float),
    VIEW_ROW("view_hborder", HBorder, Rounded),
    VIEW_ROW("view_vborder", VBorder, Rounded),
    VIEW_ROW("view_hspeed", HSpeed, Rounded),
    VIEW_ROW("view_vspeed", VSpeed, Rounded),
    VIEW_ROW("view_object", Object, Rounded),
    VIEW_ROW("view_surface_id", SurfaceId, Rounded),
    VIEW_ROW("view_camera", Camera, Rounded),
    {"mouse_x", get_mouse_x, nullptr},
    {"mouse_y", get_mouse_y, nullptr},
    {"mouse_button", get_mouse_button<false>, set_mouse_button<false>},
    {"mouse_lastbutton", get_mouse_button<true>, set_mouse_button<true>},
    {"keyboard_key", get_keyboard_key, set_keyboard_key},
    {"keyboard_lastkey", get_keyboard_lastkey, set_keyboard_lastkey},
    {"keyboard_lastchar", get_keyboard_lastchar, set_keyboard_lastchar},
    {"keyboard_string", get_keyboard_string, set_keyboard_string},
    {"cursor_sprite", get_cursor_sprite, set_cursor_sprite},
    {"show_score", get_flag<&GameStateVars::show_score>, set_flag<&GameStateVars::show_score>},
    {"show_lives", get_flag<&GameStateVars::show_lives>, set_flag<&GameStateVars::show_lives>},
    {"show_health", get_flag<&GameStateVars::show_health>, set_flag<&GameStateVars::show_health>},
    {"caption_score", get_caption<&g_caption_score>, set_caption<&g_caption_score>},
    {"caption_lives", get_caption<&g_caption_lives>, set_caption<&g_caption_lives>},
    {"caption_health", get_caption<&g_caption_health>, set_caption<&g_caption_health>},
    {"fps", get_fps, nullptr},
    {"fps_real", get_fps_real, nullptr},
    {"current_time", get_current_time, nullptr},
    {"current_year", get_current<&DateFields::year>, nullptr},
    {"current_month", get_current<&DateFields::month>, nullptr},
    {"current_day", get_current<&DateFields::day>, nullptr},
    {"current_weekday", get_current<&DateFields::weekday>, nullptr},
    {"current_hour", get_current<&DateFields::hour>, nullptr},
    {"current_minute", get_current<&DateFields::minute>, nullptr},
    {"current_second", get_current<&DateFields::second>, nullptr},
    {"event_type", get_event<0>, nullptr},
    {"event_number", get_event<1>, nullptr},
    {"event_object", get_event<2>, nullptr},
    {"event_action", get_event_action, nullptr},
    {"error_occurred", get_error_occurred, set_error_occurred},
    {"error_last", get_error_last, set_error_last},
    {"application_surface", get_application_surface, nullptr},
    {"font_texture_page_size", get_font_texture_page_size, set_font_texture_page_size},
    {"audio_bus_main", get_audio_bus_main, nullptr},
    {"wallpaper_config", get_hooked<&GlobalVarHooks::wallpaper_config>, nullptr},
    {"wallpaper_subscription_data", get_hooked<&GlobalVarHooks::wallpaper_subscription_data>, nullptr},
};

void set_caption_text(RValue& caption, const char* text)
{
    free_value(&caption);
    RValue_InitString(&caption, text);
    caption.flags = 0;
}

} // namespace

GlobalVarHooks& GlobalVar_Hooks() { return g_hooks; }
GameStateVars& GameState_Vars() { return g_state; }

void BuiltinVars_ResetGameState()
{
    g_state = GameStateVars{};
    set_caption_text(g_caption_score, "Score: '");
    set_caption_text(g_caption_lives, "Lives: ");
    set_caption_text(g_caption_health, "Health: ");
}

void BuiltinVars_RegisterGlobals()
{
    BuiltinVar_BeginGlobalGroup();
    for (const Row& row : k_rows) BuiltinVar_Add(row.name, row.getter, row.setter, false);
}

void BuiltinVars_Init()
{
    BuiltinVar_ClearAll();
    BuiltinVars_RegisterInstance();
    BuiltinVars_RegisterGlobals();
}

RValue& GameState_Caption(int32_t which)
{
    return which == 0 ? g_caption_score : which == 1 ? g_caption_lives : g_caption_health;
}
