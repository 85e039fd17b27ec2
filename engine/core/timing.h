// The microsecond clock and the frame loop's sleeps.
#pragma once

#include <cstdint>

// Takes the clock's base count. Start-up calls it once; until then the clock counts from the
// monotonic clock's own origin.
void Timing_Init();
// Microseconds since Timing_Init, from CLOCK_MONOTONIC: real time, whatever drives the game.
int64_t Timing_MonotonicMicros();
// The game's microsecond clock (current_time, the game speed, the frame loop): the clock source
// when one is set, else Timing_MonotonicMicros. The app points it at the frame loop's clock, so
// a host that drives the frames with a clock of its own drives this one too.
int64_t Timing_NowMicros();
using TimingClockSource = int64_t (*)();
void Timing_SetClockSource(TimingClockSource source);
TimingClockSource Timing_ClockSource();

// The longest single sleep; longer requests are cut to it.
constexpr int64_t k_timing_max_sleep_micros = 3000000;
// The time Timing_Sleep actually waits for a request: 0 for 0 or less, at most the cap.
int64_t Timing_ClampSleep(int64_t micros);

// Sleeps for the given microseconds of real time (see Timing_ClampSleep). Not accurate: one timed wait.
// Accurate: a timed wait up to the sleep margin before the deadline, then the message pump
// is called again and again, with naps of at most 4 ms between calls, until the
// clock reaches the deadline (or goes back before the start); only the last quarter
// millisecond is spun, so the frame deadline is met to the microsecond at little cost.
void Timing_Sleep(int64_t micros, bool accurate);

// The hook the accurate sleep calls while it waits out the margin: the window's message pump
// once there is a window. Null (the default) just yields the processor between clock reads.
using MessagePumpHook = void (*)();
void Timing_SetMessagePump(MessagePumpHook hook);
MessagePumpHook Timing_GetMessagePump();

// The sleep margin in milliseconds (10 by default; "-sleepmargin" and the options chunk set it).
void Timing_SetSleepMargin(int32_t millis);
int32_t Timing_GetSleepMargin();

// The platform's plain sleep.
void Sleep_Millis(int32_t millis);
