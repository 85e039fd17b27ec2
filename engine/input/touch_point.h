// One touch point of the window's table: the mouse and touch pointers the window tracks, read by
// the input state, the virtual keys and the gestures.
#pragma once

#include <cstdint>

// 128 records; the first ten take part in the mouse and the per-device input.
struct TouchPoint {
    // 0 free; the sign bit marks a record in use; 0x2 the pointer is down; 0x1 it went down in
    // the latest message (0x80000003 just put down, 0x80000002 moved while down).
    int32_t flags = 0;
    int32_t x = 0, y = 0;      // client pixels
    int32_t input_field = 0;   // kept by the input layer
    int32_t id = -1;           // pointer id: 0 the mouse, -1 none
};
constexpr int k_TouchPointCount = 128;
constexpr int k_TouchDevices = 10;
constexpr int32_t k_TouchDownNew = int32_t(0x80000003u);
constexpr int32_t k_TouchDownHeld = int32_t(0x80000002u);

inline bool TouchPoint_Active(const TouchPoint& p) { return p.flags < 0; }
