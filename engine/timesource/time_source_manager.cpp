// The time-source operations by id: creation, destruction, state changes and queries, with
// the debug-console refusals the built-ins rely on.
#include "engine/timesource/time_source_manager.h"

#include <limits>

#include "engine/core/console.h"
#include "engine/timesource/time_source.h"

namespace {

CTimeSource* find_or_report(int32_t id)
{
    CTimeSource* source = TimeSourceMap_Find(id);
    if (source == nullptr) DebugConsole().Output("Error: Index %d does not correspond to an existing time source\n", id);
    return source;
}

// The configurable source with that id, or null (nothing printed for a root).
CConfigurableTimeSource* configurable_or_null(CTimeSource* source)
{
    return source != nullptr && source->IsConfigurable() ? static_cast<CConfigurableTimeSource*>(source) : nullptr;
}

// The stateful source (the frame root or a configurable one) for a state change, or null
// after the refusal for the stateless roots.
CStatefulTimeSource* stateful_for_change(int32_t id)
{
    CTimeSource* source = find_or_report(id);
    if (source == nullptr) return nullptr;
    if (source->m_kind != TimeSourceKind::Stateful && source->m_kind != TimeSourceKind::Configurable) {
        DebugConsole().Output("Error: Cannot change the state of a stateless built-in time source\n");
        return nullptr;
    }
    return static_cast<CStatefulTimeSource*>(source);
}

// A configurable source for stop, reset and reconfigure, or null after the refusal given.
CConfigurableTimeSource* configurable_for(int32_t id, const char* refusal)
{
    CTimeSource* source = find_or_report(id);
    if (source == nullptr) return nullptr;
    CConfigurableTimeSource* c = configurable_or_null(source);
    if (c == nullptr) DebugConsole().Output("%s", refusal);
    return c;
}

// Destroys a source at once, or marks it when its callback runs now.
void end_source(CTimeSource* source)
{
    if (static_cast<CConfigurableTimeSource*>(source)->m_running) source->MarkForDestruction(false);
    else source->GetParent()->RemoveChild(source);
}

constexpr const char* k_cannot_destroy = "Error: Cannot destroy a built-in time source\n";

}  // namespace

int32_t TimeSource_Create(int32_t parent_id, double period, int32_t units, const RValue& callback, const RValue* args,
                          int64_t repetitions, int32_t expiry)
{
    CTimeSource* parent = find_or_report(parent_id);
    if (parent == nullptr) return -1;
    CConfigurableTimeSource* source = parent->CreateConfigurable(period, units, callback, args, repetitions, expiry);
    if (source == nullptr) {
        DebugConsole().Output("Error: Failed to create the time source\n");
        return -1;
    }
    TimeSourceMap_Register(source);
    return source->m_id;
}

int32_t TimeSource_CallLater(double period, int32_t units, const RValue& callback, bool loop)
{
    CConfigurableTimeSource* source = TimeSource_CallLaterRoot().CreateSelfDestructing(period, units, callback, loop);
    if (source == nullptr) {
        DebugConsole().Output("Error: Failed to create the time source\n");
        return -1;
    }
    return source->m_id;
}

void TimeSource_CallCancel(int32_t id)
{
    CTimeSource* source = TimeSource_CallLaterRoot().FindById(id);
    if (source == nullptr) {
        DebugConsole().Output("Error: Index %d does not correspond to an existing time source\n", id);
        return;
    }
    if (!source->IsConfigurable()) {
        DebugConsole().Output("%s", k_cannot_destroy);
        return;
    }
    end_source(source);
}

void TimeSource_Destroy(int32_t id)
{
    CTimeSource* source = find_or_report(id);
    if (source == nullptr) return;
    if (!source->IsConfigurable()) {
        DebugConsole().Output("%s", k_cannot_destroy);
        return;
    }
    if (!source->m_children.empty()) {
        DebugConsole().Output(
            "Error: Cannot destroy the time source (index %d) until its children have been destroyed\n", id);
        return;
    }
    TimeSourceMap_UnregisterTree(id);
    end_source(source);
}

void TimeSource_DestroyTree(int32_t id)
{
    CTimeSource* source = find_or_report(id);
    if (source == nullptr) return;
    TimeSourceMap_UnregisterTree(id);
    if (source->FindRunning() != nullptr) source->MarkForDestruction(true);
    else source->GetParent()->RemoveChild(source);
}

bool TimeSource_Exists(int32_t id) { return TimeSourceMap_Find(id) != nullptr; }

bool TimeSource_GetChildren(int32_t id, std::vector<int32_t>* ids)
{
    CTimeSource* source = find_or_report(id);
    if (source == nullptr) return false;
    for (const CTimeSource* c : source->m_children) ids->push_back(c->m_id);
    return true;
}

int32_t TimeSource_GetParent(int32_t id)
{
    CConfigurableTimeSource* c = configurable_or_null(find_or_report(id));
    return c != nullptr ? c->GetParent()->m_id : -1;
}

double TimeSource_GetPeriod(int32_t id)
{
    CConfigurableTimeSource* c = configurable_or_null(find_or_report(id));
    return c != nullptr ? c->PeriodInUnits() : -1.0;
}

int64_t TimeSource_GetRepsCompleted(int32_t id)
{
    CConfigurableTimeSource* c = configurable_or_null(find_or_report(id));
    return c != nullptr ? c->m_completed : -1;
}

int64_t TimeSource_GetRepsRemaining(int32_t id)
{
    CConfigurableTimeSource* c = configurable_or_null(find_or_report(id));
    return c != nullptr ? c->m_remaining : -1;
}

double TimeSource_GetTimeRemaining(int32_t id)
{
    CConfigurableTimeSource* c = configurable_or_null(find_or_report(id));
    return c != nullptr ? c->TimeRemainingInUnits() : -1.0;
}

int32_t TimeSource_GetUnits(int32_t id)
{
    CConfigurableTimeSource* c = configurable_or_null(find_or_report(id));
    return c != nullptr ? c->m_units : -1;
}

int32_t TimeSource_GetState(int32_t id)
{
    CTimeSource* source = find_or_report(id);
    if (source == nullptr) return -1;
    if (source->m_kind != TimeSourceKind::Stateful && source->m_kind != TimeSourceKind::Configurable) return -1;
    return int32_t(static_cast<CStatefulTimeSource*>(source)->m_state);
}

void TimeSource_Start(int32_t id)
{
    if (CStatefulTimeSource* s = stateful_for_change(id)) s->Start();
}

void TimeSource_Pause(int32_t id)
{
    if (CStatefulTimeSource* s = stateful_for_change(id)) s->Pause();
}

void TimeSource_Resume(int32_t id)
{
    if (CStatefulTimeSource* s = stateful_for_change(id)) s->Resume();
}

void TimeSource_Stop(int32_t id)
{
    if (CConfigurableTimeSource* c = configurable_for(id, "Error: Cannot stop a built-in time source\n")) c->Stop();
}

void TimeSource_Reset(int32_t id)
{
    if (CConfigurableTimeSource* c = configurable_for(id, "Error: Cannot reset a built-in time source\n")) c->Reset();
}

void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue& callback, const RValue* args,
                            int64_t repetitions, int32_t expiry)
{
    if (CConfigurableTimeSource* c = configurable_for(id, "Error: Cannot reset a built-in time source\n"))
        c->Configure(period, units, callback, args, repetitions, expiry);
}

double Time_BpmToSeconds(double bpm) { return bpm > 0 ? 60.0 / bpm : std::numeric_limits<double>::infinity(); }
double Time_SecondsToBpm(double seconds)
{
    return seconds > 0 ? 60.0 / seconds : std::numeric_limits<double>::infinity();
}
