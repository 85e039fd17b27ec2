// Touch and mouse gestures on the ten mouse devices: taps with a running count, double taps,
// drags with their flicks, two-finger pinches and rotations. Each recognised step becomes a
// gesture event (type 13) on the instances under the touch (the local subtype, the kind) and
// on every instance with the global form (64 + kind), with a map of values that scripts read
// through event_data. The machinery runs once per step at the start of the mouse events, and
// only when some object has a gesture event. Main thread only.
#pragma once

#include <cstdint>

// The gesture settings; distances in inches, times in microseconds.
struct GestureSettings {
    int64_t drag_time = 160000;
    float drag_distance = 0.1f;
    float flick_speed = 2.0f;  // inches per second
    int64_t double_tap_time = 100000;
    float double_tap_distance = 0.1f;
    float pinch_distance = 0.1f;
    float pinch_angle_towards = 45.0f;  // degrees
    float pinch_angle_away = 45.0f;
    float rotate_angle = 5.0f;
    int64_t rotate_time = 160000;
    bool tap_count = true;
};
GestureSettings& Gesture_Settings();
// The fixed opposition angle of a pinch, in degrees.
constexpr float k_GesturePinchOppositionAngle = 45.0f;

// Once per step, from the mouse events: tracks the touches, updates every gesture, performs the
// events they queued and starts new gestures.
void Gestures_Update();
// The map event_data names while a gesture event runs; -1 otherwise.
int32_t Gestures_EventDataMap();
// Deletes every gesture, touch and queued event with its map, forgets whether any object has
// a gesture event (the next game looks again) and puts the default settings back.
void Gestures_Free();
// The clock gestures read (microseconds); null puts the engine's clock back.
void Gestures_SetClock(int64_t (*now)());
// Supplies the 22 setting built-ins of the interaction group.
void Gesture_RegisterBuiltins();
