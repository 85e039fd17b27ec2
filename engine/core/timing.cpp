// Microsecond clock over CLOCK_MONOTONIC and the plain and accurate sleeps.
#include "engine/core/timing.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include <sys/prctl.h>

namespace {
// The base is written once at start-up and read without a lock afterwards.
std::atomic<int64_t> g_base_nanos{0};
std::atomic<MessagePumpHook> g_pump{nullptr};
std::atomic<int32_t> g_sleep_margin_ms{10};
std::atomic<TimingClockSource> g_clock_source{nullptr};

// The stretch before the deadline that is spun instead of slept: a timed wait can wake this
// late. The waiting thread's timer slack is cut to a microsecond first (the kernel's default
// lets a timed wait end up to 50 us after it was asked to), so the nap ends near its time and
// the spin can be short: a quarter millisecond spun every frame was a few hundredths of the
// game thread's time on an idle screen.
constexpr int64_t k_spin_micros = 60;
constexpr unsigned long k_timer_slack_nanos = 1000;

// Once per thread that sleeps accurately.
void tighten_timer_slack() {
    thread_local bool done = false;
    if (done) return;
    done = true;
    prctl(PR_SET_TIMERSLACK, k_timer_slack_nanos, 0, 0, 0);
}

int64_t monotonic_nanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// One relative wait; interrupted waits resume for the time that is left.
void wait_nanos(int64_t nanos) {
    if (nanos <= 0) return;
    timespec req{static_cast<time_t>(nanos / 1000000000), static_cast<long>(nanos % 1000000000)};
    timespec rem{};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &req, &rem) == EINTR) req = rem;
}
}  // namespace

void Timing_Init() { g_base_nanos.store(monotonic_nanos(), std::memory_order_relaxed); }

int64_t Timing_MonotonicMicros() {
    return (monotonic_nanos() - g_base_nanos.load(std::memory_order_relaxed)) / 1000;
}

int64_t Timing_NowMicros() {
    TimingClockSource source = g_clock_source.load(std::memory_order_acquire);
    return source != nullptr ? source() : Timing_MonotonicMicros();
}

void Timing_SetClockSource(TimingClockSource source) { g_clock_source.store(source, std::memory_order_release); }
TimingClockSource Timing_ClockSource() { return g_clock_source.load(std::memory_order_acquire); }

int64_t Timing_ClampSleep(int64_t micros) {
    if (micros <= 0) return 0;
    return micros > k_timing_max_sleep_micros ? k_timing_max_sleep_micros : micros;
}

void Timing_Sleep(int64_t micros, bool accurate) {
    micros = Timing_ClampSleep(micros);
    if (micros == 0) return;
    if (!accurate) {
        wait_nanos(micros * 1000);
        return;
    }
    tighten_timer_slack();
    int64_t start = Timing_MonotonicMicros();
    int64_t ms = (micros - static_cast<int64_t>(g_sleep_margin_ms.load()) * 1000) / 1000;
    if (ms > 0) wait_nanos(ms * 1000000);
    // The margin is spent pumping messages so the deadline is met on the clock, not on the
    // scheduler's whim; a clock that goes back before the start ends the wait as well. Messages
    // are pumped as the margin begins, then the thread naps until just before the deadline
    // (a timed wait here wakes within a fraction of a millisecond), pumps again and spins the
    // last stretch on the clock alone: every wake-up costs processor time, so a waiting game
    // wakes twice a frame and no more.
    bool spinning = false;
    for (;;) {
        MessagePumpHook pump = spinning ? nullptr : g_pump.load(std::memory_order_acquire);
        if (pump != nullptr) pump();
        int64_t now = Timing_MonotonicMicros();
        if (now >= start + micros || now < start) break;
        int64_t left = start + micros - now;
        if (left > k_spin_micros) {
            wait_nanos((left - k_spin_micros) * 1000);
        } else if (!spinning) {
            spinning = true;
        }
    }
}

void Timing_SetMessagePump(MessagePumpHook hook) { g_pump.store(hook, std::memory_order_release); }
MessagePumpHook Timing_GetMessagePump() { return g_pump.load(std::memory_order_acquire); }

void Timing_SetSleepMargin(int32_t millis) { g_sleep_margin_ms.store(millis); }
int32_t Timing_GetSleepMargin() { return g_sleep_margin_ms.load(); }

void Sleep_Millis(int32_t millis) {
    if (millis > 0) wait_nanos(static_cast<int64_t>(millis) * 1000000);
}
