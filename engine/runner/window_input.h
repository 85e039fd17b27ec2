// The runner's slot for the input layer's sink, and a default sink that records what it is handed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/window_input_sink.h"

// The default sink: which keys and buttons are held, the last key, the text typed and the
// wheel counts, with every call in a log for whoever wants the order.
class RecordingInputSink : public WindowInputSink {
public:
    struct Call {
        std::string name;  // the operation, e.g. "IO_OnKeyDown"
        int32_t a = 0, b = 0, c = 0;
        bool operator==(const Call&) const = default;
    };

    void Gamepads_Init() override;
    void IO_OnKeyDown(int32_t key, uint32_t modifiers, bool repeat) override;
    void IO_OnKeyUp(int32_t key, uint32_t modifiers) override;
    void IO_OnChar(uint32_t character) override;
    void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y) override;
    void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y) override;
    void IO_OnMouseMove(int32_t x, int32_t y) override;
    void IO_OnWheelUp(uint32_t modifiers, int32_t x, int32_t y, bool* handled) override;
    void IO_OnWheelDown(uint32_t modifiers, int32_t x, int32_t y, bool* handled) override;
    void IO_OnTouchDevice(int32_t device, int32_t x, int32_t y, bool down) override;
    void IO_ClearAllKeys() override;
    void IO_ClearMouseDevice(int32_t device) override;
    void Joystick_Rescan() override;
    void XInput_DeviceChanged() override;
    void DirectInput_DevicesChanged() override;
    void PauseEvent_Register() override;

    bool key_down[256] = {};
    bool key_pressed[256] = {};   // went down since the last clear (repeats do not count)
    bool key_released[256] = {};
    int32_t last_key = 0;
    uint32_t last_char = 0;
    uint32_t last_modifiers = 0;
    // Typed text in UTF-8; backspace removes the last character. It keeps at most 1024
    // characters and starts again once it passes 1022.
    std::string keyboard_string;
    bool button_down[6] = {};     // index 1-5
    int32_t wheel_up = 0, wheel_down = 0;
    int32_t mouse_x = 0, mouse_y = 0;
    // The first ten touch points as devices: position and whether the pointer is down.
    int32_t device_x[10] = {}, device_y[10] = {}, device_down[10] = {};
    std::vector<Call> log;
};

// The installed sink (never null: a process-wide recording sink until one is installed).
WindowInputSink& Window_InputSink();
// Installs a sink; null goes back to the recording one. The caller keeps ownership.
void Window_SetInputSink(WindowInputSink* sink);
// The process-wide recording sink.
RecordingInputSink& Window_RecordingSink();
