// Script-facing array built-ins: argument checks with their exact messages around the typed
// array operations.
#include <cstdint>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"
#include "engine/script/array_ops.h"
#include "engine/script/builtin_fast_paths.h"
#include "engine/script/maths_group.h"

namespace {

using K = RValueKind;

// Compiled scripts pass array variables as a pointer to the value that holds them.
RValue* deref(RValue* v) { return v->Is(K::Ptr) && v->ptr != nullptr ? static_cast<RValue*>(v->ptr) : v; }

bool is_array(const RValue* v) { return v->Is(K::Array); }

void set_undefined(RValue* v)
{
    value_from_undefined(v);
    v->flags = 0;
}

// The pending index error of the access just made, cleared first so that an old failure a
// script caught is never reported again.
bool index_failed(int32_t* index, int32_t* length)
{
    const PendingIndexError& e = PendingIndexErrorRecord();
    if (!e.set) return false;
    *index = e.index;
    *length = e.length;
    PendingIndexError_Clear();
    return true;
}

ArrayWalk walk_from(const RefArray* array, int argc, RValue* args, int offset_arg)
{
    int32_t L = array ? array->m_length : 0;
    double offset = argc > offset_arg ? QJGR(args, offset_arg) : 0.0;
    double length = argc > offset_arg + 1 ? QJGR(args, offset_arg + 1) : double(L);
    return ArrayWalk_Make(L, offset, length);
}

// ---- access and length ----

void F_ArrayLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t n = argc > 0 && is_array(&args[0]) && args[0].arr ? args[0].arr->m_length : 0;
    value_from_real(&result, n);
}

void F_ArrayGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    args = pad.args();
    RValue* a = deref(&args[0]);
    if (!is_array(a)) {
        RaiseError("array_get :: argument 0 is not an array %d(%08x)", a->kind, a->kind);
        return;
    }
    int32_t index = QJGI32(args, 1);
    bool by_reference = argc > 2 && QJGB(args, 2);
    PendingIndexError_Clear();
    GetIndexedValue(&result, a, self, index, by_reference, false);
    int32_t bad, length;
    if (index_failed(&bad, &length)) {
        free_value(&result);
        set_undefined(&result);
        RaiseError("array_get :: Index [%d] out of range [%d]", bad, length);
    }
}

// array_set and array_set_pre differ in their messages, the argument that decides which of
// the first two is raised, and the result.
void array_set_common(RValue& result, CInstance* self, int argc, RValue* args, const char* name, bool pre)
{
    ArgPad pad(argc, args, 3);
    RValue* a = deref(&pad.args()[0]);
    if (argc != 3 || !is_array(a)) {
        bool says_count = argc != 3 && (pre ? is_array(a) : is_array(&pad.args()[0]));
        if (says_count) RaiseError("%s :: takes 3 arguments", name);
        else RaiseError("%s :: argument 0 is not an array", name);
        return;
    }
    PendingIndexError_Clear();
    RefArray_WriteGrow(a, &args[2], self, QJGI32(args, 1));
    int32_t bad, length;
    if (index_failed(&bad, &length)) {
        RaiseError("%s :: variable Index [%d] out of range [%d]", name, bad, length);
        return;
    }
    if (pre) value_copy_construct(&result, &args[2]);
}

void F_ArraySet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    array_set_common(result, self, argc, args, "array_set", false);
}

void F_ArraySetPre(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    array_set_common(result, self, argc, args, "array_set_pre", true);
}

void F_ArraySetPost(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    args = pad.args();
    RValue* a = deref(&args[0]);
    int32_t index = QJGI32(args, 1);
    PendingIndexError_Clear();
    if (!GetIndexedValue(&result, a, self, index, false, false) && !PendingIndexErrorRecord().set) return;
    int32_t bad, length;
    if (index_failed(&bad, &length)) {
        RaiseError("array_set_post :: variable Index [%d] out of range [%d]", bad, length);
        return;
    }
    RefArray_WriteGrow(a, &args[2], self, index);
}

void F_ArraySetOwner(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0) g_ArrayCurrentOwner = uint64_t(GetArgInt64(args, 0));
}

void first_or_last(RValue& result, int argc, RValue* args, bool last)
{
    ArgPad pad(argc, args, 1);
    RefArray* array = GetArgArray(pad.args(), 0, false);
    if (array == nullptr || array->m_length == 0) return;
    value_copy_construct(&result, &array->m_items[last ? array->m_length - 1 : 0]);
}

void F_ArrayFirst(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    first_or_last(result, argc, args, false);
}

void F_ArrayLast(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    first_or_last(result, argc, args, true);
}

void F_ArrayLength2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    value_from_real(&result, 0);
    if (argc < 2 || !is_array(&args[0]) || args[0].arr == nullptr) return;
    int32_t i = QJGI32(args, 1);
    RefArray* array = args[0].arr;
    if (i < 0 || i >= array->m_length) return;
    const RValue* element = &array->m_items[i];
    if (is_array(element) && element->arr) value_from_real(&result, element->arr->m_length);
}

void F_ArrayHeight2D(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t n = argc == 1 && is_array(&args[0]) && args[0].arr ? args[0].arr->m_length : 0;
    value_from_real(&result, n);
}

// Keeps the copy-on-write owner at the array's own stamp while an element is reached.
struct StampScope {
    uint64_t saved = g_ArrayCurrentOwner;
    explicit StampScope(const RefArray* a)
    {
        if (a) g_ArrayCurrentOwner = a->m_owner;
    }
    ~StampScope() { g_ArrayCurrentOwner = saved; }
};

void F_ArrayGet2D(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 3);
    args = pad.args();
    RValue* a = deref(&args[0]);
    if (argc != 3 && is_array(a)) {
        RaiseError("array_get_2D :: takes 3 arguments");
        return;
    }
    if (argc != 3 || !is_array(a)) {
        RaiseError("array_get_2D :: argument 0 is not an array");
        return;
    }
    int32_t i = QJGI32(args, 1);
    int32_t j = QJGI32(args, 2);
    RValue inner;
    set_undefined(&inner);
    {
        StampScope stamp(a->arr);
        GetIndexedValue(&inner, a, self, i, false, false);
    }
    PendingIndexError_Clear();
    if (inner.Is(K::Ptr) && inner.ptr) assign_value(&inner, static_cast<RValue*>(inner.ptr));
    if (!is_array(&inner)) {
        free_value(&inner);
        RaiseError("array_get_2D :: first referenced entry is not an array");
        return;
    }
    GetIndexedValue(&result, &inner, self, j, false, false);
    free_value(&inner);
    int32_t bad, length;
    if (index_failed(&bad, &length)) RaiseError("array_get_2d :: variable Index [%d] out of range [%d]", bad, length);
}

struct Set2DMessages {
    const char* count;
    const char* not_array;
    const char* not_inner;
    const char* index;
};

// mode 0 plain, 1 pre (result the value), 2 post (result the element before the write).
void array_set_2d_common(RValue& result, CInstance* self, int argc, RValue* args, const Set2DMessages& m, int mode)
{
    if (argc != 4) {
        RaiseErrorText(m.count);
        return;
    }
    RValue* a = deref(&args[0]);
    if (!is_array(a)) {
        RaiseErrorText(m.not_array);
        return;
    }
    int32_t i = QJGI32(args, 1);
    int32_t j = QJGI32(args, 2);
    RValue slot;
    set_undefined(&slot);
    {
        StampScope stamp(a->arr);
        GetIndexedValue(&slot, a, self, i, true, true);
    }
    PendingIndexError_Clear();
    if (!slot.Is(K::Ptr) || slot.ptr == nullptr) {
        free_value(&slot);
        RaiseErrorText(m.not_inner);
        return;
    }
    RValue* inner = static_cast<RValue*>(slot.ptr);
    int32_t bad, length;
    if (mode == 2) {
        GetIndexedValue(&result, inner, self, j, false, false);
        if (index_failed(&bad, &length)) {
            RaiseError(m.index, bad, length);
            return;
        }
    }
    RefArray_WriteGrow(inner, &args[3], self, j);
    if (index_failed(&bad, &length)) {
        RaiseError(m.index, bad, length);
        return;
    }
    if (mode == 1) value_copy_construct(&result, &args[3]);
}

void F_ArraySet2D(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    static const Set2DMessages m{"array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array",
                                 "array_set_2D :: first referenced entry is not an array",
                                 "array_set_2d :: variable Index [%d] out of range [%d]"};
    array_set_2d_common(result, self, argc, args, m, 0);
}

void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    static const Set2DMessages m{"array_set_2d_pre :: takes 4 arguments",
                                 "array_set_2d_pre :: argument 0 is not an array",
                                 "array_set_2D_pre :: first referenced entry is not an array",
                                 "array_set_2d_pre :: variable Index [%d] out of range [%d]"};
    array_set_2d_common(result, self, argc, args, m, 1);
}

void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    static const Set2DMessages m{"array_set_2d_post :: takes 4 arguments",
                                 "array_set_2d_post :: argument 0 is not an array",
                                 "array_set_2D_post :: first referenced entry is not an array",
                                 "array_set_2d_post :: variable Index [%d] out of range [%d]"};
    array_set_2d_common(result, self, argc, args, m, 2);
}

// ---- creation, size and copying ----

void F_ArrayCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RefArray* array = ArrayValue_New(&result);
    int32_t size = argc > 0 ? QJGI32(args, 0) : 0;
    if (size <= 0 || !RefArray_EnsureLength(array, size)) return;
    if (argc < 2) return;  // the new elements already read as the number 0
    // Structs and arrays are shared by every element, not duplicated.
    PushWriteBarrierOwner(array->m_proxy);
    for (int32_t i = size - 1; i >= 0; --i) assign_value(&array->m_items[i], &args[1]);
    PopWriteBarrierOwners(1);
}

void F_ArrayResize(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    RefArray* array = GetArgArray(pad.args(), 0, true);
    if (array) RefArray_Resize(array, QJGI32(pad.args(), 1));
}

void F_ArrayPush(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    if (GetArgArray(pad.args(), 0, true) == nullptr) return;
    ArrayOps_Push(&args[0], self, args + 1, argc - 1);
}

void F_ArrayPop(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    if (RefArray* array = GetArgArray(pad.args(), 0, true)) ArrayOps_Pop(array, &result);
}

void F_ArrayShift(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    if (RefArray* array = GetArgArray(pad.args(), 0, true)) ArrayOps_Shift(array, &result);
}

void F_ArrayInsert(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    if (GetArgArray(pad.args(), 0, true) == nullptr) return;
    if (argc < 3) {
        RaiseError("array_insert :: takes at least 3 arguments.");
        return;
    }
    ArrayOps_Insert(&args[0], self, QJGI32(args, 1), args + 2, argc - 2);
}

void F_ArrayDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    RefArray* array = GetArgArray(pad.args(), 0, true);
    if (array == nullptr) return;
    if (argc < 3) {
        RaiseError("array_delete :: takes 3 arguments.");
        return;
    }
    ArrayOps_Delete(array, QJGR(args, 1), QJGR(args, 2));
}

void F_ArrayCopy(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (argc != 5) {
        RaiseError("array_copy :: takes 5 arguments");
        return;
    }
    if (GetArgArray(args, 0, true) == nullptr || GetArgArray(args, 2, false) == nullptr) return;
    ArrayOps_Copy(&args[0], self, QJGR(args, 1), &args[2], QJGR(args, 3), QJGR(args, 4));
}

// Reads every argument as an array (in order); false after the first refusal.
bool arrays_of(int argc, RValue* args, RefArray** out)
{
    for (int i = 0; i < argc; ++i) {
        out[i] = GetArgArray(args, i, false);
        if (out[i] == nullptr) return false;
    }
    return true;
}

void F_ArrayConcat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) {
        RaiseError("array_concat :: needs at least 2 arguments to operate on");
        return;
    }
    std::vector<RefArray*> arrays(size_t(argc), nullptr);
    if (!arrays_of(argc, args, arrays.data())) {
        ArrayValue_New(&result);
        return;
    }
    ArrayOps_Concat(&result, arrays.data(), argc);
}

// ---- comparison, order and sets ----

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 2) {
        RaiseError("array_equals :: takes 2 arguments");
        return;
    }
    RefArray* a = GetArgArray(args, 0, false);
    if (a == nullptr) return;
    RefArray* b = GetArgArray(args, 1, false);
    if (b == nullptr) return;
    value_from_bool(&result, RefArray_Compare(a, b) == 0);
}

void F_ArrayContains(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    RefArray* array = GetArgArray(pad.args(), 0, false);
    if (array == nullptr) return;
    ArrayWalk walk = walk_from(array, argc, args, 2);
    value_from_bool(&result, ArrayOps_IndexOf(array, &pad.args()[1], walk) >= 0);
}

void F_ArrayGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    RefArray* array = GetArgArray(pad.args(), 0, false);
    if (array == nullptr) return;
    ArrayWalk walk = walk_from(array, argc, args, 2);
    value_from_real(&result, ArrayOps_IndexOf(array, &pad.args()[1], walk));
}

void F_ArrayContainsExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    RefArray* array = GetArgArray(pad.args(), 0, false);
    if (array == nullptr) return;
    RefArray* values = GetArgArray(pad.args(), 1, false);
    if (values == nullptr) return;
    bool all = argc > 2 && QJGB(args, 2);
    ArrayWalk walk = walk_from(array, argc, args, 3);
    value_from_bool(&result, ArrayOps_ContainsAny(array, values, all, walk));
}

void F_ArrayReverse(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    RefArray* array = GetArgArray(pad.args(), 0, false);
    if (array) ArrayOps_Reverse(&result, array, walk_from(array, argc, args, 1));
}

void F_ArrayReverseExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    RefArray* array = GetArgArray(pad.args(), 0, true);
    if (array) value_from_real(&result, ArrayOps_ReverseInPlace(array, walk_from(array, argc, args, 1)));
}

struct UserSort {
    RValue* function;
    CInstance* self;
    CInstance* other;
};

int compare_user(const RValue* a, const RValue* b, void* context)
{
    auto* sort = static_cast<UserSort*>(context);
    RValue x, y, r;
    value_copy_construct(&x, a);
    value_copy_construct(&y, b);
    value_from_undefined(&r);
    r.flags = 0;
    struct Release {
        RValue* v[3];
        ~Release()
        {
            for (RValue* p : v) free_value(p);
        }
    } release{{&x, &y, &r}};
    RValue* call_args[2] = {&x, &y};
    Builtins_CallFunction(&r, sort->self, sort->other, sort->function, 2, call_args);
    return RValue_ToInt32(&r);
}

void F_ArraySort(RValue&, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ArgPad pad(argc, args, 2);
    args = pad.args();
    RefArray* array = GetArgArray(args, 0, true);
    if (array == nullptr) return;
    if (args[1].kind == uint32_t(K::Bool)) {
        ArrayOps_Sort(array, QJGB(args, 1) ? ArrayOps_CompareAscending : ArrayOps_CompareDescending, nullptr);
        return;
    }
    RValue* function = GetArgMethod(args, 1, self, other);
    if (function == nullptr) return;
    UserSort sort{function, self, other};
    ArrayOps_Sort(array, compare_user, &sort);
}

void F_ArrayShuffle(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    RefArray* array = GetArgArray(pad.args(), 0, false);
    if (array) ArrayOps_Shuffle(&result, array, walk_from(array, argc, args, 1));
}

void F_ArrayShuffleExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    RefArray* array = GetArgArray(pad.args(), 0, true);
    if (array) ArrayOps_ShuffleInPlace(array, walk_from(array, argc, args, 1));
}

void F_ArrayUnion(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) {
        RaiseError("array_union :: needs at least 2 arguments to operate on");
        return;
    }
    std::vector<RefArray*> arrays(size_t(argc), nullptr);
    if (arrays_of(argc, args, arrays.data())) ArrayOps_Union(&result, arrays.data(), argc);
}

void F_ArrayIntersection(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) {
        RaiseError("array_intersection :: needs at least 2 arguments to operate on");
        return;
    }
    std::vector<RefArray*> arrays(size_t(argc), nullptr);
    for (int i = 1; i < argc; ++i)
        if ((arrays[size_t(i)] = GetArgArray(args, i, false)) == nullptr) return;
    if ((arrays[0] = GetArgArray(args, 0, false)) == nullptr) return;
    ArrayOps_Intersection(&result, arrays.data(), argc);
}

void F_ArrayUnique(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    RefArray* array = GetArgArray(pad.args(), 0, false);
    if (array) ArrayOps_Unique(&result, array, walk_from(array, argc, args, 1));
}

void F_ArrayUniqueExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgPad pad(argc, args, 1);
    RefArray* array = GetArgArray(pad.args(), 0, true);
    if (array) value_from_real(&result, ArrayOps_UniqueInPlace(array, walk_from(array, argc, args, 1)));
}

// ---- fast paths for compiled callers ----

bool array_length_fast(RValue& result, int argc, RValue** argv)
{
    if (argc < 1) return false;
    const RValue* v = argv[0];
    value_from_real(&result, is_array(v) && v->arr ? v->arr->m_length : 0);
    return true;
}

bool array_push_fast(RValue&, int argc, RValue** argv) { return argc == 2 && ArrayOps_PushPlain(argv[0], argv[1]); }

const BuiltinFunction k_array_builtins[] = {
    // registered 23-48
    {"array_length", F_ArrayLength, 1},
    {"array_length_1d", F_ArrayLength, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_get_2D", F_ArrayGet2D, 2},
    {"array_set_2D", F_ArraySet2D, 3},
    {"array_set_2D_pre", F_ArraySet2DPre, 3},
    {"array_set_2D_post", F_ArraySet2DPost, 3},
    {"array_equals", F_ArrayEquals, 2},
    {"array_create", F_ArrayCreate, -1},
    {"array_copy", F_ArrayCopy, 5},
    {"array_resize", F_ArrayResize, 2},
    {"array_push", F_ArrayPush, -1},
    {"array_pop", F_ArrayPop, 1},
    {"array_shift", F_ArrayShift, 1},
    {"array_insert", F_ArrayInsert, -1},
    {"array_delete", F_ArrayDelete, 3},
    {"array_sort", F_ArraySort, 2},
    {"array_shuffle", F_ArrayShuffle, -1},
    {"array_shuffle_ext", F_ArrayShuffleExt, -1},
    {"array_first", F_ArrayFirst, 1},
    {"array_last", F_ArrayLast, 1},
    // registered 51-53
    {"array_get_index", F_ArrayGetIndex, -1},
    {"array_contains", F_ArrayContains, -1},
    {"array_contains_ext", F_ArrayContainsExt, -1},
    // registered 63-70
    {"array_unique", F_ArrayUnique, -1},
    {"array_unique_ext", F_ArrayUniqueExt, -1},
    {"array_reverse", F_ArrayReverse, -1},
    {"array_reverse_ext", F_ArrayReverseExt, -1},
    {"array_concat", F_ArrayConcat, -1},
    {"array_union", F_ArrayUnion, -1},
    {"array_intersection", F_ArrayIntersection, -1},
    {"@@array_set_owner@@", F_ArraySetOwner, 1},
};

} // namespace

BuiltinFastPath Builtin_ArrayFastPath(BuiltinFn function)
{
    if (function == F_ArrayLength) return array_length_fast;
    if (function == F_ArrayPush) return array_push_fast;
    return nullptr;
}

BuiltinTable MathGroup_ArrayTable()
{
    return {k_array_builtins, int32_t(sizeof k_array_builtins / sizeof k_array_builtins[0])};
}
