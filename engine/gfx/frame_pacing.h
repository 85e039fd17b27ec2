// Frame pacing: sleeping until just before a frame is due, vertical-blank waits with their
// statistics, the refresh rate and the present's sync interval. Clock and vertical blank are
// interfaces so tests can drive them.
#pragma once

#include <cstdint>

namespace gfx {

class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual int64_t NowMicros() = 0;
    virtual void SleepMicros(int64_t micros) = 0;
};
// Timing_NowMicros and Timing_Sleep.
FrameClock& SystemFrameClock();

// The output the swap chain is on, able to wait for its next vertical blank.
class VBlankSource {
public:
    virtual ~VBlankSource() = default;
    // False when the swap chain has no containing output.
    virtual bool HasOutput() = 0;
    virtual void WaitForVBlank() = 0;
};
// No output: OpenGL through SDL or EGL gives no vertical-blank wait of its own.
VBlankSource& NoVBlankSource();

enum class TimingMethod : int { Sleep = 0, VBlank = 1, NoVBlank = 2 };

class FramePacer {
public:
    static constexpr int k_ring = 60;
    static constexpr int k_long_wait_limit = 10;

    void SetClock(FrameClock* clock) { m_clock = clock ? clock : &SystemFrameClock(); }
    void SetVBlankSource(VBlankSource* source) { m_vblank = source ? source : &NoVBlankSource(); }
    FrameClock& Clock() { return *m_clock; }

    // True when it did not wait for the vertical blank.
    bool WaitForVBlank();
    // The sync interval of the present; runs the vertical-blank wait under method 1.
    int SyncIntervalForPresent(bool vsync_disabled_by_window);
    // Takes the rates the desktop reports this frame (0 when unknown) and the monitor the
    // window is on: a new monitor re-enables vertical-blank timing.
    void UpdateRefreshRate(double composition_rate, int display_frequency, int monitor);
    void ResetStatistics();

    TimingMethod timing_method = TimingMethod::Sleep;
    bool vsync = false;
    bool vsync_failed = false;
    double refresh_rate = 60.0;
    double composition_rate = 60.0;
    double game_speed = 60.0;
    int vblanks_per_frame = 1;
    int display_reset_countdown = 0;
    int64_t pacing_error = 0;
    int64_t last_wait_micros = 0;  // the time the last vertical-blank wait took

    bool HasPacingPoint() const { return m_has_point; }
    int64_t PacingPoint() const { return m_point; }
    int LongWaits() const { return m_long_waits; }
    int RingWriteIndex() const { return m_write; }
    int RingReadIndex() const { return m_read; }

private:
    void AccountWait(int64_t micros, double refresh_period);

    FrameClock* m_clock = &SystemFrameClock();
    VBlankSource* m_vblank = &NoVBlankSource();
    bool m_has_point = false;
    int64_t m_point = 0;
    int64_t m_waits[k_ring] = {};
    int m_write = 0, m_read = 0, m_long_waits = 0;
    int m_monitor = -1;
};

}  // namespace gfx
