// Frame pacing with a hand-driven clock and vertical blank: sleeps, late frames, wait statistics.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/frame_pacing.h"
#include "tests/gfx/gfx_test_support.h"

using namespace gfx;

namespace {

class FakeClock : public FrameClock {
public:
    int64_t now = 1000000;
    std::vector<int64_t> sleeps;
    int64_t NowMicros() override { return now; }
    void SleepMicros(int64_t micros) override {
        sleeps.push_back(micros);
        now += micros;
    }
};

class FakeVBlank : public VBlankSource {
public:
    explicit FakeVBlank(FakeClock& clock) : m_clock(clock) {}
    bool output = true;
    std::vector<int64_t> waits;  // durations to hand out, then the last one again
    size_t next = 0;
    bool HasOutput() override { return output; }
    void WaitForVBlank() override {
        m_clock.now += waits.empty() ? 0 : waits[std::min(next++, waits.size() - 1)];
    }

private:
    FakeClock& m_clock;
};

class FramePacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pacer.SetClock(&m_clock);
        m_pacer.SetVBlankSource(&m_vblank);
        m_pacer.timing_method = TimingMethod::VBlank;
        m_pacer.game_speed = 60;
        m_pacer.refresh_rate = m_pacer.composition_rate = 60;
        m_pacer.vblanks_per_frame = 1;
    }
    FakeClock m_clock;
    FakeVBlank m_vblank{m_clock};
    FramePacer m_pacer;
    gfx_test::Capture m_capture;
};

}  // namespace

TEST_F(FramePacingTest, SleepsUntilShortlyBeforeTheFrameIsDueThenWaits) {
    m_vblank.waits = {1000};
    EXPECT_FALSE(m_pacer.WaitForVBlank());  // first call: the pacing point starts now
    ASSERT_EQ(m_clock.sleeps.size(), 1u);
    EXPECT_EQ(m_clock.sleeps[0], 16666 - 1500);
    const int64_t point = m_pacer.PacingPoint();
    EXPECT_EQ(point, m_clock.now);
    m_clock.now += 5000;  // this frame's work
    EXPECT_FALSE(m_pacer.WaitForVBlank());
    ASSERT_EQ(m_clock.sleeps.size(), 2u);
    EXPECT_EQ(m_clock.sleeps[1], 16666 - 1500 - 5000);
    // Woke 500 µs before the frame was due: the error carries it into the next frame.
    EXPECT_EQ(m_pacer.pacing_error, point + 16666 - m_clock.now);
    EXPECT_EQ(m_pacer.pacing_error, 500);
}

TEST_F(FramePacingTest, LateFrameNeitherSleepsNorWaitsAndPresentsWithIntervalOne) {
    m_pacer.WaitForVBlank();
    m_clock.sleeps.clear();
    const size_t waits = m_vblank.next;
    m_clock.now += 40000;
    EXPECT_EQ(m_pacer.SyncIntervalForPresent(false), 1);
    EXPECT_TRUE(m_clock.sleeps.empty());
    EXPECT_EQ(m_vblank.next, waits);
    // Lateness is carried, but never beyond one refresh period.
    EXPECT_EQ(m_pacer.pacing_error, -16666);
}

TEST_F(FramePacingTest, IntervalRules) {
    struct Case {
        TimingMethod method;
        bool failed, vsync, window_disabled;
        int vblanks;
        int interval;
    } cases[] = {
        {TimingMethod::VBlank, false, false, false, 1, 1},  // waited for the blank
        {TimingMethod::VBlank, false, false, false, 0, 0},  // no blanks per frame: no wait, 0
        {TimingMethod::Sleep, false, true, false, 1, 1},
        {TimingMethod::Sleep, false, true, true, 1, 0},
        {TimingMethod::Sleep, false, false, false, 1, 0},
        {TimingMethod::VBlank, true, true, false, 1, 1},  // abandoned: the vsync option decides
        {TimingMethod::VBlank, true, false, false, 1, 0},
        {TimingMethod::NoVBlank, false, true, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        FramePacer p;
        p.SetClock(&m_clock);
        p.SetVBlankSource(&m_vblank);
        p.timing_method = c.method;
        p.vsync_failed = c.failed;
        p.vsync = c.vsync;
        p.vblanks_per_frame = c.vblanks;
        EXPECT_EQ(p.SyncIntervalForPresent(c.window_disabled), c.interval);
    }
    m_pacer.timing_method = TimingMethod::NoVBlank;
    EXPECT_TRUE(m_pacer.WaitForVBlank());
    EXPECT_FALSE(m_pacer.HasPacingPoint());
}

TEST_F(FramePacingTest, TenLongWaitsInSixtyFramesRevertToSleepTiming) {
    // 20 ms is more than 1.1 refresh periods; 1 ms is not. A long wait makes the next frame
    // late, and a late frame does not wait, so long waits come every other frame.
    for (int i = 0; i < 9; ++i) m_vblank.waits.push_back(20000);
    m_vblank.waits.push_back(1000);
    for (int i = 0; i < 90; ++i) {
        m_pacer.WaitForVBlank();
        ASSERT_FALSE(m_pacer.vsync_failed) << i;
    }
    EXPECT_GT(m_vblank.next, 68u);
    // The ring holds the last 59 waits: the 9 long ones have left it.
    EXPECT_EQ(m_pacer.LongWaits(), 0);
    m_vblank.waits = {20000};
    m_vblank.next = 0;
    for (int i = 0; i < 100 && !m_pacer.vsync_failed; ++i) {
        if (m_vblank.next == 9) {
            EXPECT_EQ(m_pacer.LongWaits(), 9);
        }
        m_pacer.WaitForVBlank();
    }
    EXPECT_TRUE(m_pacer.vsync_failed);
    EXPECT_EQ(m_vblank.next, 10u);
    EXPECT_EQ(m_capture.Console(), "Vsync wait times out of bounds - reverting to sleep based timing\n");
    EXPECT_EQ(m_pacer.LongWaits(), 0);
    EXPECT_EQ(m_pacer.RingWriteIndex(), 0);
    EXPECT_EQ(m_pacer.RingReadIndex(), 0);
    // Another monitor tries the vertical blank again.
    m_pacer.UpdateRefreshRate(60, 60, 1);
    EXPECT_FALSE(m_pacer.vsync_failed);
}

TEST_F(FramePacingTest, NoOutputRevertsToSleepTiming) {
    m_vblank.output = false;
    EXPECT_FALSE(m_pacer.WaitForVBlank());
    EXPECT_TRUE(m_pacer.vsync_failed);
    EXPECT_EQ(m_capture.Console(),
              "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
    EXPECT_EQ(m_pacer.SyncIntervalForPresent(false), 0);
}

TEST_F(FramePacingTest, DisplayResetFrameAndNoBlanksPerFrame) {
    m_pacer.display_reset_countdown = 1;
    EXPECT_FALSE(m_pacer.WaitForVBlank());
    EXPECT_TRUE(m_clock.sleeps.empty());
    m_pacer.display_reset_countdown = 0;
    m_pacer.vblanks_per_frame = 0;
    EXPECT_TRUE(m_pacer.WaitForVBlank());
    EXPECT_TRUE(m_clock.sleeps.empty());
}

TEST_F(FramePacingTest, RefreshRateFromDisplayFrequencyNeverAboveComposition) {
    struct Case {
        double composition;
        int frequency;
        double expect;
    } cases[] = {
        {60, 60, 60},    // same
        {59.94, 60, 59.94},  // within 1 %
        {144, 60, 60},   // display slower than composition: taken
        {60, 144, 60},   // faster: capped at the composition rate
        {0, 75, 60},     // composition unknown: the last one caps it
        {120, 0, 120},   // frequency unknown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        FramePacer p;
        p.UpdateRefreshRate(c.composition, c.frequency, 0);
        EXPECT_EQ(p.refresh_rate, c.expect);
    }
}
