// A gain that moves linearly to a target over wall-clock time, shared by sounds, voices and
// audio groups, and the one process-wide list of the ramps that are still moving.
//
// A ramp's value follows from the library's steady clock (QJAL_NowNs), not from frames: two
// steps at the same instant give the same value. The list is touched on the main thread only;
// the mixing thread never reads a ramp, only the gains the main thread writes into sources.
#pragma once

#include <cstdint>

class GainRamp {
public:
    explicit GainRamp(float value = 1.0f) : m_current(value), m_start(value), m_target(value) {}
    // Leaves the running list first, so no node ever outlives its ramp.
    ~GainRamp();
    GainRamp(const GainRamp&) = delete;
    GainRamp& operator=(const GainRamp&) = delete;

    float GetValue() const { return m_current; }
    float GetTarget() const { return m_target; }
    // Duration 0 or less: at rest on the target at once. Otherwise the ramp runs from its
    // current value to the target over that many milliseconds and joins the running list
    // (leaving it first when it was running already).
    void Set(float target, int64_t duration_ms);
    // The value at the clock's now; false once the end time is reached (value = target).
    bool Step();
    bool IsRunning() const { return m_running; }

private:
    friend void GainRamp_StepAll();
    friend void GainRamp_Unlink(GainRamp* ramp);
    friend int32_t GainRamp_RunningCount();

    float m_current;
    float m_start;
    float m_target;
    float m_delta = 0.0f;
    int64_t m_start_time = 0;
    int64_t m_end_time = 0;
    float m_rate = 0.0f;
    bool m_running = false;
    GainRamp* m_next_running = nullptr;
};

// Steps every running ramp; a ramp whose step reports its end leaves the list.
void GainRamp_StepAll();
// Takes the ramp out of the running list (nothing when it is not in it).
void GainRamp_Unlink(GainRamp* ramp);
// How many ramps the running list holds.
int32_t GainRamp_RunningCount();
