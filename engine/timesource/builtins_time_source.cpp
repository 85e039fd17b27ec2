// The time-source built-ins: thin adapters that read the script's arguments, call the manager
// operations and turn their answers into script values. An id argument is a time_source
// reference or a plain number; ids handed back (parent, children) are plain numbers.
#include "engine/timesource/builtins_time_source.h"

#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/padded_args.h"
#include "engine/timesource/time_source_manager.h"

namespace {

int32_t id_arg(RValue* args, int i) { return GetArgRefIndexChecked(args, i, k_RefTimeSource, nullptr, false, false); }

void answer_number(RValue& result, double value)
{
    free_value(&result);
    value_from_real(&result, value);
}

// A getter's answer: the number, or undefined for exactly -1.
void answer_or_undefined(RValue& result, double value)
{
    free_value(&result);
    if (value == -1.0) value_from_undefined(&result);
    else value_from_real(&result, value);
}

void answer_ref(RValue& result, int32_t id)
{
    free_value(&result);
    value_from_ref(&result, k_RefTimeSource, id);
}

// The configuration arguments after the id, period and units (create and reconfigure).
struct Configuration {
    int32_t id;
    double period;
    int32_t units;
    const RValue* callback;
    const RValue* arguments;  // null: none
    int64_t repetitions = 1;
    int32_t expiry = 1;
};

// Reads id, period and units, then by the count the rest; false after the count error.
bool read_configuration(const char* name, int argc, RValue* args, Configuration* c)
{
    if (argc < 3) {
        RaiseError("%s: 4-7 arguments are required", name);
        return false;
    }
    c->id = id_arg(args, 0);
    c->period = QJGR(args, 1);
    c->units = QJGI32(args, 2);
    if (argc < 4 || argc > 7) {
        RaiseError("%s: 4-7 arguments are required", name);
        return false;
    }
    c->callback = &args[3];
    c->arguments = argc >= 5 ? &args[4] : nullptr;
    if (argc >= 6) c->repetitions = GetArgInt64(args, 5);
    if (argc >= 7) c->expiry = QJGI32(args, 6);
    return true;
}

void F_TimeSourceCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    answer_number(result, -1);
    Configuration c;
    if (!read_configuration("time_source_create", argc, args, &c)) return;
    const int32_t id = TimeSource_Create(c.id, c.period, c.units, *c.callback, c.arguments, c.repetitions, c.expiry);
    answer_ref(result, id);
}

void F_TimeSourceDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    const int32_t id = id_arg(a.get(), 0);
    if (argc >= 2 && QJGB(args, 1)) TimeSource_DestroyTree(id);
    else TimeSource_Destroy(id);
}

template <void (*Op)(int32_t)>
void F_IdOp(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    Op(id_arg(a.get(), 0));
}

void F_TimeSourceReconfigure(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Configuration c;
    if (!read_configuration("time_source_reconfigure", argc, args, &c)) return;
    TimeSource_Reconfigure(c.id, c.period, c.units, *c.callback, c.arguments, c.repetitions, c.expiry);
}

template <class T, T (*Get)(int32_t)>
void F_Getter(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    answer_number(result, -1);
    PaddedArgs a(argc, args, 1);
    answer_or_undefined(result, double(Get(id_arg(a.get(), 0))));
}

void F_TimeSourceGetChildren(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    std::vector<int32_t> ids;
    if (!TimeSource_GetChildren(id_arg(a.get(), 0), &ids)) return;
    RefArray* array = RefArray_Create();
    if (!ids.empty()) RefArray_EnsureLength(array, int32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) value_from_real(&array->m_items[i], ids[i]);
    free_value(&result);
    result.arr = array;
    result.kind = uint32_t(RValueKind::Array);
}

void F_TimeSourceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    // Read leniently: a wrong-typed value is -1, which no source has.
    const int32_t id = GetArgRefIndexChecked(a.get(), 0, k_RefTimeSource, nullptr, false, true);
    free_value(&result);
    value_from_bool(&result, TimeSource_Exists(id) ? 1 : 0);
}

template <double (*Convert)(double)>
void F_Convert(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    PaddedArgs a(argc, args, 1);
    answer_number(result, Convert(QJGR(a.get(), 0)));
}

void F_CallLater(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    answer_number(result, -1);
    // Missing arguments read as undefined: a missing callback is refused by the configuration.
    PaddedArgs a(argc, args, 3);
    const double period = QJGR(a.get(), 0);
    const int32_t units = QJGI32(a.get(), 1);
    const bool loop = argc >= 4 && QJGB(args, 3);
    const int32_t id = TimeSource_CallLater(period, units, a.get()[2], loop);
    if (id >= 0) answer_ref(result, id);
}

const BuiltinFunction k_rows[] = {
    {"time_source_create", F_TimeSourceCreate, -1},
    {"time_source_destroy", F_TimeSourceDestroy, -1},
    {"time_source_start", F_IdOp<TimeSource_Start>, 1},
    {"time_source_stop", F_IdOp<TimeSource_Stop>, 1},
    {"time_source_pause", F_IdOp<TimeSource_Pause>, 1},
    {"time_source_resume", F_IdOp<TimeSource_Resume>, 1},
    {"time_source_reset", F_IdOp<TimeSource_Reset>, 1},
    {"time_source_reconfigure", F_TimeSourceReconfigure, -1},
    {"time_source_get_period", F_Getter<double, TimeSource_GetPeriod>, 1},
    {"time_source_get_reps_completed", F_Getter<int64_t, TimeSource_GetRepsCompleted>, 1},
    {"time_source_get_reps_remaining", F_Getter<int64_t, TimeSource_GetRepsRemaining>, 1},
    {"time_source_get_units", F_Getter<int32_t, TimeSource_GetUnits>, 1},
    {"time_source_get_time_remaining", F_Getter<double, TimeSource_GetTimeRemaining>, 1},
    {"time_source_get_state", F_Getter<int32_t, TimeSource_GetState>, 1},
    {"time_source_get_parent", F_Getter<int32_t, TimeSource_GetParent>, 1},
    {"time_source_get_children", F_TimeSourceGetChildren, 1},
    {"time_source_exists", F_TimeSourceExists, 1},
    {"time_seconds_to_bpm", F_Convert<Time_SecondsToBpm>, 1},
    {"time_bpm_to_seconds", F_Convert<Time_BpmToSeconds>, 1},
    {"call_later", F_CallLater, -1},
    {"call_cancel", F_IdOp<TimeSource_CallCancel>, 1},
};

}  // namespace

int32_t TimeSource_SupplyBuiltins() { return Builtin_SupplyAll(k_rows); }
