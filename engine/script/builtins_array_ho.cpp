// Script-facing higher-order array built-ins: walks that call a script function for each
// element (or index) and act on its results.
#include <cstdint>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"
#include "engine/script/array_ops.h"
#include "engine/script/maths_group.h"

namespace {

struct Walked {
    RefArray* array = nullptr;
    RValue* function = nullptr;
    ArrayWalk walk;
};

// Reads (array, function, offset, length); false when the array or function is refused.
bool read_walk(Walked* w, int argc, RValue* args, CInstance* self, CInstance* other, bool for_write,
               int offset_arg = 2)
{
    ArgPad pad(argc, args, 2);
    w->array = GetArgArray(pad.args(), 0, for_write);
    if (w->array == nullptr) return false;
    w->function = GetArgMethod(pad.args(), 1, self, other);
    if (w->function == nullptr) return false;
    int32_t L = w->array->m_length;
    double offset = argc > offset_arg ? QJGR(args, offset_arg) : 0.0;
    double length = argc > offset_arg + 1 ? QJGR(args, offset_arg + 1) : double(L);
    w->walk = ArrayWalk_Make(L, offset, length);
    return true;
}

void write_into(RefArray* array, int32_t i, const RValue* value)
{
    PushWriteBarrierOwner(array->m_proxy);
    assign_value(&array->m_items[i], value);
    PopWriteBarrierOwners(1);
}

bool visit_nothing(int32_t, int32_t, RValue*, void*) { return true; }

void F_ArrayForeach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Walked w;
    if (!read_walk(&w, argc, args, self, other, false)) return;
    ArrayOps_WalkCalling(w.array, w.walk, self, other, w.function, visit_nothing, nullptr);
}

struct MapState {
    RefArray* out;
};

bool visit_map(int32_t, int32_t m, RValue* r, void* context)
{
    write_into(static_cast<MapState*>(context)->out, m, r);
    return true;
}

void F_ArrayMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RefArray* out = ArrayValue_New(&result);
    if (argc < 2) {
        RaiseError("array_map : requires at least 2 arguments");
        return;
    }
    Walked w;
    if (!read_walk(&w, argc, args, self, other, false) || w.walk.count == 0) return;
    RefArray_EnsureLength(out, w.walk.count);
    MapState state{out};
    ArrayOps_WalkCalling(w.array, w.walk, self, other, w.function, visit_map, &state);
}

struct MapExtState {
    RValue array_value;
    CInstance* self;
};

bool visit_map_ext(int32_t i, int32_t, RValue* r, void* context)
{
    auto* s = static_cast<MapExtState*>(context);
    RefArray_WriteGrow(&s->array_value, r, s->self, i);
    return true;
}

void F_ArrayMapExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Walked w;
    if (!read_walk(&w, argc, args, self, other, true)) return;
    value_from_real(&result, 0);
    if (w.walk.count == 0) return;
    MapExtState state{};
    state.array_value.arr = w.array;
    state.array_value.flags = 0;
    state.array_value.kind = uint32_t(RValueKind::Array);
    state.self = self;
    ArrayOps_WalkCalling(w.array, w.walk, self, other, w.function, visit_map_ext, &state);
    value_from_real(&result, w.walk.count);
}

// Filters and copy-while keep element copies at the next free index of a destination.
struct KeepState {
    RefArray* source;
    RefArray* out;        // a new array, or the source itself (filter_ext)
    const ArrayWalk* walk;
    int32_t kept = 0;
    bool stop_at_false = false;
    bool in_place = false;
};

bool visit_keep(int32_t i, int32_t, RValue* r, void* context)
{
    auto* s = static_cast<KeepState*>(context);
    bool keep = RValue_ToBool(r);
    if (!keep) return !s->stop_at_false;
    // The function may have shortened the array while it ran.
    if (i >= s->source->m_length) return true;
    int32_t at = s->in_place ? s->walk->At(s->kept) : s->kept;
    if (at >= 0 && at < s->out->m_length) {
        if (s->in_place) {
            RValue copy;
            value_copy_construct(&copy, &s->source->m_items[i]);
            write_into(s->out, at, &copy);
            free_value(&copy);
        } else {
            write_into(s->out, at, &s->source->m_items[i]);
        }
    }
    ++s->kept;
    return true;
}

void keep_into_new(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args, bool stop_at_false)
{
    RefArray* out = ArrayValue_New(&result);
    Walked w;
    if (!read_walk(&w, argc, args, self, other, false) || w.walk.count == 0) return;
    RefArray_EnsureLength(out, w.walk.count);
    KeepState state{w.array, out, &w.walk};
    state.stop_at_false = stop_at_false;
    ArrayOps_WalkCalling(w.array, w.walk, self, other, w.function, visit_keep, &state);
    RefArray_Resize(out, state.kept);
}

void F_ArrayFilter(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    keep_into_new(result, self, other, argc, args, false);
}

void F_ArrayCopyWhile(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    keep_into_new(result, self, other, argc, args, true);
}

void F_ArrayFilterExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Walked w;
    if (!read_walk(&w, argc, args, self, other, true)) return;
    value_from_real(&result, 0);
    KeepState state{w.array, w.array, &w.walk};
    state.in_place = true;
    ArrayOps_WalkCalling(w.array, w.walk, self, other, w.function, visit_keep, &state);
    value_from_real(&result, state.kept);
}

// any (stop at true), all (stop at false), find_index (stop at true, answer the index).
struct DecideState {
    bool stop_on;
    int32_t found = -1;
};

bool visit_decide(int32_t i, int32_t, RValue* r, void* context)
{
    auto* s = static_cast<DecideState*>(context);
    if (RValue_ToBool(r) != s->stop_on) return true;
    s->found = i;
    return false;
}

void F_ArrayAny(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Walked w;
    if (!read_walk(&w, argc, args, self, other, false)) return;
    DecideState state{true};
    ArrayOps_WalkCalling(w.array, w.walk, self, other, w.function, visit_decide, &state);
    value_from_bool(&result, state.found >= 0);
}

void F_ArrayAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Walked w;
    if (!read_walk(&w, argc, args, self, other, false)) return;
    DecideState state{false};
    ArrayOps_WalkCalling(w.array, w.walk, self, other, w.function, visit_decide, &state);
    value_from_bool(&result, state.found < 0);
}

void F_ArrayFindIndex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Walked w;
    if (!read_walk(&w, argc, args, self, other, false)) return;
    DecideState state{true};
    ArrayOps_WalkCalling(w.array, w.walk, self, other, w.function, visit_decide, &state);
    value_from_real(&result, state.found);
}

void F_ArrayReduce(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Walked w;
    if (!read_walk(&w, argc, args, self, other, false, 3)) return;
    RValue accumulator;
    int32_t m = 0;
    if (argc >= 3) {
        value_copy_construct(&accumulator, &args[2]);
    } else {
        if (w.walk.count == 0) {
            RaiseError("array_reduce :: called with both empty array and no initial value");
            return;
        }
        value_copy_construct(&accumulator, &w.array->m_items[w.walk.start]);
        m = 1;
    }
    RValue call_result;
    value_from_undefined(&call_result);
    call_result.flags = 0;
    struct Release {
        RValue* v[2];
        ~Release()
        {
            for (RValue* p : v) free_value(p);
        }
    } release{{&accumulator, &call_result}};
    for (; m < w.walk.count; ++m) {
        int32_t i = w.walk.At(m);
        if (i >= w.array->m_length) continue;  // removed by the function: never read
        RValue element, index;
        value_copy_construct(&element, &w.array->m_items[i]);
        value_from_real(&index, i);
        index.flags = 0;
        RValue* call_args[3] = {&accumulator, &element, &index};
        struct ReleaseElement {
            RValue* v;
            ~ReleaseElement() { free_value(v); }
        } release_element{&element};
        Builtins_CallFunction(&call_result, self, other, w.function, 3, call_args);
        assign_value(&accumulator, &call_result);
    }
    value_copy_construct(&result, &accumulator);
}

void F_ArrayCreateExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RefArray* out = ArrayValue_New(&result);
    if (argc < 1) return;
    ArgPad pad(argc, args, 2);
    RValue* function = GetArgMethod(pad.args(), 1, self, other);
    if (function == nullptr) return;
    int32_t size = QJGI32(args, 0);
    if (size <= 0 || !RefArray_EnsureLength(out, size)) return;
    value_init_unset(&out->m_items[size - 1]);
    RValue call_result;
    value_from_undefined(&call_result);
    call_result.flags = 0;
    for (int32_t i = 0; i < size; ++i) {
        RValue index;
        value_from_real(&index, i);
        index.flags = 0;
        RValue* call_args[1] = {&index};
        Builtins_CallFunction(&call_result, self, other, function, 1, call_args);
        write_into(out, i, &call_result);
    }
    free_value(&call_result);
}

const BuiltinFunction k_array_ho_builtins[] = {
    // registered 49-50
    {"array_create_ext", F_ArrayCreateExt, 2},
    {"array_find_index", F_ArrayFindIndex, -1},
    // registered 54-62
    {"array_any", F_ArrayAny, -1},
    {"array_all", F_ArrayAll, -1},
    {"array_foreach", F_ArrayForeach, -1},
    {"array_reduce", F_ArrayReduce, -1},
    {"array_filter", F_ArrayFilter, -1},
    {"array_filter_ext", F_ArrayFilterExt, -1},
    {"array_map", F_ArrayMap, -1},
    {"array_map_ext", F_ArrayMapExt, -1},
    {"array_copy_while", F_ArrayCopyWhile, -1},
};

} // namespace

BuiltinTable MathGroup_ArrayHigherOrderTable()
{
    return {k_array_ho_builtins, int32_t(sizeof k_array_ho_builtins / sizeof k_array_ho_builtins[0])};
}
