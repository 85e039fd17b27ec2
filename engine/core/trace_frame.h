// One frame of the script stack and its list head: every compiled function keeps a TraceFrame
// on the native stack, linked to the frame of its caller, so that errors and the call stack can
// name the scripts. Pushing and popping are inline, as every script call does both; this file
// declares nothing else, so the game-script layer can keep its frames without the runtime's
// other declarations.
#pragma once

#include <cstdint>

struct TraceFrame {
    TraceFrame* previous;
    const char* name;  // the script's name
    int32_t line;      // the current source line; below 0 means no line
    int32_t depth;     // frames on the list, this one included
};

// The deepest script calls may nest. A call past it raises the runtime's stack-overflow error
// ("Stack overflow detected - <script>") instead of running, so endless recursion ends as a
// script error the game can catch, not as a crash: the native stack holds this many script
// frames with room to spare, sanitizer builds included. Every 16 frames the native stack's
// own headroom is checked as well, for calls whose native frames are unusually large.
constexpr int32_t k_TraceMaxDepth = 4096;
// Raises that error for a call to name (main thread; see above).
void Trace_RaiseStackOverflow(const char* name);
// Whether the calling thread's native stack is near its end.
bool Trace_NativeStackLow();

// The list head the frames are linked to: one global the compiled scripts link their frames
// to directly, since every call pushes and pops one (no slot to read first). The engine reaches
// it through Trace_HeadSlot().
extern TraceFrame* g_TraceHead;
inline TraceFrame** Trace_HeadSlot() { return &g_TraceHead; }
inline TraceFrame* Trace_Head() { return g_TraceHead; }

// frame.previous = head; head = frame. Returns frame. A call too deep raises the
// stack-overflow error before the frame is linked.
inline TraceFrame* push_trace_frame(TraceFrame* frame, const char* name, int32_t line) {
    TraceFrame* previous = g_TraceHead;
    const int32_t depth = previous != nullptr ? previous->depth + 1 : 1;
    // One test on the common path: the limit is a multiple of 16, so the first depth past it
    // has (depth & 15) == 1, and looking only at such depths still stops the first call too
    // deep; the native stack's headroom is looked at there too, from depth 17 on. A first
    // frame (each event an instance runs) has no script frames beneath it, so no script's
    // recursion can have brought the stack near its end there, and it is not asked.
    static_assert((k_TraceMaxDepth & 15) == 0);
    if ((depth & 15) == 1 && depth > 1 && (depth > k_TraceMaxDepth || Trace_NativeStackLow())) [[unlikely]]
        Trace_RaiseStackOverflow(name);
    frame->previous = previous;
    frame->depth = depth;
    frame->name = name;
    frame->line = line;
    g_TraceHead = frame;
    return frame;
}
// head = frame.previous.
inline void pop_trace_frame(TraceFrame* frame) { g_TraceHead = frame->previous; }
