// FoundEventRun::PerformInScope's usual case written in its caller: the event passes run it for
// every instance of an object, and the call with its saved registers is a good part of what the
// dispatch of a compiled body costs.
#pragma once

#include "engine/core/errors.h"
#include "engine/script/code_entries.h"
#include "engine/script/dispatch.h"
#include "engine/script/instance_world.h"
#include "engine/script/profile_sections.h"

// The usual case is a compiled body at an allowed level, no room change pending, an event other
// than Clean Up, a current room, code execution on and no profiled frame: PerformInScope then
// clears the suppressed flag and calls the body, and so does this. Anything else, tested
// without side effects, is PerformInScope's own.
inline void FoundEventRun::PerformInScopeInline(CInstance* self, Scope& scope) const
{
    IInstanceWorld* world = Variable_InstanceWorld();
    if (m_body == nullptr || scope.m_too_deep || PendingRoom != k_PendingRoomNone || m_type == k_EventCleanUp ||
        !Code_ExecutionEnabled() || ProfilerActive || world == nullptr || !world->has_current_room()) [[unlikely]] {
        PerformInScope(self, scope);
        return;
    }
    try {
        Error_ClearSuppressed();
        m_body(self, self);
    } catch (...) {
        CatchInScope(scope);
    }
}
