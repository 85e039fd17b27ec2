// What the window's message handling hands to the input layer, and a default that records it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The input layer's side of the window: the calls the message handling makes, named after
// the input layer's operations. The input subsystem installs its own; until then the
// recording sink below keeps plain key, mouse and text state.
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
    // modifiers: bits 0-2 as for keys, bit 3 left, bit 4 right, bit 5 middle button held;
    // the position is on the screen. handled starts false.
    virtual void IO_OnWheelUp(uint32_t modifiers, int32_t x, int32_t y, bool* handled) = 0;
    virtual void IO_OnWheelDown(uint32_t modifiers, int32_t x, int32_t y, bool* handled) = 0;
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
    void IO_OnWheelUp(uint32_t modifiers, int32_t x, int32_t y, bool* handled) override;
    void IO_OnWheelDown(uint32_t modifiers, int32_t x, int32_t y, bool* handled) override;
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
    std::vector<Call> log;
};

// The installed sink (never null: a process-wide recording sink until one is installed).
WindowInputSink& Window_InputSink();
// Installs a sink; null goes back to the recording one. The caller keeps ownership.
void Window_SetInputSink(WindowInputSink* sink);
// Whether a sink other than the recording one is installed.
bool Window_HasInputSink();
// The process-wide recording sink.
RecordingInputSink& Window_RecordingSink();
