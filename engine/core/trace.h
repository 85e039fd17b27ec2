// The script stack: every compiled function keeps a TraceFrame on the native stack, linked to
// the frame of its caller, so that errors and debug_get_callstack can name the scripts.
#pragma once

#include <cstdint>

#include "engine/core/trace_frame.h"

struct RValue;
class CInstance;

// The frame a compiled function keeps for its whole body: pushed on entry, popped on every
// exit, also when a script exception unwinds through it.
class ScopedTraceFrame {
public:
    explicit ScopedTraceFrame(const char* name, int32_t line = -1) { push_trace_frame(&m_frame, name, line); }
    ~ScopedTraceFrame() { pop_trace_frame(&m_frame); }
    ScopedTraceFrame(const ScopedTraceFrame&) = delete;
    ScopedTraceFrame& operator=(const ScopedTraceFrame&) = delete;
    // Stored before each statement.
    void SetLine(int32_t line) { m_frame.line = line; }
    TraceFrame& Frame() { return m_frame; }

private:
    TraceFrame m_frame;
};

// Number of frames on the list.
int32_t Trace_Depth();
// An array of min(depth, max) + 1 elements, innermost frame first ("name" or "name:line+1"),
// whose last element is the number 0.
void Trace_GetCallstack(RValue* out, int32_t max);
// The built-in debug_get_callstack([max frames]); max defaults to 100.
void debug_get_callstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
