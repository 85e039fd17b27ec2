// Event and alarm built-ins: thin adapters over event dispatch and the instance's alarms.
#include "engine/script/builtins_event.h"

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "engine/core/instance.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/dispatch.h"
#include "engine/script/dispatch_objects.h"

namespace {

constexpr int32_t k_UserEventBase = 10;

} // namespace

void Event_Running(int32_t* type, int32_t* subtype, int32_t* object_index)
{
    const ErrorContext& context = Error_Context();
    *type = context.kind;
    *subtype = context.subtype;
    *object_index = context.object;
}

void Event_Inherited(CInstance* self, CInstance* other)
{
    int32_t type, subtype, object_index;
    Event_Running(&type, &subtype, &object_index);
    CObjectDef* object = Object_FindByIndex(object_index);
    if (object == nullptr) {
        RaiseError("Attempt to dispatch event on non-instance object");
        return;
    }
    int32_t parent = object->m_parent ? object->m_parent->m_index : -1;
    PerformEvent(self, other, parent, type, subtype);
}

void Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t subtype)
{
    TryPerformEvent(self, other, type, subtype);
}

void Event_User(CInstance* self, CInstance* other, int32_t n)
{
    TryPerformEvent(self, other, k_EventOther, n + k_UserEventBase);
}

void Event_PerformObject(CInstance* self, CInstance* other, int32_t object_index, int32_t type, int32_t subtype)
{
    PerformEvent(self, other, object_index, type, subtype);
}

int32_t Alarm_Get(CInstance* self, int32_t n)
{
    CInstance* inst = Instance_OrNull(self);
    if (inst == nullptr || n < 0 || n >= k_InstanceAlarmCount) return -1;
    return inst->GetAlarm(n);
}

void Alarm_Set(CInstance* self, int32_t n, int32_t value)
{
    CInstance* inst = Instance_OrNull(self);
    if (inst == nullptr || n < 0 || n >= k_InstanceAlarmCount) return;
    inst->SetAlarm(n, value);
}

namespace {

void event_inherited(RValue&, CInstance* self, CInstance* other, int, RValue*) { Event_Inherited(self, other); }

void event_perform(RValue&, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    Event_Perform(self, other, QJGI32(pad.args(), 0), QJGI32(pad.args(), 1));
}

void event_perform_async(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    int32_t subtype = QJGI32(pad.args(), 0);
    int32_t map = QJGI32(pad.args(), 1);
    if (Misc_Hooks().async_queue_event) Misc_Hooks().async_queue_event(subtype, map);
}

void event_user(RValue&, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    Event_User(self, other, QJGI32(pad.args(), 0));
}

void event_perform_object(RValue&, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    Event_PerformObject(self, other, QJGI32(pad.args(), 0), QJGI32(pad.args(), 1), QJGI32(pad.args(), 2));
}

void alarm_set(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    Alarm_Set(self, QJGI32(pad.args(), 0), QJGI32(pad.args(), 1));
}

void alarm_get(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    value_assign_real(&result, Alarm_Get(self, QJGI32(pad.args(), 0)));
}

const BuiltinFunction k_rows[] = {
    {"event_inherited", event_inherited, 0},
    {"event_perform", event_perform, 2},
    {"event_perform_async", event_perform_async, 2},
    {"event_user", event_user, 1},
    {"event_perform_object", event_perform_object, 3},
    {"alarm_set", alarm_set, 2},
    {"alarm_get", alarm_get, 1},
};

} // namespace

BuiltinTable Event_BuiltinTable() { return {k_rows, int32_t(sizeof k_rows / sizeof k_rows[0])}; }
