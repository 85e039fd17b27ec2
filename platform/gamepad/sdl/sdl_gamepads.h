// The SDL2 gamepad system: devices that SDL knows as game controllers are controllers, every
// other joystick a joystick. SDL's own events for these devices are switched off: Update polls
// the devices and notices arrivals and departures itself, so it works with or without an SDL
// window pumping events.
#pragma once

#include <memory>

#include "platform/gamepad/gamepad.h"

namespace platform::gamepad {

// A new SDL gamepad system, not yet open. Open starts SDL's game controller subsystem and
// fails with SDL's reason when it cannot.
std::unique_ptr<IGamepadSystem> CreateSdlGamepadSystem();

}  // namespace platform::gamepad
