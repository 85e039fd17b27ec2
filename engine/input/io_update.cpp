// The once-per-frame input update: the pending copy into the frame copy, the shift sides, the
// mouse's touch slot and the touch masks, the mouse-lock delta, the gamepads and the virtual keys.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/draw/display.h"
#include "engine/input/gamepad_devices.h"
#include "engine/input/input_recorder.h"
#include "engine/input/io_internal.h"
#include "engine/input/io_state.h"
#include "engine/input/touch_point.h"
#include "engine/input/virtual_keys.h"
#include "platform/window/window.h"

namespace {

TouchPoint g_snapshot[k_TouchPointCount];

// The key held right now on the keyboard itself, as the window system sees it.
bool physical_key(int32_t vk)
{
    const DisplayServices& s = Display_Services();
    platform::window::IWindowSystem* system = s.window_system ? s.window_system() : nullptr;
    return system != nullptr && system->KeyState(vk);
}

// On the first update after start the pending copy starts from the frame copy.
void sync_pending_once()
{
    bool& synced = IO_PendingSynced();
    if (synced) return;
    synced = true;
    IOState& f = IO_Frame();
    IOPendingState& p = IO_Pending();
    p.keyboard_key = f.keyboard_key;
    p.last_key = f.last_key;
    p.last_char = f.last_char;
    std::memcpy(p.text, f.text, sizeof(p.text));
    std::memcpy(p.key_down, f.key_down, k_IOKeys);
    std::memcpy(p.key_pressed, f.key_pressed, k_IOKeys);
    std::memcpy(p.key_released, f.key_released, k_IOKeys);
    p.mouse_button = f.mouse_button[0];
    p.mouse_last_button = f.mouse_last_button[0];
    std::memcpy(p.mouse_down, f.mouse_down[0], k_IOButtons);
    std::memcpy(p.mouse_pressed, f.mouse_pressed[0], k_IOButtons);
    std::memcpy(p.mouse_released, f.mouse_released[0], k_IOButtons);
    p.wheel_up = f.wheel_up[0];
    p.wheel_down = f.wheel_down[0];
}

// Windows reports Shift only as 16; the sides 160 and 161 follow the keyboard's own state
// while Shift is held, with their edges against the previous frame.
void shift_sides()
{
    IOState& f = IO_Frame();
    IOPendingState& p = IO_Pending();
    for (int32_t code : {160, 161}) {
        const bool held = physical_key(code) && p.key_down[16];
        const bool was = f.key_down[code] != 0;
        if (held) {
            p.key_down[code] = 1;
            p.key_released[code] = 0;
            if (!was) p.key_pressed[code] = 1;
        } else {
            p.key_down[code] = 0;
            p.key_pressed[code] = 0;
            if (was) p.key_released[code] = 1;
        }
    }
}

// The touch point the mouse holds, which then becomes the mouse's device. *by_default is set
// when the mouse holds none and device 0 stands in for it.
int32_t mouse_touch_slot(const IOState& f, bool* by_default)
{
    *by_default = false;
    TouchPoint* points = Input_Hooks().touch_points ? Input_Hooks().touch_points() : nullptr;
    if (points == nullptr) {
        *by_default = true;
        return 0;
    }
    for (int32_t i = 0; i < k_TouchDevices; ++i) {
        TouchPoint& t = points[i];
        if (!TouchPoint_Active(t) || t.id != 0) continue;
        t.x = f.mouse_x;
        t.y = f.mouse_y;
        t.flags = k_TouchDownHeld;
        return i;
    }
    // A touch pointer on touch point 0 leaves the mouse without a slot this frame.
    if (TouchPoint_Active(points[0])) return -1;
    *by_default = true;
    return 0;
}

void mouse_delta()
{
    IOState& f = IO_Frame();
    if (Window_GetMouseLocked()) {
        const int32_t cx = Window_GetClientWidth() / 2;
        const int32_t cy = Window_GetClientHeight() / 2;
        int32_t& settle = Window_LockSettleCount();
        if (settle > 0) {
            f.delta_x = f.delta_y = 0;
            --settle;
        } else {
            f.delta_x = f.mouse_x - cx;
            f.delta_y = f.mouse_y - cy;
        }
        Window_SetMousePos(cx, cy);
    } else {
        f.delta_x = f.mouse_x - f.previous_mouse_x;
        f.delta_y = f.mouse_y - f.previous_mouse_y;
    }
    f.previous_mouse_x = f.mouse_x;
    f.previous_mouse_y = f.mouse_y;
}

} // namespace

void IO_ApplyPendingInput()
{
    sync_pending_once();
    shift_sides();
    IOState& f = IO_Frame();
    IOPendingState& p = IO_Pending();

    f.last_char = p.last_char;
    std::memcpy(f.text, p.text, sizeof(f.text));
    f.last_key = p.last_key;
    f.keyboard_key = p.keyboard_key;
    std::memcpy(f.key_down, p.key_down, k_IOKeys);
    // Edges are OR-ed in, so a key that went down and up between frames shows both (eight
    // codes at a time: this runs every frame, and the two states' arrays are apart).
    static_assert(k_IOKeys % 8 == 0);
    for (int k = 0; k < k_IOKeys; k += 8) {
        uint64_t frame_edges, pending_edges;
        std::memcpy(&frame_edges, f.key_pressed + k, 8);
        std::memcpy(&pending_edges, p.key_pressed + k, 8);
        frame_edges |= pending_edges;
        std::memcpy(f.key_pressed + k, &frame_edges, 8);
        std::memcpy(&frame_edges, f.key_released + k, 8);
        std::memcpy(&pending_edges, p.key_released + k, 8);
        frame_edges |= pending_edges;
        std::memcpy(f.key_released + k, &frame_edges, 8);
    }

    f.mouse_last_button[0] = p.mouse_last_button;
    f.mouse_button[0] = p.mouse_button;
    std::memcpy(f.mouse_down[0], p.mouse_down, k_IOButtons);
    f.wheel_up[0] = p.wheel_up;
    f.wheel_down[0] = p.wheel_down;

    Display_GetMousePosition(&f.screen_x, &f.screen_y);
    f.mouse_x = p.mouse_x;
    f.mouse_y = p.mouse_y;

    bool by_default = false;
    const int32_t h = mouse_touch_slot(f, &by_default);
    if (h >= 0) {
        f.device_x[h] = f.mouse_x;
        f.device_y[h] = f.mouse_y;
        for (int b = 0; b < k_IOButtons; ++b) {
            f.mouse_pressed[h][b] |= p.mouse_pressed[b];
            f.mouse_released[h][b] |= p.mouse_released[b];
        }
    }
    // Touch masks become button 1 of their devices; device 0 is the mouse's own when the mouse
    // stood in for it above.
    for (int d = by_default ? 1 : 0; d < k_IODevices; ++d) {
        const uint32_t held = p.touch_mask[d] & 1u;
        const bool changed = held != (p.previous_touch_mask[d] & 1u);
        if (held) {
            f.mouse_down[d][0] = 1;
            if (changed) f.mouse_pressed[d][0] = 1;
        } else {
            f.mouse_down[d][0] = 0;
            if (changed) f.mouse_released[d][0] = 1;
        }
    }
    for (int d = 0; d < k_IODevices; ++d) p.previous_touch_mask[d] = p.touch_mask[d];

    std::memset(p.key_pressed, 0, k_IOKeys);
    std::memset(p.key_released, 0, k_IOKeys);
    std::memset(p.mouse_pressed, 0, k_IOButtons);
    std::memset(p.mouse_released, 0, k_IOButtons);
    p.wheel_up = p.wheel_down = 0;
}

void IO_Update()
{
    IOState& f = IO_Frame();
    std::memset(f.key_pressed, 0, k_IOKeys);
    std::memset(f.key_released, 0, k_IOKeys);
    std::memset(f.mouse_pressed, 0, sizeof(f.mouse_pressed));
    std::memset(f.mouse_released, 0, sizeof(f.mouse_released));
    std::memset(f.wheel_up, 0, sizeof(f.wheel_up));
    std::memset(f.wheel_down, 0, sizeof(f.wheel_down));
    if (InputLog_Playing()) {
        // The log stands in for every device, the virtual keys and the buffer recorder.
        InputLog_ReadFrame();
    } else {
        IO_ApplyPendingInput();
        mouse_delta();
        XInput_Update();
        VirtualKeys_Update();
        // The recorder runs after the live update, so it records what scripts will see.
        if (InputRecorder_Recording())
            InputRecord_Step();
        else if (InputRecorder_Playing())
            InputPlayback_Step();
    }
    InputLog_WriteFrame();
}

void IO_CopyTouchSnapshot()
{
    const TouchPoint* points = Input_Hooks().touch_points ? Input_Hooks().touch_points() : nullptr;
    if (points == nullptr) return;
    std::memcpy(g_snapshot, points, sizeof(g_snapshot));
}

void IO_ClearTouchSnapshot() { std::fill(std::begin(g_snapshot), std::end(g_snapshot), TouchPoint{}); }

TouchPoint* IO_TouchSnapshot() { return g_snapshot; }
