// Event dispatch: PerformEvent and its variants. The nesting depth and the error context are
// restored on every way out of an event, a script exception included, so that a caught
// exception leaves neither a deeper count nor a stale context behind.
#include "engine/script/dispatch.h"

#include <vector>

#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/core/instance.h"
#include "engine/core/rvalue.h"
#include "engine/script/code_entries.h"
#include "engine/script/dispatch_objects.h"
#include "engine/script/instance_world.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_access.h"

int32_t PendingRoom = k_PendingRoomNone;

namespace {

int32_t g_depth = 0;
constexpr const char* k_too_deep =
    "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting";
EventDispatchHooks g_hooks{};

// Puts the error context back however the code it describes ends. Only the three fields it
// sets are kept and put back (every event an instance runs makes one, and the whole record
// costs it as much again); the others are left as the code inside left them, as the layers'
// own save and restore of the running event leave them.
class ContextScope {
public:
    ContextScope(int32_t kind, int32_t object, int32_t subtype)
    {
        ErrorContext& context = Error_Context();
        m_kind = context.kind;
        m_object = context.object;
        m_subtype = context.subtype;
        context.kind = kind;
        context.object = object;
        context.subtype = subtype;
    }
    ~ContextScope()
    {
        ErrorContext& context = Error_Context();
        context.kind = m_kind;
        context.object = m_object;
        context.subtype = m_subtype;
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    int32_t m_kind, m_object, m_subtype;
};

class DepthScope {
public:
    DepthScope() { ++g_depth; }
    ~DepthScope() { --g_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

bool room_is_current()
{
    IInstanceWorld* world = Variable_InstanceWorld();
    return world != nullptr && world->has_current_room();
}

bool room_is_persistent() { return g_hooks.room_is_persistent != nullptr && g_hooks.room_is_persistent(); }

// Events that may still run while a room change is pending.
bool runs_during_room_change(int32_t type)
{
    return type == k_EventCreate || type == k_EventDestroy || type == k_EventAlarm || type == k_EventOther ||
           type == k_EventPreCreate;
}

// The nesting guard, the context and the run of an event already found; body is the event's
// compiled body when the caller found it (Code_EventBodyOf), run as CEvent::Execute would.
inline void run_found(CInstance* self, CInstance* other, const CEvent* event, int32_t type, int32_t subtype,
                      CodeEventBody body = nullptr)
{
    DepthScope depth;
    if (g_depth > k_EventNestingLimit) {
        RaiseError("%s", k_too_deep);
        return;
    }
    ContextScope context(type, event->m_object_index, subtype);
    if (body != nullptr) Code_RunEventBody(body, event->m_code, self, other);
    else if (event->m_code != nullptr) event->Execute(self, other);
}

void run_event(CInstance* self, CInstance* other, int32_t object_index, int32_t type, int32_t subtype)
{
    CObjectDef* object = Object_FindByIndex(object_index);
    if (object == nullptr) return;
    CEvent* event = object->GetEvent(type, subtype);
    if (event == nullptr) return;
    run_found(self, other, event, type, subtype);
}

// PerformEvent's gates for an instance: whether its event may run now.
inline bool may_run(CInstance* self, int32_t type)
{
    if (!room_is_current()) return false;
    if (type == k_EventCleanUp) return !Error_Suppressed();
    if (PendingRoom != k_PendingRoomNone) {
        bool persistent = (self->m_inst_flags & k_InstPersistent) != 0 || room_is_persistent();
        if (!persistent || !runs_during_room_change(type)) return false;
    }
    return true;
}

// The instances PerformEventAll walks, taken before any event runs. Nested passes stack their
// lists on the same buffer, so a warmed-up pass allocates nothing.
std::vector<CInstance*>& pass_buffer()
{
    static std::vector<CInstance*> buffer;
    return buffer;
}

bool take_instance(CInstance* inst, void*)
{
    pass_buffer().push_back(inst);
    return true;
}

class PassScope {
public:
    PassScope() : m_first(pass_buffer().size()) {}
    ~PassScope() { pass_buffer().resize(m_first); }
    size_t first() const { return m_first; }

private:
    size_t m_first;
};

} // namespace

void CEvent::Execute(CInstance* self, CInstance* other) const
{
    if (m_code == nullptr) return;
    // A compiled event body takes no result: it is called straight away.
    if (Code_RunCompiledEvent(self, other, m_code)) return;
    RValue result;
    value_from_undefined(&result);
    result.flags = 0;
    struct Release {
        RValue* v;
        ~Release() { free_value(v); }
    } release{&result};
    Code_Execute(self, other, m_code, &result, 0);
}

int32_t Event_NestingDepth() { return g_depth; }

void PerformEvent(CInstance* self, CInstance* other, int32_t object_index, int32_t type, int32_t subtype)
{
    // A struct has none of an instance's fields, so nothing below may look at it as one.
    if (!Instance_IsInstance(self)) {
        RaiseError("Attempt to dispatch event on non-instance object");
        return;
    }
    if (!may_run(self, type)) return;
    run_event(self, other, object_index, type, subtype);
}

void TryPerformFoundEvent(CInstance* self, const CEvent* event, int32_t type, int32_t subtype)
{
    FoundEventRun(event, type, subtype).Perform(self);
}

FoundEventRun::FoundEventRun(const CEvent* event, int32_t type, int32_t subtype)
    : m_event(event), m_type(type), m_subtype(subtype), m_body(Code_EventBodyOf(event->m_code))
{
}

void FoundEventRun::Perform(CInstance* self) const
{
    try {
        if (may_run(self, m_type)) run_found(self, self, m_event, m_type, m_subtype, m_body);
    } catch (const QJKNLException& e) {
        HandleUncaughtException(e.Value());
    }
}

FoundEventRun::Scope::Scope(const FoundEventRun& run) : m_run(run) { enter(); }

FoundEventRun::Scope::~Scope() { leave(); }

// As run_found: the level counted, and the context the event's only when the level is allowed
// (a refused event raises its error in the context around it).
void FoundEventRun::Scope::enter()
{
    ++g_depth;
    m_too_deep = g_depth > k_EventNestingLimit;
    if (m_too_deep) return;
    ErrorContext& context = Error_Context();
    m_kind = context.kind;
    m_object = context.object;
    m_subtype = context.subtype;
    context.kind = m_run.m_type;
    context.object = m_run.m_event->m_object_index;
    context.subtype = m_run.m_subtype;
}

void FoundEventRun::Scope::leave()
{
    if (!m_too_deep) {
        ErrorContext& context = Error_Context();
        context.kind = m_kind;
        context.object = m_object;
        context.subtype = m_subtype;
    }
    --g_depth;
}

void FoundEventRun::PerformInScope(CInstance* self, Scope& scope) const
{
    try {
        if (!may_run(self, m_type)) return;
        if (scope.m_too_deep) {
            RaiseError("%s", k_too_deep);
            return;
        }
        if (m_body != nullptr) Code_RunEventBody(m_body, m_event->m_code, self, self);
        else if (m_event->m_code != nullptr) m_event->Execute(self, self);
    } catch (...) {
        CatchInScope(scope);
    }
}

void FoundEventRun::CatchInScope(Scope& scope)
{
    try {
        throw;
    } catch (const QJKNLException& e) {
        // Perform's scopes have unwound when its handler runs: so here too.
        scope.leave();
        struct Again {
            Scope& scope;
            ~Again() { scope.enter(); }
        } again{scope};
        HandleUncaughtException(e.Value());
    }
}

void TryPerformEvent(CInstance* self, CInstance* other, int32_t type, int32_t subtype)
{
    if (self == nullptr) return;
    // Asking a struct to run an event is the caller's error: it reaches the caller as any
    // raised error does, not as an error of the event's own code.
    if (!Instance_IsInstance(self)) {
        RaiseError("Attempt to dispatch event on non-instance object");
        return;
    }
    // Most asks are for events the object does not have (Animation End each time a one-frame
    // sprite wraps): those end at the look-up, before the gates, which change nothing.
    CObjectDef* object = Object_FindByIndex(self->m_object_index);
    const CEvent* event = object != nullptr ? object->GetEvent(type, subtype) : nullptr;
    if (event == nullptr) return;
    try {
        if (may_run(self, type)) run_found(self, other, event, type, subtype);
    } catch (const QJKNLException& e) {
        HandleUncaughtException(e.Value());
    }
}

void PerformEventAll(int32_t type, int32_t subtype)
{
    if (PendingRoom != k_PendingRoomNone) return;
    IInstanceWorld* world = Variable_InstanceWorld();
    if (world == nullptr) return;
    PassScope pass;
    world->visit_room(take_instance, nullptr);
    for (size_t i = pass.first(); i < pass_buffer().size(); ++i) {
        CInstance* inst = pass_buffer()[i];
        if (!Instance_IsActive(inst)) continue;
        PerformEvent(inst, inst, inst->m_object_index, type, subtype);
    }
}

void PerformEventUnfiltered(CInstance* self, CInstance* other, int32_t object_index, int32_t type, int32_t subtype)
{
    run_event(self, other, object_index, type, subtype);
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment)
{
    if (PendingRoom != k_PendingRoomNone) return;
    uintptr_t entry = 0;
    int32_t step = 0;
    if (g_hooks.timeline_moment == nullptr || !g_hooks.timeline_moment(timeline, moment, &entry, &step)) return;
    if (entry == 0) return;
    ContextScope context(k_ErrorContextTimeline, timeline, step);
    if (entry & 1) {
        RValue result;
        value_from_undefined(&result);
        result.flags = 0;
        struct Release {
            RValue* v;
            ~Release() { free_value(v); }
        } release{&result};
        Script_Perform(int32_t(entry >> 1), self, other, 0, &result, nullptr);
    } else {
        reinterpret_cast<const CEvent*>(entry)->Execute(self, other);
    }
}

void EventDispatch_SetHooks(const EventDispatchHooks& hooks) { g_hooks = hooks; }
const EventDispatchHooks& EventDispatch_Hooks() { return g_hooks; }

void EventDispatch_Reset()
{
    g_depth = 0;
    PendingRoom = k_PendingRoomNone;
}
