// Tests of the microsecond clock, the sleeps and thread records.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <string>

#include "engine/core/thread.h"
#include "engine/core/timing.h"

namespace {

TEST(Timing, ClampCutsToThreeSecondsAndDropsNonPositive) {
    struct Case {
        int64_t in, out;
    };
    const Case cases[] = {{-1, 0},           {0, 0},           {1, 1},
                          {2999999, 2999999}, {3000000, 3000000}, {5000000, 3000000},
                          {INT64_MAX, 3000000}, {INT64_MIN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Timing_ClampSleep(c.in), c.out);
    }
}

TEST(Timing, ClockCountsFromInitAndNeverGoesBack) {
    Timing_Init();
    int64_t a = Timing_NowMicros();
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 1000000);
    int64_t prev = a;
    for (int i = 0; i < 1000; ++i) {
        int64_t now = Timing_NowMicros();
        EXPECT_GE(now, prev);
        prev = now;
    }
}

TEST(Timing, NonPositiveSleepsReturnWithoutWaitingOrPumping) {
    static std::atomic<int> pumps{0};
    pumps = 0;
    Timing_SetMessagePump([] { ++pumps; });
    Timing_Sleep(0, true);
    Timing_Sleep(-100, true);
    Timing_Sleep(-100, false);
    Timing_SetMessagePump(nullptr);
    EXPECT_EQ(pumps.load(), 0);
}

TEST(Timing, PlainSleepWaitsAtLeastTheTime) {
    Timing_Init();
    int64_t start = Timing_NowMicros();
    Timing_Sleep(15000, false);
    EXPECT_GE(Timing_NowMicros() - start, 15000);
    start = Timing_NowMicros();
    Sleep_Millis(5);
    EXPECT_GE(Timing_NowMicros() - start, 5000);
}

TEST(Timing, AccurateSleepPumpsMessagesUntilTheDeadline) {
    static std::atomic<int> pumps{0};
    static std::atomic<int64_t> first_pump_at{-1};
    pumps = 0;
    first_pump_at = -1;
    EXPECT_EQ(Timing_GetSleepMargin(), 10);
    Timing_SetMessagePump([] {
        if (pumps++ == 0) first_pump_at = Timing_NowMicros();
    });
    Timing_Init();
    int64_t start = Timing_NowMicros();
    Timing_Sleep(30000, true);
    int64_t elapsed = Timing_NowMicros() - start;
    Timing_SetMessagePump(nullptr);
    EXPECT_GE(elapsed, 30000);
    EXPECT_GE(pumps.load(), 1);
    // The timed wait covers the 20 ms before the margin, so pumping starts only after it.
    EXPECT_GE(first_pump_at.load() - start, 20000);

    // A margin wider than the sleep spends all of it pumping.
    pumps = 0;
    first_pump_at = -1;
    Timing_SetMessagePump([] {
        if (pumps++ == 0) first_pump_at = Timing_NowMicros();
    });
    Timing_SetSleepMargin(50);
    start = Timing_NowMicros();
    Timing_Sleep(5000, true);
    elapsed = Timing_NowMicros() - start;
    Timing_SetSleepMargin(10);
    Timing_SetMessagePump(nullptr);
    EXPECT_GE(elapsed, 5000);
    EXPECT_LT(first_pump_at.load() - start, 5000);
    EXPECT_GE(pumps.load(), 1);
}

TEST(Timing, AccurateSleepWithoutPumpStillReachesTheDeadline) {
    ASSERT_EQ(Timing_GetMessagePump(), nullptr);
    int64_t start = Timing_NowMicros();
    Timing_Sleep(12000, true);
    EXPECT_GE(Timing_NowMicros() - start, 12000);
}

// The margin is napped through rather than spun: messages are pumped as it begins and again
// just before the deadline, but the thread does not wake between (a spinning or polling wait
// would call the pump hundreds or thousands of times, each wake-up costing processor time).
TEST(Timing, AccurateSleepNapsBetweenPumps) {
    static std::atomic<int> pumps{0};
    pumps = 0;
    Timing_SetMessagePump([] { ++pumps; });
    int32_t margin = Timing_GetSleepMargin();
    Timing_SetSleepMargin(30);
    int64_t start = Timing_NowMicros();
    Timing_Sleep(30000, true);
    int64_t waited = Timing_NowMicros() - start;
    Timing_SetSleepMargin(margin);
    Timing_SetMessagePump(nullptr);
    EXPECT_GE(waited, 30000);
    EXPECT_GE(pumps.load(), 2);
    EXPECT_LE(pumps.load(), 4);
}

struct ThreadProbe {
    std::atomic<int> calls{0};
    void* seen = nullptr;
    char name[32] = {};
};

uint32_t probe_body(void* arg) {
    auto* probe = static_cast<ThreadProbe*>(arg);
    probe->seen = arg;
    pthread_getname_np(pthread_self(), probe->name, sizeof probe->name);
    probe->calls++;
    return 0;
}

TEST(Thread, RunsTheFunctionWithTheUserArgumentAndClearsRunning) {
    ThreadRecord record;
    ThreadProbe probe;
    ASSERT_TRUE(Thread_Start(&record, probe_body, &probe, "KilnaryWorkerThreadLongName", 1));
    Thread_Wait(&record);
    EXPECT_EQ(probe.calls.load(), 1);
    EXPECT_EQ(probe.seen, &probe);
    EXPECT_FALSE(record.running.load());
    EXPECT_EQ(record.last_error, 0u);
    // Linux names hold 15 bytes; longer names are cut, not refused.
    EXPECT_STREQ(probe.name, "KilnaryWorkerTh");
    // A second wait on the same record is harmless.
    Thread_Wait(&record);
}

uint32_t record_body(void* arg) {
    auto* record = static_cast<ThreadRecord*>(arg);
    auto* probe = static_cast<ThreadProbe*>(record->user_arg);
    probe->seen = arg;
    // Runs until asked to stop, as the collector's and the job workers' loops do.
    while (!Thread_StopRequested(record)) {
        probe->calls++;
        Sleep_Millis(1);
    }
    return 0;
}

TEST(Thread, PassRecordHandsTheRecordAndStopsOnRequest) {
    ThreadRecord record;
    record.pass_record = true;
    ThreadProbe probe;
    ASSERT_TRUE(Thread_Start(&record, record_body, &probe, "stopper", 0));
    while (probe.calls.load() == 0) Sleep_Millis(1);
    EXPECT_TRUE(record.running.load());
    Thread_RequestStop(&record);
    Thread_Wait(&record);
    EXPECT_EQ(probe.seen, &record);
    EXPECT_FALSE(record.running.load());
}

TEST(Thread, RefusesAMissingFunction) {
    ThreadRecord record;
    EXPECT_FALSE(Thread_Start(&record, nullptr, nullptr, "none", 1));
    EXPECT_FALSE(record.running.load());
    Thread_Wait(&record);
}

}  // namespace
