// What the window's message handling hands to the input layer: the calls it makes, named after
// the input layer's operations. The runner holds the installed sink; the input layer's own is
// IO_WindowSink (io_state.h).
#pragma once

#include <cstdint>

class WindowInputSink {
public:
    virtual ~WindowInputSink() = default;
    // The 8 gamepad slots, made when the window is created.
    virtual void Gamepads_Init() {}
    // modifiers: bit 0 Shift, bit 1 Alt, bit 2 Control.
    virtual void IO_OnKeyDown(int32_t key, uint32_t modifiers, bool repeat) = 0;
    virtual void IO_OnKeyUp(int32_t key, uint32_t modifiers) = 0;
    // One character of text: a Unicode code point, control characters included.
    virtual void IO_OnChar(uint32_t character) = 0;
    // button 1 left, 2 right, 3 middle, 4 and 5 the extra buttons; client coordinates.
    virtual void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y) = 0;
    virtual void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y) = 0;
    // The pointer moved to a client point (the pending mouse position).
    virtual void IO_OnMouseMove(int32_t x, int32_t y) = 0;
    // modifiers: bits 0-2 as for keys, bit 3 left, bit 4 right, bit 5 middle button held;
    // the position is on the screen. handled starts false.
    virtual void IO_OnWheelUp(uint32_t modifiers, int32_t x, int32_t y, bool* handled) = 0;
    virtual void IO_OnWheelDown(uint32_t modifiers, int32_t x, int32_t y, bool* handled) = 0;
    // A touch pointer in one of the first ten touch points (device 0-9) is at a client point,
    // down or up.
    virtual void IO_OnTouchDevice(int32_t device, int32_t x, int32_t y, bool down) = 0;
    virtual void IO_ClearAllKeys() = 0;
    // Device 0-9; others are ignored.
    virtual void IO_ClearMouseDevice(int32_t device) = 0;
    // An input device came or went: the legacy joystick probe, then the pad layers (the
    // DirectInput one only when it is not switched off).
    virtual void Joystick_Rescan() {}
    virtual void XInput_DeviceChanged() {}
    virtual void DirectInput_DevicesChanged() {}
    // The game lost the activation to another application (the pause event of the
    // platform services).
    virtual void PauseEvent_Register() {}
};
