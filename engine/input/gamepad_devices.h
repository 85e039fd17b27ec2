// The device layer under the gamepad slots: the system's controllers fill slots 0-3 (the
// standard layout, up to four), its other joysticks slots 4-11 (raw, through the mapping
// database when a mapping matches), polled once per frame; and the legacy joystick events that
// the first two devices raise on instances. Main thread only.
#pragma once

#include <cstdint>

namespace platform::gamepad {
class IGamepadSystem;
}

// What the device layer needs from the app.
struct GamepadHooks {
    // The opened gamepad system of this run, null when there is none.
    platform::gamepad::IGamepadSystem* (*system)() = nullptr;
    // Whether "-nodirectinput" switched the joystick slots and the legacy joystick events off.
    bool (*direct_input_off)() = nullptr;
};
GamepadHooks& Gamepad_Hooks();

// The 8 records of the joystick slots, made when the window is created.
void Gamepads_Init();
// At game preparation: takes the system and creates the slots (4, plus 8 unless switched
// off), then detects the devices attached now.
void XInput_Load();
// Whether a gamepad system is in use.
bool XInput_IsLoaded();
// Prints "!!!!! xinput1_3.dll not found. Gamepad support disabled" once while there is none.
void Gamepad_WarnNoXInput();
// A device came or went: the controllers of slots 0-3, then the joysticks of slots 4-11.
void XInput_DeviceChanged();
void DirectInput_DevicesChanged();
// Once per frame from the input update: the system's news (a change runs the detection and
// the legacy joystick refresh), the joystick poll, then the controller poll with its rumble.
void XInput_Update();
// Once per step, between the keyboard and the mouse events: the legacy joystick events.
void Joystick_Poll();
// Re-detects the two legacy joysticks (after the first poll found objects with their events).
void Joystick_Refresh();
// Deletes every slot's record and empties the table.
void GamepadSlots_Free();
