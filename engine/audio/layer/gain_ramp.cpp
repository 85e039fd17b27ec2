// Gain ramps on the library's steady clock and the list of running ramps.
#include "engine/audio/layer/gain_ramp.h"

#include <algorithm>

#include "engine/audio/library/qjal_hooks.h"

namespace {
// New ramps go to the front; a ramp is in the list at most once.
GainRamp* g_running = nullptr;
}  // namespace

GainRamp::~GainRamp() { GainRamp_Unlink(this); }

void GainRamp::Set(float target, int64_t duration_ms)
{
    GainRamp_Unlink(this);
    m_target = target;
    const int64_t now = QJAL_NowNs();
    if (duration_ms <= 0) {
        m_current = target;
        m_end_time = now;
        return;
    }
    m_start = m_current;
    m_delta = target - m_current;
    m_start_time = now;
    m_end_time = now + duration_ms * 1000000;
    m_rate = 1.0f / float(duration_ms * 1000000);
    m_running = true;
    m_next_running = g_running;
    g_running = this;
}

bool GainRamp::Step()
{
    const int64_t now = QJAL_NowNs();
    if (now >= m_end_time) {
        m_current = m_target;
        return false;
    }
    float x = std::clamp(float(now - m_start_time) * m_rate, 0.0f, 1.0f);
    m_current = x * m_delta + m_start;
    return true;
}

void GainRamp_StepAll()
{
    GainRamp** link = &g_running;
    while (*link != nullptr) {
        GainRamp* ramp = *link;
        if (ramp->Step()) {
            link = &ramp->m_next_running;
        } else {
            *link = ramp->m_next_running;
            ramp->m_next_running = nullptr;
            ramp->m_running = false;
        }
    }
}

void GainRamp_Unlink(GainRamp* ramp)
{
    if (ramp == nullptr || !ramp->m_running) return;
    for (GainRamp** link = &g_running; *link != nullptr; link = &(*link)->m_next_running) {
        if (*link == ramp) {
            *link = ramp->m_next_running;
            break;
        }
    }
    ramp->m_next_running = nullptr;
    ramp->m_running = false;
}

int32_t GainRamp_RunningCount()
{
    int32_t n = 0;
    for (GainRamp* r = g_running; r != nullptr; r = r->m_next_running) ++n;
    return n;
}
