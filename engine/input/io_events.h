// The keyboard and mouse events the step performs from the frame's input state.
#pragma once

#include <cstdint>

// The keyboard (5), key-press (9) and key-release (10) events of every key that is held, went
// down or went up, then those of "any key" (1) or "no key" (0). After the alarms.
void IO_DispatchKeyboardEvents();
// The gestures first (their recognition and events); then mouse buttons 1-3 of device 0 pressed, held and released, on the instances under the mouse
// and globally; "no button" when none is held; mouse enter and leave; the wheel. After the
// joystick poll.
void IO_DispatchMouseEvents();

// The global forms: every instance of every object with the event (type 5, 9, 10 and 6).
void IO_PerformKeyboardEvent(int32_t subtype);
void IO_PerformKeyPressEvent(int32_t subtype);
void IO_PerformKeyReleaseEvent(int32_t subtype);
void IO_PerformMouseEvent(int32_t subtype);
void Joystick_PerformMouseEvent(int32_t subtype);
// The local form: only the instances whose collision mask holds the room mouse position.
void IO_PerformMouseEventAtCursor(int32_t subtype);
// Mouse enter (10) and leave (11) from each instance's mouse-over word.
void IO_PerformMouseEnterLeave();
// Device 0's mouse in room coordinates as the latest mouse dispatch took it.
void IO_RoomMouse(int32_t* x, int32_t* y);
