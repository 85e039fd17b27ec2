// The keyboard and mouse built-ins: the interaction group's keyboard and mouse rows, the
// device-mouse and virtual-key rows of the platform group, and the direct forms compiled
// scripts call.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// keyboard_check for compiled scripts: 0 no key held, 1 any key held, 2..255 that key.
bool Keyboard_Check(int32_t key);
// The workers of the mouse and device-mouse checks: button 0 none held, -1 any, 1..5 that
// one, on a device 0..9; the result is the real 1 or 0.
void Mouse_CheckButton(RValue& result, CInstance* self, CInstance* other, int32_t button, int32_t device);
void Mouse_CheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int32_t button, int32_t device);
void Mouse_CheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int32_t button, int32_t device);

// The interaction group's registrar: it stores the window caption's first copy, before the
// group's rows (dialogs, high scores, file dialogs, keyboard and mouse, gestures) register.
void Interaction_RegisterBuiltins();
// Supplies the rows this layer implements: the interaction group's keyboard, mouse and gesture
// rows and the platform group's virtual-key, device-mouse and input-playback rows.
void Input_SupplyBuiltins();
void DeviceMouse_SupplyBuiltins();
// The platform group's three input-playback rows (vqz_*).
void InputRecord_SupplyBuiltins();
// Whether device_mouse_dbclick_enable last asked for double clicks (nothing else reads it).
bool Input_DoubleClickEnabled();
