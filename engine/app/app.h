// Wires the engine's areas into one runner and picks the platform back ends: the only place
// that chooses between the SDL, OpenGL, headless and null implementations.
#pragma once

#include <functional>
#include <memory>

namespace platform::window {
class IWindowSystem;
}
namespace platform::audio_out {
class IOutput;
}
namespace platform::audio_in {
class ICaptureSystem;
}
namespace platform::gamepad {
class IGamepadSystem;
}
namespace platform::gpu {
class IDevice;
}

// A program that runs the game inside its own process and drives it (the scenario harness of
// the tests) instead of the desktop: the passes then use its window system, which the host
// keeps, and show no dialogs.
struct AppHost {
    platform::window::IWindowSystem* window_system = nullptr;
    // The null graphics device instead of the offscreen OpenGL one (no pixels to read back).
    bool null_graphics = false;
    // When set, the offscreen OpenGL device made for a pass is handed to it, and the device it
    // answers (one that forwards to the given one) is the one the pass draws through.
    std::function<std::unique_ptr<platform::gpu::IDevice>(std::unique_ptr<platform::gpu::IDevice>)> wrap_graphics;
    // The audio output the game plays into instead of the system's: a new, unopened output,
    // or null for the audio library's null device. Unset: the audio library's null device.
    std::function<std::unique_ptr<platform::audio_out::IOutput>()> audio_output;
    // The audio input recording reads instead of the system's (null: no capture devices).
    platform::audio_in::ICaptureSystem* audio_capture = nullptr;
    // The gamepads the game sees: an opened system the host keeps (virtual pads), or null for
    // none at all.
    platform::gamepad::IGamepadSystem* gamepad_system = nullptr;
};
// Null hands the passes back to the desktop. The host is read when a pass opens its window
// and its audio output.
void App_SetHost(const AppHost* host);
const AppHost* App_Host();

// Installs every area's readers and hooks once per process. Safe to call again.
void App_Install();
// The kilnary entry: installs the app, then runs the runner's restart loop.
int App_Main(int argc, char** argv);
