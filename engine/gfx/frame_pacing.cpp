// Frame pacing against the game speed and the display's vertical blank.
#include "engine/gfx/frame_pacing.h"

#include <algorithm>

#include "engine/core/console.h"
#include "engine/core/timing.h"
#include "engine/gfx/gfx_hooks.h"

namespace gfx {

namespace {

class SystemClock final : public FrameClock {
public:
    int64_t NowMicros() override { return Timing_NowMicros(); }
    void SleepMicros(int64_t micros) override { Timing_Sleep(micros, false); }
};

class NoVBlank final : public VBlankSource {
public:
    bool HasOutput() override { return false; }
    void WaitForVBlank() override {}
};

}  // namespace

FrameClock& SystemFrameClock() {
    static SystemClock clock;
    return clock;
}

VBlankSource& NoVBlankSource() {
    static NoVBlank source;
    return source;
}

void FramePacer::ResetStatistics() {
    m_long_waits = 0;
    m_write = 0;
    m_read = 0;
}

void FramePacer::AccountWait(int64_t micros, double refresh_period) {
    const double long_wait = 1.1 * refresh_period;
    if (m_read == (m_write + 1) % k_ring) {
        // The ring is full: the oldest sample leaves it.
        if (double(m_waits[m_read]) > long_wait) --m_long_waits;
        m_read = (m_read + 1) % k_ring;
    }
    m_waits[m_write] = micros;
    if (double(micros) > long_wait) ++m_long_waits;
    m_write = (m_write + 1) % k_ring;
    if (m_long_waits >= k_long_wait_limit) {
        DebugConsole().Output("Vsync wait times out of bounds - reverting to sleep based timing\n");
        vsync_failed = true;
        ResetStatistics();
    }
}

bool FramePacer::WaitForVBlank() {
    if (timing_method == TimingMethod::NoVBlank) return true;
    const bool had_point = m_has_point;
    const int64_t previous = m_point;
    const int64_t now = m_clock->NowMicros();
    if (!m_has_point) {
        m_point = now;
        m_has_point = true;
    }
    const int64_t frame_period = int64_t(1000000.0 / game_speed);
    const double refresh_period = 1000000.0 / refresh_rate;
    bool result;
    if (display_reset_countdown == 1) {
        result = false;
    } else if (vblanks_per_frame < 1) {
        result = true;
    } else if (now - m_point - pacing_error >= frame_period) {
        result = true;  // already late: neither sleep nor wait
    } else {
        int64_t sleep = std::clamp<int64_t>(frame_period - 1500 - (now - m_point) + pacing_error, 0, 1000000);
        if (Gfx_Hooks().run_jobs_for) sleep = std::max<int64_t>(0, Gfx_Hooks().run_jobs_for(sleep));
        if (sleep > 0) m_clock->SleepMicros(sleep);
        if (!m_vblank->HasOutput()) {
            DebugConsole().Output(
                "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
            vsync_failed = true;
            ResetStatistics();
        } else {
            const int64_t start = m_clock->NowMicros();
            m_vblank->WaitForVBlank();
            last_wait_micros = m_clock->NowMicros() - start;
            AccountWait(last_wait_micros, refresh_period);
        }
        result = false;
    }
    const int64_t end = m_clock->NowMicros();
    if (had_point) {
        const int64_t r = int64_t(refresh_period);
        pacing_error = std::clamp<int64_t>(previous + pacing_error + frame_period - end, -r, r);
    }
    m_point = end;
    return result;
}

int FramePacer::SyncIntervalForPresent(bool vsync_disabled_by_window) {
    if (timing_method == TimingMethod::VBlank && !vsync_failed) {
        const bool not_waited = WaitForVBlank();
        if (!not_waited) return 1;
        return vblanks_per_frame == 0 ? 0 : 1;
    }
    return (vsync && !vsync_disabled_by_window) ? 1 : 0;
}

void FramePacer::UpdateRefreshRate(double composition, int display_frequency, int monitor) {
    if (composition > 0) composition_rate = refresh_rate = composition;
    if (monitor != m_monitor) {
        m_monitor = monitor;
        vsync_failed = false;
        ResetStatistics();
    }
    if (display_frequency > 0 && refresh_rate > 0) {
        const double f = display_frequency;
        const double ratio = f > refresh_rate ? f / refresh_rate : refresh_rate / f;
        if (ratio > 1.01) refresh_rate = f;
    }
    if (refresh_rate >= composition_rate) refresh_rate = composition_rate;
}

}  // namespace gfx
