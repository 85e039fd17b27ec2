// Gamepads in the running game: the app picks the gamepad system (SDL2's controllers and
// joysticks, the host's own in a test, or none), the gamepad registrar and its rows, the slots
// made at the game's preparation, the legacy joystick events of the step and the discovered
// events a game restart sends again.
#include <memory>
#include <string>

#include "engine/app/app.h"
#include "engine/app/app_install.h"
#include "engine/core/console.h"
#include "engine/datafile/prepare_game.h"
#include "engine/input/builtins_gamepad.h"
#include "engine/input/gamepad.h"
#include "engine/input/gamepad_devices.h"
#include "engine/runner/launch.h"
#include "engine/runner/room_services.h"
#include "engine/script/builtin_registrars.h"
#include "platform/gamepad/null/null_gamepads.h"
#include "platform/gamepad/sdl/sdl_gamepads.h"
#include "platform/window/sdl/sdl_window.h"

namespace {

// The desktop's system is opened once and kept for the whole process, as a loaded library is.
std::unique_ptr<platform::gamepad::IGamepadSystem> g_desktop;
// A host without pads of its own gets an empty system, so nothing of the desktop leaks in.
platform::gamepad::NullGamepadSystem g_empty;

platform::gamepad::IGamepadSystem* gamepad_system()
{
    if (const AppHost* host = App_Host()) {
        if (host->gamepad_system != nullptr) return host->gamepad_system;
        if (!g_empty.opened()) g_empty.Open(nullptr);
        return &g_empty;
    }
    if (!g_desktop) {
        std::string error;
        // SDL's subsystems start one at a time: a video start made ahead goes first.
        platform::window::WaitForSdlVideoStartAhead();
        g_desktop = platform::gamepad::CreateSdlGamepadSystem();
        if (!g_desktop->Open(&error)) {
            DebugConsole().Output("Gamepads: %s; no gamepads will be found\n", error.c_str());
            auto none = std::make_unique<platform::gamepad::NullGamepadSystem>();
            none->Open(nullptr);
            g_desktop = std::move(none);
        }
    }
    return g_desktop.get();
}

// The step that starts audio at the game's preparation is followed by the gamepads'.
void (*g_audio_init)() = nullptr;
void audio_then_gamepads()
{
    if (g_audio_init) g_audio_init();
    XInput_Load();
}

}  // namespace

void App_InstallGamepads()
{
    GamepadHooks& hooks = Gamepad_Hooks();
    hooks.system = gamepad_system;
    hooks.direct_input_off = [] { return Launch_Options().no_direct_input; };
    Gamepad_SupplyBuiltins();
    BuiltinRegistrars_Install(BuiltinRegistrar::Gamepad, Gamepad_RegisterBuiltins);
    PrepareGameSteps& steps = PrepareGame_Steps();
    if (steps.audio_init != audio_then_gamepads) {
        g_audio_init = steps.audio_init;
        steps.audio_init = audio_then_gamepads;
    }
    UpdateHooks& update = Update_Hooks();
    update.joystick_events = Joystick_Poll;
    update.gamepad_post_discovered = Gamepad_PostDiscovered;
}
