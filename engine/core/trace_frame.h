// One frame of the script stack and its list head: every compiled function keeps a TraceFrame
// on the native stack, linked to the frame of its caller, so that errors and the call stack can
// name the scripts. Pushing and popping are inline, as every script call does both; this file
// declares nothing else, so the game-script layer can keep its frames without the runtime's
// other declarations.
#pragma once

#include <cstdint>

class CInstance;

struct TraceFrame {
    TraceFrame* previous;
    const char* name;  // the script's name
    int32_t line;      // the current source line; below 0 means no line
    int32_t depth;     // frames on the list, this one included
    // The self and other that calls made under this frame run with: a compiled function's own
    // (a with block switches them in place), or, for a frame the runtime pushes around a call of
    // its own, those of the frame beneath. The innermost frame is thus all a call needs to find
    // them, and a script call links one frame, not one here and another for its self and other.
    CInstance* self;
    CInstance* other;
    // Whether a compiled function's frame (the game-script layer's), rather than the runtime's.
    bool compiled;
};

// The deepest script calls may nest. A call past it raises the runtime's stack-overflow error
// ("Stack overflow detected - <script>") instead of running, so endless recursion ends as a
// script error the game can catch, not as a crash: the native stack holds this many script
// frames with room to spare, sanitizer builds included. Every 16 frames the native stack's
// own headroom is checked as well, for calls whose native frames are unusually large.
constexpr int32_t k_TraceMaxDepth = 4096;
// Raises that error for a call to name (main thread; see above).
void Trace_RaiseStackOverflow(const char* name);
// The rare half of the depth test, for a frame filled but not linked yet whose depth is one of
// those looked at: raises the error when the frame is too deep or the native stack near its end.
// It takes nothing but the frame, so that a call's own values need no registers kept across it.
void Trace_CheckDeepFrame(const TraceFrame* frame);
// Whether the calling thread's native stack is near its end.
bool Trace_NativeStackLow();

// The list head the frames are linked to: one global the compiled scripts link their frames
// to directly, since every call pushes and pops one (no slot to read first). The engine reaches
// it through Trace_HeadSlot().
extern TraceFrame* g_TraceHead;
inline TraceFrame** Trace_HeadSlot() { return &g_TraceHead; }
inline TraceFrame* Trace_Head() { return g_TraceHead; }

// A compiled function's frame, running with self and other: frame.previous = head;
// head = frame. Returns frame.
inline TraceFrame* push_trace_frame(TraceFrame* frame, const char* name, int32_t line, CInstance* self,
                                    CInstance* other, bool compiled = true) {
    // Filled before the depth is tested, so that nothing the frame holds has to be kept in a
    // register across the test's rare call.
    TraceFrame* previous = g_TraceHead;
    frame->previous = previous;
    frame->name = name;
    frame->line = line;
    frame->self = self;
    frame->other = other;
    frame->compiled = compiled;
    // One test on the common path: the limit is a multiple of 16, so the first depth past it
    // has (depth & 15) == 1, and looking only at such depths still stops the first call too
    // deep; the native stack's headroom is looked at there too, from depth 17 on. A first
    // frame (each event an instance runs) has no script frames beneath it, so no script's
    // recursion can have brought the stack near its end there, and it is not asked. The test
    // is made on the depth beneath, which is at least 1: (below & 15) == 0 is depth 17, 33 ...
    static_assert((k_TraceMaxDepth & 15) == 0);
    if (previous != nullptr) {
        const int32_t below = previous->depth;
        frame->depth = below + 1;
        if ((below & 15) == 0) [[unlikely]]
            Trace_CheckDeepFrame(frame);
    } else {
        frame->depth = 1;
    }
    g_TraceHead = frame;
    return frame;
}
// The same for a frame of the runtime's, whose calls run with the self and other of the frame
// beneath (none on an empty list).
inline TraceFrame* push_trace_frame(TraceFrame* frame, const char* name, int32_t line) {
    const TraceFrame* previous = g_TraceHead;
    return push_trace_frame(frame, name, line, previous != nullptr ? previous->self : nullptr,
                            previous != nullptr ? previous->other : nullptr, false);
}
// head = frame.previous.
inline void pop_trace_frame(TraceFrame* frame) { g_TraceHead = frame->previous; }
