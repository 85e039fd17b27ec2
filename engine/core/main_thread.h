// The main-thread marker: start-up marks the thread that runs the engine, and code that only
// that thread may run checks the mark.
#pragma once

#include <cstdint>

constexpr uint32_t k_MainThreadMarker = 0x1337C0DE;

// Stores the marker in the calling thread's per-thread record.
void Thread_MarkMain();
// Clears the calling thread's record (a test that plays another thread uses it).
void Thread_ClearMark();
// True when the calling thread's record holds the marker.
bool Thread_IsMain();
// Returns at once on the main thread; on any other thread prints "THREAD SAFETY ERROR, this
// code can only be executed on the main thread:\n%s\n" on the debug console and returns, so
// the caller goes on.
void Thread_AssertMain(const char* text);
