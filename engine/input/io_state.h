// The keyboard and mouse state: a pending copy that window messages write between frames, a
// frame copy that IO_Update makes from it once per frame and that every query reads, the key
// map, the typed text, the per-device mouse and touch state and the mouse-lock delta.
//
// Key codes are Windows virtual-key codes 0..255; mouse buttons are 1 left, 2 right, 3 middle,
// 4 and 5 the extra buttons; devices are 0..9 (0 the mouse and the first touch point). Every
// query answers 0 for a code, button or device out of range (compared unsigned, so negative
// ones too) and every setter ignores one. Main thread only; nothing here allocates per frame.
#pragma once

#include <cstdint>

struct TouchPoint;
class WindowInputSink;

// What the input state needs from the runner; the app fills it.
struct InputHooks {
    // The window's 128 live touch points (the mouse takes one while its left button is held);
    // null while there is no table.
    TouchPoint* (*touch_points)() = nullptr;
    // Pumps the window messages that are waiting (the clearing built-ins do it first).
    void (*process_messages)() = nullptr;
    // The files of the command-line input log ("-record", "-playback"): null or empty when not
    // given.
    void (*input_log_files)(const char** record_file, const char** playback_file) = nullptr;
    // The debug overlay: whether it takes the keyboard or the mouse this frame (their events are
    // not dispatched then), and each typed character for its text fields.
    bool (*overlay_wants_keyboard)() = nullptr;
    bool (*overlay_wants_mouse)() = nullptr;
    void (*overlay_character)(uint32_t character) = nullptr;
};
InputHooks& Input_Hooks();

// ---- message entry points (the pending copy only) ----
void IO_OnKeyDown(int32_t code, bool repeat);
void IO_OnKeyUp(int32_t code);
// A character: its code point becomes the last character; printable ones (32 and above) are
// appended to the typed text, backspace (8) removes its last character.
void IO_OnChar(uint32_t character);
void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y);
void IO_OnMouseMove(int32_t x, int32_t y);
void IO_OnWheelUp();
void IO_OnWheelDown();
// A touch pointer of touch point 0..9: the device's position (frame copy) and held mask.
void IO_OnTouchDevice(int32_t device, int32_t x, int32_t y, bool down);
// On every change of activation: every key state of both copies, the keyboard key, last key,
// last character and any-key injections become 0; the typed text stays.
void IO_ClearAllKeys();
// The device's buttons, wheel and touch mask (device 0: in both copies, with its button fields).
void IO_ClearMouseDevice(int32_t device);

// The sink the window's message handling calls: it forwards to the entry points above.
WindowInputSink& IO_WindowSink();

// ---- queries and setters (the frame copy unless said) ----
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// Whether any key from code first up is down, pressed or released in the frame copy.
bool IO_AnyKeyFlagFrom(int32_t first);
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);

int32_t IO_GetKeyboardKey();
// 0..255 only; the frame copy alone, so the next frame brings the pending value back.
void IO_SetKeyboardKey(int32_t key);
int32_t IO_GetKeyboardLastKey();
// Both copies; the pending keyboard key becomes 0.
void IO_SetKeyboardLastKey(int32_t key);
int32_t IO_GetKeyboardLastChar();
// Both copies.
void IO_SetKeyboardLastChar(int32_t character);
// The typed text as UTF-8, in a buffer of this module that the next call overwrites.
const char* IO_GetKeyboardString();
// At most 1024 characters of UTF-8 text into both copies; null empties the text.
void IO_SetKeyboardString(const char* text);
// Characters in the typed text.
int32_t IO_KeyboardStringLength();

int32_t IO_GetMouseButton(int32_t device);
int32_t IO_GetMouseLastButton(int32_t device);
// Buttons 1..5 on the frame copy.
void IO_SetMouseButton(int32_t button, int32_t device);
void IO_SetMouseLastButton(int32_t button, int32_t device);

// Device 0's position and every device's, in window client pixels (0 outside 0..9).
int32_t IO_MouseX();
int32_t IO_MouseY();
int32_t IO_DeviceMouseX(int32_t device);
// Device 0's button (1..5) and position as the window messages left them, before the next
// frame takes them: what the paused game's debugger sees while no frame runs.
bool IO_PendingMouseDown(int32_t button);
int32_t IO_PendingMouseX();
int32_t IO_PendingMouseY();
int32_t IO_DeviceMouseY(int32_t device);
// The movement of this frame (the lock's re-centring while the mouse is locked).
int32_t IO_MouseDeltaX();
int32_t IO_MouseDeltaY();

// The key map: entry k is the code a message for key k is recorded under.
int32_t IO_MapKey(int32_t code);
void IO_SetKeyMap(int32_t code, int32_t value);
void IO_ResetKeyMap();

// Down, pressed and released of one key in both copies.
void IO_ClearKey(int32_t key);
// Down, pressed and released of one button of a device and its touch-mask bit (device 0: in
// both copies).
void IO_ClearMouseButton(int32_t button, int32_t device);
// The typed text, keyboard fields, every key state and device 0's mouse state, in both copies.
void IO_Clear();

// The any-key injections of input playback (read by the keyboard events).
struct IOAnyKey {
    bool down = false, pressed = false, released = false;
};
IOAnyKey IO_AnyKeyInjections();
void IO_SetAnyKeyInjections(const IOAnyKey& any);

// A key's down, pressed and released flags set in the frame copy, as an on-screen virtual key
// reports it (code 0..255).
void IO_SetFrameKey(int32_t key, bool down, bool pressed, bool released);

// ---- per run and per frame ----
// Start-up: touch snapshot and virtual keys cleared, keyboard and mouse cleared, key map reset,
// the command-line input log opened.
void IO_Init();
// Once per frame before the step: clears this frame's edges, applies the pending input, the
// mouse delta, the gamepads' poll, the virtual keys and the buffer recorder's step; or, while
// the command-line log plays back, its record instead. Then the log's record of the frame.
void IO_Update();
// The pending input into the frame copy (part of IO_Update).
void IO_ApplyPendingInput();
// The virtual keys, the gamepad slots, the command-line log and the buffer recorder's data go.
void IO_Shutdown();
// The main loop's copy of the window's touch points before each frame (the virtual keys read it).
void IO_CopyTouchSnapshot();
// Forgets every touch point of the snapshot (a process's start).
void IO_ClearTouchSnapshot();
TouchPoint* IO_TouchSnapshot();
