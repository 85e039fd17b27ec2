// Connects the keyboard and mouse to the runner: the window's messages into the input state,
// the per-frame update, the step's input events, the virtual keys, the built-in variables and
// the interaction and platform registrars' input rows.
#include <string>

#include "engine/app/app_install.h"
#include "engine/core/errors_display.h"
#include "engine/draw/display.h"
#include "engine/input/builtins_input.h"
#include "engine/input/gestures.h"
#include "engine/input/io_events.h"
#include "engine/input/io_state.h"
#include "engine/input/pause_event.h"
#include "engine/input/virtual_keys.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/window.h"
#include "engine/runner/window_input.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_vars_services.h"

namespace {

int32_t key_get(KeyVar which)
{
    switch (which) {
    case KeyVar::Key: return IO_GetKeyboardKey();
    case KeyVar::LastKey: return IO_GetKeyboardLastKey();
    case KeyVar::LastChar: return IO_GetKeyboardLastChar();
    }
    return 0;
}

void key_set(KeyVar which, int32_t value)
{
    switch (which) {
    case KeyVar::Key: IO_SetKeyboardKey(value); break;
    case KeyVar::LastKey: IO_SetKeyboardLastKey(value); break;
    case KeyVar::LastChar: IO_SetKeyboardLastChar(value); break;
    }
}

} // namespace

void App_InstallInput()
{
    Window_SetInputSink(&IO_WindowSink());
    InputHooks& input = Input_Hooks();
    input.touch_points = [] { return Window_Record().pointers; };
    input.process_messages = ProcessMessages;
    input.input_log_files = [](const char** record_file, const char** playback_file) {
        const LaunchOptions& o = Launch_Options();
        *record_file = o.input_recording ? o.record_file.c_str() : nullptr;
        *playback_file = o.input_playback ? o.playback_file.c_str() : nullptr;
    };

    RunnerHookTable& runner = RunnerHooks();
    runner.io_init = IO_Init;
    runner.input_shutdown = IO_Shutdown;
    runner.gestures_free = Gestures_Free;
    // event_data names the map of the gesture event being performed.
    InstanceVar_Hooks().event_data_map = Gestures_EventDataMap;

    FrameHooks& frame = Frame_Hooks();
    frame.copy_input_snapshot = IO_CopyTouchSnapshot;
    frame.io_update = IO_Update;
    frame.draw_virtual_keys = VirtualKeys_Draw;
    frame.pause_event_update = PauseEvent_Update;

    UpdateHooks& update = Update_Hooks();
    update.keyboard_events = IO_DispatchKeyboardEvents;
    update.mouse_events = IO_DispatchMouseEvents;
    update.io_clear = IO_Clear;
    RoomHooks().virtual_keys_clear = VirtualKeys_Clear;
    // Nothing stays held after a runtime error's dialog.
    ErrorDisplayHooks errors = Error_Hooks();
    errors.clear_input = IO_Clear;
    Error_SetHooks(errors);

    // The mouse as the display sees it: device 0 is the mouse itself, 1..9 the touch devices.
    DisplayServices display = Display_Services();
    display.mouse_position = [](int32_t device, int32_t* x, int32_t* y) {
        if (device < 0 || device > 9) return false;
        *x = device == 0 ? IO_MouseX() : IO_DeviceMouseX(device);
        *y = device == 0 ? IO_MouseY() : IO_DeviceMouseY(device);
        return true;
    };
    display.mouse_delta = [](int32_t* x, int32_t* y) {
        *x = IO_MouseDeltaX();
        *y = IO_MouseDeltaY();
    };
    Display_SetServices(display);

    GlobalVarHooks& vars = GlobalVar_Hooks();
    vars.mouse_room_x = [] { return double(Window_DeviceMouseRoomX(0)); };
    vars.mouse_room_y = [] { return double(Window_DeviceMouseRoomY(0)); };
    vars.mouse_button = [](bool last) { return last ? IO_GetMouseLastButton(0) : IO_GetMouseButton(0); };
    vars.mouse_set_button = [](bool last, int32_t button) {
        if (last)
            IO_SetMouseLastButton(button, 0);
        else
            IO_SetMouseButton(button, 0);
    };
    vars.key_get = key_get;
    vars.key_set = key_set;
    vars.keyboard_string_get = [] { return std::string(IO_GetKeyboardString()); };
    vars.keyboard_string_set = IO_SetKeyboardString;

    BuiltinRegistrars_Install(BuiltinRegistrar::Interaction, Interaction_RegisterBuiltins);
    Input_SupplyBuiltins();
}
