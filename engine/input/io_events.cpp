// The keyboard and mouse events of the step: key events per key and for any or no key, mouse
// buttons on the instance under the mouse and globally, mouse enter and leave, and the wheel.
#include "engine/input/io_events.h"

#include <algorithm>
#include <vector>

#include "engine/core/instance.h"
#include "engine/draw/display.h"
#include "engine/input/gestures.h"
#include "engine/input/io_state.h"
#include "engine/object/bounding_box.h"
#include "engine/object/event_passes.h"
#include "engine/object/event_types.h"
#include "engine/object/object_def.h"

namespace {

constexpr int32_t k_keyboard = int32_t(EventType::Keyboard);
constexpr int32_t k_key_press = int32_t(EventType::KeyPress);
constexpr int32_t k_key_release = int32_t(EventType::KeyRelease);
constexpr int32_t k_mouse = int32_t(EventType::Mouse);

constexpr int32_t k_mouse_no_button = 3;
constexpr int32_t k_mouse_any_pressed = 12;
constexpr int32_t k_mouse_any_released = 13;
constexpr int32_t k_mouse_enter = 10;
constexpr int32_t k_mouse_leave = 11;
constexpr int32_t k_mouse_wheel_up = 60;
constexpr int32_t k_mouse_wheel_down = 61;

// The room position of device 0's mouse this step and the step before.
struct RoomMouse {
    int32_t x = 0, y = 0;
    int32_t previous_x = 0, previous_y = 0;
};
RoomMouse g_mouse;

bool under_mouse(CInstance* inst, void*)
{
    return Instance_CollisionPoint(inst, float(g_mouse.x), float(g_mouse.y), true);
}

// The mouse-over word: the low two bits hold the last state (1 inside, 2 outside), the next two
// the change of the latest evaluation.
constexpr int16_t k_over_inside = 1, k_over_outside = 2;
constexpr int16_t k_over_entered = 4, k_over_left = 8;

void evaluate_over(CInstance* inst, void*)
{
    const int16_t now = under_mouse(inst, nullptr) ? k_over_inside : k_over_outside;
    inst->m_behaviour_short = int16_t((((inst->m_behaviour_short & 3) ^ now) << 2) | now);
}

// An object with both events has its instances on both lists; they are evaluated once.
void evaluate_unless_entering_object(CInstance* inst, void* user)
{
    const std::vector<int32_t>* entering = EventList_Get(k_mouse, k_mouse_enter);
    if (entering != nullptr && std::find(entering->begin(), entering->end(), inst->m_object_index) != entering->end())
        return;
    evaluate_over(inst, user);
}

bool entered(CInstance* inst, void*)
{
    return (inst->m_behaviour_short & k_over_entered) && (inst->m_behaviour_short & k_over_inside);
}

bool left(CInstance* inst, void*)
{
    return (inst->m_behaviour_short & k_over_left) && (inst->m_behaviour_short & k_over_outside);
}

} // namespace

void IO_PerformKeyboardEvent(int32_t subtype) { Run_PerformEventOnAll(k_keyboard, subtype); }
void IO_PerformKeyPressEvent(int32_t subtype) { Run_PerformEventOnAll(k_key_press, subtype); }
void IO_PerformKeyReleaseEvent(int32_t subtype) { Run_PerformEventOnAll(k_key_release, subtype); }
void IO_PerformMouseEvent(int32_t subtype) { Run_PerformEventOnAll(k_mouse, subtype); }
void Joystick_PerformMouseEvent(int32_t subtype) { IO_PerformMouseEvent(subtype); }
void IO_PerformMouseEventAtCursor(int32_t subtype) { Run_PerformEventOnAll(k_mouse, subtype, under_mouse, nullptr); }

void IO_PerformMouseEnterLeave()
{
    Run_VisitEventInstances(k_mouse, k_mouse_enter, evaluate_over, nullptr);
    Run_VisitEventInstances(k_mouse, k_mouse_leave, evaluate_unless_entering_object, nullptr);
    Run_PerformEventOnAll(k_mouse, k_mouse_enter, entered, nullptr);
    Run_PerformEventOnAll(k_mouse, k_mouse_leave, left, nullptr);
}

void IO_DispatchKeyboardEvents()
{
    if (Input_Hooks().overlay_wants_keyboard && Input_Hooks().overlay_wants_keyboard()) return;
    const IOAnyKey injected = IO_AnyKeyInjections();
    bool any_down = injected.down || injected.pressed;
    bool any_pressed = injected.pressed;
    bool any_released = injected.released;
    // Codes 0..7 (no key, any key and the mouse buttons' codes) never raise events of their own.
    // Most frames have no key down, pressed or released: the walk over the codes is skipped.
    const int32_t end = IO_AnyKeyFlagFrom(8) ? 256 : 8;
    for (int32_t k = 8; k < end; ++k) {
        const bool pressed = IO_KeyPressed(k);
        if (IO_KeyDown(k) || pressed) {
            IO_PerformKeyboardEvent(k);
            any_down = true;
            if (pressed) {
                IO_PerformKeyPressEvent(k);
                any_pressed = true;
            }
        }
        if (IO_KeyReleased(k)) {
            IO_PerformKeyReleaseEvent(k);
            any_released = true;
        }
    }
    IO_PerformKeyboardEvent(any_down ? 1 : 0);
    IO_PerformKeyPressEvent(any_pressed ? 1 : 0);
    IO_PerformKeyReleaseEvent(any_released ? 1 : 0);
}

void IO_DispatchMouseEvents()
{
    if (Input_Hooks().overlay_wants_mouse && Input_Hooks().overlay_wants_mouse()) return;
    Gestures_Update();
    g_mouse.previous_x = g_mouse.x;
    g_mouse.previous_y = g_mouse.y;
    g_mouse.x = Window_DeviceMouseRoomX(0);
    g_mouse.y = Window_DeviceMouseRoomY(0);

    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonPressed(b, 0)) continue;
        IO_PerformMouseEventAtCursor(b + 3);
        IO_PerformMouseEvent(k_mouse_any_pressed);
        IO_PerformMouseEvent(b + 52);
    }
    bool held = false;
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonDown(b, 0) && !IO_MouseButtonPressed(b, 0)) continue;
        held = true;
        IO_PerformMouseEventAtCursor(b - 1);
        IO_PerformMouseEvent(b + 49);
    }
    if (!held) IO_PerformMouseEventAtCursor(k_mouse_no_button);
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonReleased(b, 0)) continue;
        IO_PerformMouseEventAtCursor(b + 6);
        IO_PerformMouseEvent(k_mouse_any_released);
        IO_PerformMouseEvent(b + 55);
    }
    IO_PerformMouseEnterLeave();
    if (IO_WheelUp(0)) IO_PerformMouseEvent(k_mouse_wheel_up);
    if (IO_WheelDown(0)) IO_PerformMouseEvent(k_mouse_wheel_down);
}

void IO_RoomMouse(int32_t* x, int32_t* y)
{
    *x = g_mouse.x;
    *y = g_mouse.y;
}
