// The interaction group's keyboard and mouse built-ins and its registrar: thin adapters over the
// input state that read their arguments, call the typed operation and set a real result.
#include "engine/input/builtins_input.h"
#include "engine/input/pause_event.h"

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/display.h"
#include "engine/input/gestures.h"
#include "engine/input/io_state.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "platform/window/window.h"

namespace {

constexpr int32_t k_numlock_key = 0x90;

bool g_double_click = false;

platform::window::IWindowSystem* window_system()
{
    const DisplayServices& s = Display_Services();
    return s.window_system ? s.window_system() : nullptr;
}

// The check family's rule over one per-key state: 0 asks for no key having it, 1 for any key.
bool key_query(int32_t key, bool (*state)(int32_t))
{
    if (key == 0 || key == 1) {
        bool any = false;
        for (int32_t k = 0; k < 256 && !any; ++k) any = state(k);
        return key == 0 ? !any : any;
    }
    return key >= 2 && key <= 255 && state(key);
}

// The same rule over a device's buttons: 0 asks for no button, -1 for any.
double button_query(int32_t button, int32_t device, bool (*state)(int32_t, int32_t))
{
    if (button == 0 || button == -1) {
        bool any = false;
        for (int32_t b = 1; b <= 5 && !any; ++b) any = state(b, device);
        return button == 0 ? !any : any;
    }
    return state(button, device) ? 1 : 0;
}

void set_truth(RValue& r, bool value) { value_from_real(&r, value ? 1.0 : 0.0); }

// The clearing built-ins take the messages already waiting first, so a queued one cannot set
// a cleared state again in the same frame.
void pump_messages()
{
    if (Input_Hooks().process_messages) Input_Hooks().process_messages();
}

bool direct_key(int32_t key)
{
    platform::window::IWindowSystem* system = window_system();
    if (system == nullptr) return false;
    if (key != 1) return system->KeyState(key);
    for (int32_t k = 8; k <= 254; ++k)
        if (system->KeyState(k)) return true;
    return false;
}

bool numlock_on()
{
    platform::window::IWindowSystem* system = window_system();
    return system != nullptr && system->NumLock() && !system->KeyState(k_numlock_key);
}

void inject_key(int32_t key, bool down)
{
    if (platform::window::IWindowSystem* system = window_system()) system->InjectKey(key, down);
}

template <bool (*State)(int32_t)>
void F_KeyboardCheck(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    set_truth(r, key_query(a.i(0), State));
}

template <void (*Worker)(RValue&, CInstance*, CInstance*, int32_t, int32_t)>
void F_MouseCheck(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Worker(r, self, other, a.i(0), 0);
}

void F_KeyboardCheckDirect(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    set_truth(r, direct_key(a.i(0)));
}

void F_KeyboardGetNumlock(RValue& r, CInstance*, CInstance*, int, RValue*) { set_truth(r, numlock_on()); }

void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const bool on = a.b(0);
    platform::window::IWindowSystem* system = window_system();
    if (system == nullptr || numlock_on() == on) return;
    // The key goes down and up as if pressed, and the lock follows.
    system->InjectKey(k_numlock_key, true);
    system->InjectKey(k_numlock_key, false);
    system->SetNumLock(on);
}

void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    inject_key(a.i(0), true);
}

void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    inject_key(a.i(0), false);
}

void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 2);
    IO_SetKeyMap(a.i(0), a.i(1));
}

void F_KeyboardGetMap(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    value_from_real(&r, IO_MapKey(a.i(0)));
}

void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int, RValue*) { IO_ResetKeyMap(); }

void F_KeyboardClear(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const int32_t key = a.i(0);
    pump_messages();
    IO_ClearKey(key);
}

void F_MouseWheelUp(RValue& r, CInstance*, CInstance*, int, RValue*) { set_truth(r, IO_WheelUp(0)); }
void F_MouseWheelDown(RValue& r, CInstance*, CInstance*, int, RValue*) { set_truth(r, IO_WheelDown(0)); }

void F_MouseClear(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const int32_t button = a.i(0);
    pump_messages();
    if (button != -1) {
        IO_ClearMouseButton(button, 0);
        return;
    }
    for (int32_t b = 1; b <= 5; ++b) IO_ClearMouseButton(b, 0);
}

void F_IoClear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    pump_messages();
    IO_Clear();
}

void F_DoubleClickEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    g_double_click = a.b(0);
}

void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// True during the one frame after the game lost the activation to another application.
void F_OsIsPaused(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    value_from_real(&result, PauseEvent_IsPaused() ? 1.0 : 0.0);
}

// The interaction group's keyboard and mouse rows.
const BuiltinSupply k_supplies[] = {
    {"keyboard_check", F_KeyboardCheck<IO_KeyDown>},
    {"keyboard_check_pressed", F_KeyboardCheck<IO_KeyPressed>},
    {"keyboard_check_released", F_KeyboardCheck<IO_KeyReleased>},
    {"keyboard_check_direct", F_KeyboardCheckDirect},
    {"keyboard_get_numlock", F_KeyboardGetNumlock},
    {"keyboard_set_numlock", F_KeyboardSetNumlock},
    {"keyboard_key_press", F_KeyboardKeyPress},
    {"keyboard_key_release", F_KeyboardKeyRelease},
    {"keyboard_set_map", F_KeyboardSetMap},
    {"keyboard_get_map", F_KeyboardGetMap},
    {"keyboard_unset_map", F_KeyboardUnsetMap},
    {"keyboard_clear", F_KeyboardClear},
    {"mouse_check_button", F_MouseCheck<Mouse_CheckButton>},
    {"mouse_check_button_pressed", F_MouseCheck<Mouse_CheckButtonPressed>},
    {"mouse_check_button_released", F_MouseCheck<Mouse_CheckButtonReleased>},
    {"mouse_wheel_up", F_MouseWheelUp},
    {"mouse_wheel_down", F_MouseWheelDown},
    {"mouse_clear", F_MouseClear},
    {"io_clear", F_IoClear},
    {"device_mouse_dbclick_enable", F_DoubleClickEnable},
    {"browser_input_capture", F_Nothing},
    {"keyboard_virtual_show", F_Nothing},
    {"keyboard_virtual_hide", F_Nothing},
    {"keyboard_virtual_status", F_Nothing},
    {"keyboard_virtual_height", F_Nothing},
    // the platform group's pause signal
    {"os_is_paused", F_OsIsPaused},
};

} // namespace

bool Keyboard_Check(int32_t key) { return key_query(key, IO_KeyDown); }

void Mouse_CheckButton(RValue& r, CInstance*, CInstance*, int32_t button, int32_t device)
{
    value_from_real(&r, button_query(button, device, IO_MouseButtonDown));
}

void Mouse_CheckButtonPressed(RValue& r, CInstance*, CInstance*, int32_t button, int32_t device)
{
    value_from_real(&r, button_query(button, device, IO_MouseButtonPressed));
}

void Mouse_CheckButtonReleased(RValue& r, CInstance*, CInstance*, int32_t button, int32_t device)
{
    value_from_real(&r, button_query(button, device, IO_MouseButtonReleased));
}

bool Input_DoubleClickEnabled() { return g_double_click; }

void Interaction_RegisterBuiltins()
{
    // The caption the dialogs show until window_set_caption replaces it; the group's rows
    // register from their list right after.
    const char* name = GameData().header.display_name;
    Window_SetCaption(name != nullptr && *name != '\0' ? name : "Made with Kilnary");
}

void Input_SupplyBuiltins()
{
    Builtin_SupplyAll(k_supplies);
    Gesture_RegisterBuiltins();
    DeviceMouse_SupplyBuiltins();
    InputRecord_SupplyBuiltins();
}
