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
};

// The list head the frames are linked to. It starts as the runtime's own head; start-up points
// it at the compiled scripts' head (the compiled-game record's last field) when they have one.
TraceFrame** Trace_HeadSlot();
void Trace_SetHeadSlot(TraceFrame** head);
inline TraceFrame* Trace_Head() { return *Trace_HeadSlot(); }

// The head slot itself (every script call pushes and pops a frame, so these are inline).
extern TraceFrame** g_TraceHeadSlot;

// frame.previous = head; head = frame. Returns frame.
inline TraceFrame* push_trace_frame(TraceFrame* frame, const char* name, int32_t line) {
    frame->previous = *g_TraceHeadSlot;
    frame->name = name;
    frame->line = line;
    *g_TraceHeadSlot = frame;
    return frame;
}
// head = frame.previous.
inline void pop_trace_frame(TraceFrame* frame) { *g_TraceHeadSlot = frame->previous; }
