// The recording input sink and the installed-sink slot.
#include "engine/runner/window_input.h"

namespace {

RecordingInputSink& recording() {
    static RecordingInputSink sink;
    return sink;
}
WindowInputSink* g_sink = nullptr;

bool key_in_range(int32_t key) { return key >= 0 && key < 256; }

// Characters of UTF-8 text (lead bytes).
size_t count_characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void append_utf8(std::string& s, uint32_t c) {
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

void RecordingInputSink::Gamepads_Init() { log.push_back({"Gamepads_Init"}); }

void RecordingInputSink::IO_OnKeyDown(int32_t key, uint32_t modifiers, bool repeat) {
    log.push_back({"IO_OnKeyDown", key, int32_t(modifiers), repeat ? 1 : 0});
    last_modifiers = modifiers;
    if (!key_in_range(key)) return;
    last_key = key;
    if (!key_down[key] && !repeat) key_pressed[key] = true;
    key_down[key] = true;
}

void RecordingInputSink::IO_OnKeyUp(int32_t key, uint32_t modifiers) {
    log.push_back({"IO_OnKeyUp", key, int32_t(modifiers)});
    last_modifiers = modifiers;
    if (!key_in_range(key)) return;
    key_released[key] = true;
    key_down[key] = false;
}

void RecordingInputSink::IO_OnChar(uint32_t character) {
    log.push_back({"IO_OnChar", int32_t(character)});
    last_char = character;
    if (character == 0x08) {
        // Backspace takes the last whole character, however many bytes it has.
        while (!keyboard_string.empty() && (keyboard_string.back() & 0xC0) == 0x80) keyboard_string.pop_back();
        if (!keyboard_string.empty()) keyboard_string.pop_back();
        return;
    }
    if (character < 0x20 || character == 0x7F) return;
    if (count_characters(keyboard_string) > 1022) keyboard_string.clear();
    append_utf8(keyboard_string, character);
}

void RecordingInputSink::IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y) {
    log.push_back({"IO_OnMouseButtonDown", button, x, y});
    if (button >= 1 && button <= 5) button_down[button] = true;
}

void RecordingInputSink::IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y) {
    log.push_back({"IO_OnMouseButtonUp", button, x, y});
    if (button >= 1 && button <= 5) button_down[button] = false;
}

void RecordingInputSink::IO_OnMouseMove(int32_t x, int32_t y) {
    mouse_x = x;
    mouse_y = y;
}

void RecordingInputSink::IO_OnTouchDevice(int32_t device, int32_t x, int32_t y, bool down) {
    log.push_back({"IO_OnTouchDevice", device, x, down ? 1 : 0});
    if (device < 0 || device >= 10) return;
    device_x[device] = x;
    device_y[device] = y;
    device_down[device] = down ? 1 : 0;
}

void RecordingInputSink::IO_OnWheelUp(uint32_t modifiers, int32_t x, int32_t y, bool*) {
    log.push_back({"IO_OnWheelUp", int32_t(modifiers), x, y});
    ++wheel_up;
}

void RecordingInputSink::IO_OnWheelDown(uint32_t modifiers, int32_t x, int32_t y, bool*) {
    log.push_back({"IO_OnWheelDown", int32_t(modifiers), x, y});
    ++wheel_down;
}

void RecordingInputSink::IO_ClearAllKeys() {
    log.push_back({"IO_ClearAllKeys"});
    for (int i = 0; i < 256; ++i) key_down[i] = key_pressed[i] = key_released[i] = false;
    last_key = 0;
    last_char = 0;
}

void RecordingInputSink::IO_ClearMouseDevice(int32_t device) {
    log.push_back({"IO_ClearMouseDevice", device});
    if (device != 0) return;
    for (bool& b : button_down) b = false;
    wheel_up = wheel_down = 0;
}

void RecordingInputSink::Joystick_Rescan() { log.push_back({"Joystick_Rescan"}); }
void RecordingInputSink::XInput_DeviceChanged() { log.push_back({"XInput_DeviceChanged"}); }
void RecordingInputSink::DirectInput_DevicesChanged() { log.push_back({"DirectInput_DevicesChanged"}); }
void RecordingInputSink::PauseEvent_Register() { log.push_back({"PauseEvent_Register"}); }

WindowInputSink& Window_InputSink() { return g_sink ? *g_sink : recording(); }
void Window_SetInputSink(WindowInputSink* sink) { g_sink = sink; }
RecordingInputSink& Window_RecordingSink() { return recording(); }
