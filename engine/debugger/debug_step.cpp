// Holding bytecode for the debugger: breakpoints met (with their conditions), steps begun by
// the step command and ended by the machine, and the source line and call depth they compare.
#include "engine/bytecode/vm_buffer.h"
#include "engine/bytecode/vm_exec.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/debugger/debug_link.h"
#include "engine/runner/startup.h"
#include "engine/script/code_entries.h"
#include "engine/script/interp_frame.h"

namespace {

// Where the game is held (the context and the instruction), while it is held.
VMContext* g_held_context = nullptr;
int32_t g_held_offset = 0;
// A step that ended on a planted breakpoint has held there already: the breakpoint's word,
// met next, does not hold a second time.
const uint8_t* g_step_held_at = nullptr;

// The source line of the instruction at offset and the code's source text (null without one).
int32_t line_at(const VMContext* c, int32_t offset, const char** source)
{
    *source = c->code != nullptr ? c->code->m_source : nullptr;
    if (*source == nullptr) return -1;
    return LineMap_MapToSourceLine(LineMap_FindEntry(c->code->m_line_map, offset), *source);
}

void hold(VMContext* c, int32_t offset)
{
    g_held_context = c;
    g_held_offset = offset;
    Debug_WaitWhilePaused();
    g_held_context = nullptr;
}

} // namespace

int32_t Debug_CallDepth()
{
    int32_t depth = 0;
    for (VMContext* c = VM_CurrentContext(); c != nullptr; c = c->outer) depth += c->call_depth + 1;
    return depth;
}

void Debug_BeginStep(int32_t mode)
{
    DebugLink& link = Debug_Link();
    link.step_line = -1;
    link.step_code = nullptr;
    link.step_depth = 0;
    if (VMContext* c = VM_CurrentContext()) {
        const int32_t offset = c == g_held_context ? g_held_offset : c->position;
        const char* source = nullptr;
        link.step_line = line_at(c, offset, &source);
        link.step_code = source;
        link.step_depth = Debug_CallDepth();
    }
    link.paused = false;
    Runner_GameState().debugger_pause = false;
    link.step_mode = mode;
}

bool Debug_StepEnds(VMContext* c, int32_t offset)
{
    g_step_held_at = nullptr;
    DebugLink& link = Debug_Link();
    if (link.step_mode < 0 || link.server == nullptr) return false;
    const char* source = nullptr;
    const int32_t line = line_at(c, offset, &source);
    // Code without source text never ends a step.
    if (source == nullptr) return false;
    const bool other_code = source != link.step_code;
    const bool moved = other_code || line != link.step_line;
    bool ends = false;
    switch (link.step_mode) {
    case 0: ends = moved; break;
    case 1: ends = moved && Debug_CallDepth() <= link.step_depth; break;
    case 2: ends = other_code && Debug_CallDepth() <= link.step_depth; break;
    default: break;
    }
    if (ends) link.step_mode = -1;
    return ends;
}

void Debug_HoldAt(VMContext* c, int32_t offset)
{
    if (Debug_Link().server == nullptr) return;
    g_step_held_at = c->code_bytes + offset;
    Debug_RestoreAllBreakpoints();
    hold(c, offset);
    Debug_ApplyAllBreakpoints();
}

bool Debug_BreakpointHit(VMContext* c, uint8_t* address, uint32_t* saved)
{
    DebugLink& link = Debug_Link();
    if (link.server == nullptr) return false;
    for (BreakpointEntry& e : link.breakpoints) {
        if (e.address != address) continue;
        *saved = e.saved;
        Debug_RestoreAllBreakpoints();
        const bool already_held = g_step_held_at == address;
        g_step_held_at = nullptr;
        // The condition runs over the real code (the saved words are back) and can change
        // the table only through the link, which the game's hold serves.
        const std::vector<uint8_t> condition = e.condition;
        if (!already_held && Debug_ConditionStops(condition)) hold(c, int32_t(address - c->code_bytes));
        return true;
    }
    return false;
}
