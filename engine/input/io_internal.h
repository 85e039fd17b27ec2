// The two copies of the keyboard and mouse state, shared by the input layer's own files.
#pragma once

#include <cstdint>

constexpr int k_IOKeys = 256;
constexpr int k_IODevices = 10;
constexpr int k_IOButtons = 5;
// The typed text: 1024 characters and a terminator.
constexpr int k_IOTextSize = 1025;
// Once the text holds this many characters, the next stored one starts it again.
constexpr int k_IOTextRestart = 1023;

// The frame copy: what every query reads during a frame.
struct IOState {
    uint8_t key_down[k_IOKeys];
    uint8_t key_pressed[k_IOKeys];
    uint8_t key_released[k_IOKeys];
    int32_t keyboard_key;
    int32_t last_key;
    int32_t last_char;
    // One code point per entry, zero-terminated; text_length (below) counts them.
    uint32_t text[k_IOTextSize];
    uint8_t any_down, any_pressed, any_released;
    int32_t mouse_button[k_IODevices];
    int32_t mouse_last_button[k_IODevices];
    // Index 0 is button 1.
    uint8_t mouse_down[k_IODevices][k_IOButtons];
    uint8_t mouse_pressed[k_IODevices][k_IOButtons];
    uint8_t mouse_released[k_IODevices][k_IOButtons];
    uint8_t wheel_up[k_IODevices];
    uint8_t wheel_down[k_IODevices];
    int32_t mouse_x, mouse_y;
    int32_t device_x[k_IODevices], device_y[k_IODevices];
    int32_t screen_x, screen_y;
    int32_t previous_mouse_x, previous_mouse_y;
    int32_t delta_x, delta_y;
    int32_t key_map[k_IOKeys];
};

// The pending copy: what the window messages write between frames.
struct IOPendingState {
    uint8_t key_down[k_IOKeys];
    uint8_t key_pressed[k_IOKeys];
    uint8_t key_released[k_IOKeys];
    int32_t keyboard_key;
    int32_t last_key;
    int32_t last_char;
    uint32_t text[k_IOTextSize];
    // The keyboard key that was current when the latest key went down.
    int32_t previous_key;
    // Device 0 only.
    int32_t mouse_button;
    int32_t mouse_last_button;
    uint8_t mouse_down[k_IOButtons];
    uint8_t mouse_pressed[k_IOButtons];
    uint8_t mouse_released[k_IOButtons];
    uint8_t wheel_up, wheel_down;
    int32_t mouse_x, mouse_y;
    // Per device: bit 0 the device's first button held; and its value at the previous frame.
    uint32_t touch_mask[k_IODevices];
    uint32_t previous_touch_mask[k_IODevices];
};

IOState& IO_Frame();
IOPendingState& IO_Pending();
// The character count of the typed text, shared by both copies.
int32_t& IO_TextLength();
// Set once the first update has made the pending copy equal to the frame copy.
bool& IO_PendingSynced();

inline bool IO_KeyInRange(int32_t key) { return uint32_t(key) < uint32_t(k_IOKeys); }
inline bool IO_ButtonInRange(int32_t button) { return button >= 1 && button <= k_IOButtons; }
inline bool IO_DeviceInRange(int32_t device) { return uint32_t(device) < uint32_t(k_IODevices); }
