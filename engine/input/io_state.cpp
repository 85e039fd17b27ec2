// The message entry points, the queries and setters and the clears of the keyboard and mouse state.
#include "engine/input/io_state.h"

#include <cstring>
#include <string>

#include "engine/input/gamepad_devices.h"
#include "engine/input/input_recorder.h"
#include "engine/input/io_internal.h"
#include "engine/input/pause_event.h"
#include "engine/input/touch_point.h"
#include "engine/input/virtual_keys.h"
#include "engine/input/window_input_sink.h"
#include "engine/script/string_utf8.h"

namespace {

IOState g_frame;
IOPendingState g_pending;
int32_t g_text_length = 0;
bool g_pending_synced = false;
InputHooks g_hooks;
// The UTF-8 form of the typed text handed out by IO_GetKeyboardString; it keeps its capacity.
std::string g_text_utf8;

IOState& F() { return g_frame; }
IOPendingState& P() { return g_pending; }

TouchPoint* live_touch_points() { return g_hooks.touch_points ? g_hooks.touch_points() : nullptr; }

void clear_text()
{
    g_text_length = 0;
    F().text[0] = 0;
    P().text[0] = 0;
}

void clear_keys_both()
{
    for (auto* arrays : {F().key_down, F().key_pressed, F().key_released, P().key_down, P().key_pressed,
                         P().key_released})
        std::memset(arrays, 0, k_IOKeys);
    F().keyboard_key = F().last_key = F().last_char = 0;
    P().keyboard_key = P().last_key = P().last_char = 0;
    P().previous_key = 0;
    F().any_down = F().any_pressed = F().any_released = 0;
}

// Device 0's button fields and wheel flags in both copies and its touch mask.
void clear_device_zero_both()
{
    IOState& f = F();
    IOPendingState& p = P();
    f.mouse_button[0] = f.mouse_last_button[0] = 0;
    std::memset(f.mouse_down[0], 0, k_IOButtons);
    std::memset(f.mouse_pressed[0], 0, k_IOButtons);
    std::memset(f.mouse_released[0], 0, k_IOButtons);
    f.wheel_up[0] = f.wheel_down[0] = 0;
    p.mouse_button = p.mouse_last_button = 0;
    std::memset(p.mouse_down, 0, k_IOButtons);
    std::memset(p.mouse_pressed, 0, k_IOButtons);
    std::memset(p.mouse_released, 0, k_IOButtons);
    p.wheel_up = p.wheel_down = 0;
    p.touch_mask[0] = 0;
}

// The whole text as UTF-8; code points that have no UTF-8 form become U+FFFD.
void encode_text(const uint32_t* text, int32_t length, std::string* out)
{
    out->clear();
    for (int32_t i = 0; i < length; ++i) {
        uint32_t c = text[i];
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
        Utf8_Append(*out, c);
    }
}

// The input layer's sink: the window's calls go to the entry points.
class IOSink : public WindowInputSink {
public:
    void IO_OnKeyDown(int32_t key, uint32_t, bool repeat) override { ::IO_OnKeyDown(key, repeat); }
    void IO_OnKeyUp(int32_t key, uint32_t) override { ::IO_OnKeyUp(key); }
    void IO_OnChar(uint32_t character) override { ::IO_OnChar(character); }
    void IO_OnMouseButtonDown(int32_t b, int32_t x, int32_t y) override { ::IO_OnMouseButtonDown(b, x, y); }
    void IO_OnMouseButtonUp(int32_t b, int32_t x, int32_t y) override { ::IO_OnMouseButtonUp(b, x, y); }
    void IO_OnMouseMove(int32_t x, int32_t y) override { ::IO_OnMouseMove(x, y); }
    void IO_OnWheelUp(uint32_t, int32_t, int32_t, bool*) override { ::IO_OnWheelUp(); }
    void IO_OnWheelDown(uint32_t, int32_t, int32_t, bool*) override { ::IO_OnWheelDown(); }
    void IO_OnTouchDevice(int32_t d, int32_t x, int32_t y, bool down) override { ::IO_OnTouchDevice(d, x, y, down); }
    void IO_ClearAllKeys() override { ::IO_ClearAllKeys(); }
    void IO_ClearMouseDevice(int32_t device) override { ::IO_ClearMouseDevice(device); }
    void PauseEvent_Register() override { ::PauseEvent_Register(); }
    void Gamepads_Init() override { ::Gamepads_Init(); }
    void Joystick_Rescan() override { ::Joystick_Refresh(); }
    void XInput_DeviceChanged() override { ::XInput_DeviceChanged(); }
    void DirectInput_DevicesChanged() override { ::DirectInput_DevicesChanged(); }
};

} // namespace

IOState& IO_Frame() { return g_frame; }
IOPendingState& IO_Pending() { return g_pending; }
int32_t& IO_TextLength() { return g_text_length; }
bool& IO_PendingSynced() { return g_pending_synced; }
InputHooks& Input_Hooks() { return g_hooks; }

WindowInputSink& IO_WindowSink()
{
    static IOSink sink;
    return sink;
}

// ---- message entry points ----

void IO_OnKeyDown(int32_t code, bool repeat)
{
    const int32_t k = IO_MapKey(code);
    if (!IO_KeyInRange(k)) return;
    IOPendingState& p = P();
    p.previous_key = p.keyboard_key;
    p.keyboard_key = k;
    p.last_key = k;
    if (!p.key_down[k] && !repeat) p.key_pressed[k] = 1;
    p.key_down[k] = 1;
}

void IO_OnKeyUp(int32_t code)
{
    const int32_t k = IO_MapKey(code);
    if (!IO_KeyInRange(k)) return;
    IOPendingState& p = P();
    // Letting go of the current key brings back the one held before it, if it is still held.
    if (p.keyboard_key == k) {
        const int32_t prev = p.previous_key;
        p.keyboard_key = IO_KeyInRange(prev) && prev != k && p.key_down[prev] ? prev : 0;
    }
    p.key_down[k] = 0;
    p.key_released[k] = 1;
}

void IO_OnChar(uint32_t c)
{
    if (Input_Hooks().overlay_character) Input_Hooks().overlay_character(c);
    IOPendingState& p = P();
    p.last_char = int32_t(c);
    int32_t& length = g_text_length;
    if (c == 8) {
        // Backspace takes the last whole character.
        if (length > 0) --length;
    } else if (c >= 32) {
        // A full text starts again from its latest character, and only when a character is
        // about to be stored, so a backspace or a control character never empties it.
        if (length >= k_IOTextRestart) {
            p.text[0] = p.text[length - 1];
            length = 1;
        }
        p.text[length++] = c;
    }
    p.text[length] = 0;
}

void IO_OnMouseButtonDown(int32_t b, int32_t x, int32_t y)
{
    if (!IO_ButtonInRange(b)) return;
    IOPendingState& p = P();
    p.mouse_button = b;
    p.mouse_last_button = b;
    if (!p.mouse_down[b - 1]) p.mouse_pressed[b - 1] = 1;
    p.mouse_down[b - 1] = 1;
    if (b != 1) return;
    // The left button takes the first free touch point, as pointer 0.
    TouchPoint* points = live_touch_points();
    if (points == nullptr) return;
    for (int i = 0; i < k_TouchDevices; ++i) {
        TouchPoint& t = points[i];
        if (TouchPoint_Active(t)) continue;
        t.x = x;
        t.y = y;
        t.id = 0;
        t.flags = k_TouchDownNew;
        p.touch_mask[i] = 1;
        return;
    }
}

void IO_OnMouseButtonUp(int32_t b, int32_t x, int32_t y)
{
    if (!IO_ButtonInRange(b)) return;
    IOPendingState& p = P();
    p.mouse_button = 0;
    // A click that goes down and up between two frames is reported as released only.
    p.mouse_down[b - 1] = 0;
    p.mouse_pressed[b - 1] = 0;
    p.mouse_released[b - 1] = 1;
    if (b != 1) return;
    TouchPoint* points = live_touch_points();
    if (points == nullptr) return;
    for (int i = 0; i < k_TouchDevices; ++i) {
        TouchPoint& t = points[i];
        if (!TouchPoint_Active(t) || t.id != 0) continue;
        t.x = x;
        t.y = y;
        t.flags = 0;
        p.touch_mask[i] = 0;
        return;
    }
}

void IO_OnMouseMove(int32_t x, int32_t y)
{
    P().mouse_x = x;
    P().mouse_y = y;
}

void IO_OnWheelUp() { P().wheel_up = 1; }
void IO_OnWheelDown() { P().wheel_down = 1; }

void IO_OnTouchDevice(int32_t device, int32_t x, int32_t y, bool down)
{
    if (!IO_DeviceInRange(device)) return;
    F().device_x[device] = x;
    F().device_y[device] = y;
    if (down)
        P().touch_mask[device] |= 1u;
    else
        P().touch_mask[device] &= ~1u;
}

void IO_ClearAllKeys() { clear_keys_both(); }

void IO_ClearMouseDevice(int32_t device)
{
    if (!IO_DeviceInRange(device)) return;
    if (device == 0) {
        clear_device_zero_both();
        return;
    }
    IOState& f = F();
    f.mouse_button[device] = f.mouse_last_button[device] = 0;
    std::memset(f.mouse_down[device], 0, k_IOButtons);
    std::memset(f.mouse_pressed[device], 0, k_IOButtons);
    std::memset(f.mouse_released[device], 0, k_IOButtons);
    f.wheel_up[device] = f.wheel_down[device] = 0;
    P().touch_mask[device] = 0;
}

// ---- queries and setters ----

bool IO_KeyDown(int32_t key) { return IO_KeyInRange(key) && F().key_down[key]; }
bool IO_KeyPressed(int32_t key) { return IO_KeyInRange(key) && F().key_pressed[key]; }
bool IO_KeyReleased(int32_t key) { return IO_KeyInRange(key) && F().key_released[key]; }

bool IO_AnyKeyFlagFrom(int32_t first)
{
    // Asked every frame, and nearly always of flags that are all clear: the codes are read
    // eight at a time once the first is on an eight-code boundary.
    const IOState& f = F();
    uint64_t any = 0;
    int32_t k = first < 0 ? 0 : first;
    for (; k < k_IOKeys && (k & 7) != 0; ++k) any |= f.key_down[k] | f.key_pressed[k] | f.key_released[k];
    for (; k + 8 <= k_IOKeys; k += 8) {
        uint64_t down, pressed, released;
        std::memcpy(&down, f.key_down + k, 8);
        std::memcpy(&pressed, f.key_pressed + k, 8);
        std::memcpy(&released, f.key_released + k, 8);
        any |= down | pressed | released;
    }
    for (; k < k_IOKeys; ++k) any |= f.key_down[k] | f.key_pressed[k] | f.key_released[k];
    return any != 0;
}

bool IO_MouseButtonDown(int32_t b, int32_t d)
{
    return IO_ButtonInRange(b) && IO_DeviceInRange(d) && F().mouse_down[d][b - 1];
}
bool IO_MouseButtonPressed(int32_t b, int32_t d)
{
    return IO_ButtonInRange(b) && IO_DeviceInRange(d) && F().mouse_pressed[d][b - 1];
}
bool IO_MouseButtonReleased(int32_t b, int32_t d)
{
    return IO_ButtonInRange(b) && IO_DeviceInRange(d) && F().mouse_released[d][b - 1];
}
bool IO_WheelUp(int32_t d) { return IO_DeviceInRange(d) && F().wheel_up[d]; }
bool IO_WheelDown(int32_t d) { return IO_DeviceInRange(d) && F().wheel_down[d]; }

int32_t IO_GetKeyboardKey() { return F().keyboard_key; }
void IO_SetKeyboardKey(int32_t key)
{
    if (IO_KeyInRange(key)) F().keyboard_key = key;
}

int32_t IO_GetKeyboardLastKey() { return F().last_key; }
void IO_SetKeyboardLastKey(int32_t key)
{
    F().last_key = key;
    P().last_key = key;
    P().keyboard_key = 0;
}

int32_t IO_GetKeyboardLastChar() { return F().last_char; }
void IO_SetKeyboardLastChar(int32_t character)
{
    F().last_char = character;
    P().last_char = character;
}

const char* IO_GetKeyboardString()
{
    encode_text(F().text, g_text_length, &g_text_utf8);
    return g_text_utf8.c_str();
}

void IO_SetKeyboardString(const char* text)
{
    int32_t n = 0;
    if (text != nullptr) {
        const char* p = text;
        while (*p != '\0' && n < k_IOTextSize - 1) F().text[n++] = Utf8_GetChar(&p);
    }
    F().text[n] = 0;
    g_text_length = n;
    std::memcpy(P().text, F().text, sizeof(F().text));
}

int32_t IO_KeyboardStringLength() { return g_text_length; }

int32_t IO_GetMouseButton(int32_t d) { return IO_DeviceInRange(d) ? F().mouse_button[d] : 0; }
int32_t IO_GetMouseLastButton(int32_t d) { return IO_DeviceInRange(d) ? F().mouse_last_button[d] : 0; }
void IO_SetMouseButton(int32_t b, int32_t d)
{
    if (IO_ButtonInRange(b) && IO_DeviceInRange(d)) F().mouse_button[d] = b;
}
void IO_SetMouseLastButton(int32_t b, int32_t d)
{
    if (IO_ButtonInRange(b) && IO_DeviceInRange(d)) F().mouse_last_button[d] = b;
}

int32_t IO_MouseX() { return F().mouse_x; }
int32_t IO_MouseY() { return F().mouse_y; }
bool IO_PendingMouseDown(int32_t button) { return IO_ButtonInRange(button) && g_pending.mouse_down[button - 1] != 0; }
int32_t IO_PendingMouseX() { return g_pending.mouse_x; }
int32_t IO_PendingMouseY() { return g_pending.mouse_y; }
int32_t IO_DeviceMouseX(int32_t d) { return IO_DeviceInRange(d) ? F().device_x[d] : 0; }
int32_t IO_DeviceMouseY(int32_t d) { return IO_DeviceInRange(d) ? F().device_y[d] : 0; }
int32_t IO_MouseDeltaX() { return F().delta_x; }
int32_t IO_MouseDeltaY() { return F().delta_y; }

int32_t IO_MapKey(int32_t code) { return IO_KeyInRange(code) ? F().key_map[code] : code; }
void IO_SetKeyMap(int32_t code, int32_t value)
{
    if (IO_KeyInRange(code)) F().key_map[code] = value;
}
void IO_ResetKeyMap()
{
    for (int32_t k = 0; k < k_IOKeys; ++k) F().key_map[k] = k;
}

void IO_ClearKey(int32_t key)
{
    if (!IO_KeyInRange(key)) return;
    F().key_down[key] = F().key_pressed[key] = F().key_released[key] = 0;
    P().key_down[key] = P().key_pressed[key] = P().key_released[key] = 0;
}

void IO_ClearMouseButton(int32_t b, int32_t d)
{
    if (!IO_ButtonInRange(b) || !IO_DeviceInRange(d)) return;
    F().mouse_down[d][b - 1] = F().mouse_pressed[d][b - 1] = F().mouse_released[d][b - 1] = 0;
    if (d == 0) P().mouse_down[b - 1] = P().mouse_pressed[b - 1] = P().mouse_released[b - 1] = 0;
    P().touch_mask[d] &= ~(1u << (b - 1));
}

void IO_Clear()
{
    clear_text();
    clear_keys_both();
    clear_device_zero_both();
}

IOAnyKey IO_AnyKeyInjections() { return {F().any_down != 0, F().any_pressed != 0, F().any_released != 0}; }
void IO_SetAnyKeyInjections(const IOAnyKey& any)
{
    F().any_down = any.down;
    F().any_pressed = any.pressed;
    F().any_released = any.released;
}

void IO_SetFrameKey(int32_t key, bool down, bool pressed, bool released)
{
    if (!IO_KeyInRange(key)) return;
    F().key_down[key] = down;
    if (pressed) F().key_pressed[key] = 1;
    if (released) F().key_released[key] = 1;
}

// ---- per run ----

void IO_Init()
{
    g_frame = IOState{};
    g_pending = IOPendingState{};
    g_pending_synced = false;
    PauseEvent_Reset();
    IO_Clear();
    IO_ResetKeyMap();
    const char* record_file = nullptr;
    const char* playback_file = nullptr;
    if (g_hooks.input_log_files) g_hooks.input_log_files(&record_file, &playback_file);
    InputLog_Open(record_file, playback_file);
    VirtualKeys_Init();
}

void IO_Shutdown()
{
    VirtualKeys_Free();
    GamepadSlots_Free();
    InputLog_Close();
    InputRecorder_Reset();
}
