// The typed array operations behind the array built-ins: the range walk, growth, copying,
// comparison, sorting, shuffling and the hash-keyed set operations.
#include "engine/script/array_ops.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/errors.h"
#include "engine/core/memory_manager.h"
#include "engine/core/random.h"
#include "engine/core/write_barrier.h"
#include "engine/script/calls.h"

namespace {

// Holds the copy-on-write owner stamp at the array's own for a scope, so that writes into
// the array do not copy it.
class OwnerStampScope {
public:
    explicit OwnerStampScope(const RefArray* array) : m_saved(g_ArrayCurrentOwner)
    {
        if (array != nullptr) g_ArrayCurrentOwner = array->m_owner;
    }
    ~OwnerStampScope() { g_ArrayCurrentOwner = m_saved; }

private:
    uint64_t m_saved;
};

// Counted copies of values that release themselves.
class ValueList {
public:
    ~ValueList()
    {
        for (RValue& v : m_values) free_value(&v);
    }
    void Add(const RValue* value)
    {
        RValue copy;
        value_copy_construct(&copy, value);
        m_values.push_back(copy);
    }
    int32_t Size() const { return int32_t(m_values.size()); }
    RValue* At(int32_t i) { return &m_values[size_t(i)]; }

private:
    std::vector<RValue> m_values;
};

// Writes counted copies of values into a fresh array (grown once).
void fill_new_array(RefArray* array, ValueList& values)
{
    if (values.Size() == 0) return;
    RefArray_EnsureLength(array, values.Size());
    PushWriteBarrierOwner(array->m_proxy);
    for (int32_t i = values.Size() - 1; i >= 0; --i) value_copy_construct(&array->m_items[i], values.At(i));
    PopWriteBarrierOwners(1);
}

double clean(double d) { return std::isnan(d) ? 0.0 : d; }

void exchange_raw(RValue* a, RValue* b)
{
    RValue t = *a;
    *a = *b;
    *b = t;
}

} // namespace

ArrayWalk ArrayWalk_Make(int32_t length, double offset, double count)
{
    ArrayWalk walk;
    const double L = length > 0 ? double(length) : 0.0;
    offset = clean(offset);
    count = clean(count);
    double start = offset >= 0 ? std::min(offset, L) : std::max(offset + L, 0.0);
    start = std::trunc(start);
    double available;
    if (count >= 0) {
        walk.step = 1;
        available = L - start;
    } else {
        walk.step = -1;
        count = -count;
        available = start + 1;
    }
    double n = std::trunc(std::min(count, available));
    walk.start = int32_t(start);
    walk.count = n > 0 ? int32_t(n) : 0;
    // A backward walk from just past the end begins at the last element instead.
    if (walk.step < 0 && walk.start == int32_t(L) && walk.count > 0) {
        if (walk.start > 0) walk.start -= 1;
        walk.count -= 1;
    }
    return walk;
}

RefArray* ArrayValue_New(RValue* out)
{
    RefArray* array = RefArray_Create();
    if (g_ArrayCopyOnWrite) array->m_owner = g_ArrayCurrentOwner;
    out->arr = array;
    out->flags = 0;
    out->kind = uint32_t(RValueKind::Array);
    return array;
}

bool RefArray_Resize(RefArray* array, int32_t length)
{
    if (length < 0) length = 0;
    if (length == array->m_length) return true;
    if (length > array->m_length) {
        RefArray_EnsureLength(array, length);
        return true;
    }
    RefArray_Shrink(array, length);
    return true;
}

void RefArray_AppendCopy(RefArray* array, const RValue* value)
{
    int32_t at = array->m_length;
    if (!RefArray_EnsureLength(array, at + 1)) return;
    PushWriteBarrierOwner(array->m_proxy);
    value_copy_construct(&array->m_items[at], value);
    PopWriteBarrierOwners(1);
}

int RefArray_Compare(RefArray* a, RefArray* b)
{
    if (a == b) return 0;
    int32_t la = a ? a->m_length : 0;
    int32_t lb = b ? b->m_length : 0;
    if (la != lb) return la < lb ? -1 : 1;
    for (int32_t i = 0; i < la; ++i) {
        const RValue* x = &a->m_items[i];
        const RValue* y = &b->m_items[i];
        int r = x->Is(RValueKind::Array) && y->Is(RValueKind::Array) ? RefArray_Compare(x->arr, y->arr)
                                                                      : RValue_Compare(x, y, MathEpsilon, 0);
        if (r != 0) return r;
    }
    return 0;
}

void Array_Get(RValue* out, RValue* value, int32_t index, bool by_reference)
{
    if (value->Is(RValueKind::Ptr) && value->ptr != nullptr) value = static_cast<RValue*>(value->ptr);
    free_value(out);
    value_from_undefined(out);
    out->flags = 0;
    if (!value->Is(RValueKind::Array)) return;
    PendingIndexError_Clear();
    GetIndexedValue(out, value, nullptr, index, by_reference, false);
    const PendingIndexError& e = PendingIndexErrorRecord();
    if (!e.set) return;
    int32_t bad = e.index, length = e.length;
    free_value(out);
    value_from_undefined(out);
    RaiseError("array_get :: Index [%d] out of range [%d]", bad, length);
}

void ArrayOps_Push(RValue* array_value, CInstance* self, const RValue* values, int32_t n)
{
    if (n <= 0) return;
    // One plain value into the room past the end: stored inline.
    if (n == 1 && ArrayOps_PushPlain(array_value, &values[0])) return;
    OwnerStampScope stamp(array_value->arr);
    int32_t length = array_value->arr ? array_value->arr->m_length : 0;
    // The last value first, so that the array grows once.
    for (int32_t k = n - 1; k >= 0; --k)
        SetIndexedValue(array_value, const_cast<RValue*>(&values[k]), self, length + k);
}

void ArrayOps_Pop(RefArray* array, RValue* out)
{
    if (array == nullptr || array->m_length == 0) return;
    int32_t last = array->m_length - 1;
    assign_value(out, &array->m_items[last]);
    RefArray_Resize(array, last);
}

void ArrayOps_Shift(RefArray* array, RValue* out)
{
    if (array == nullptr || array->m_length == 0) return;
    int32_t length = array->m_length;
    assign_value(out, &array->m_items[0]);
    free_value(&array->m_items[0]);
    std::memmove(array->m_items, array->m_items + 1, size_t(length - 1) * sizeof(RValue));
    value_init_unset(&array->m_items[length - 1]);
    RefArray_Resize(array, length - 1);
}

void ArrayOps_Insert(RValue* array_value, CInstance* self, int32_t index, const RValue* values, int32_t n)
{
    RefArray* array = array_value->arr;
    if (array == nullptr || n <= 0) return;
    int32_t L = array->m_length;
    if (index < -L) index = -L;
    if (index < 0) index += L;
    if (!RefArray_EnsureLength(array, L + n)) return;
    if (index < L) {
        std::memmove(array->m_items + index + n, array->m_items + index, size_t(L - index) * sizeof(RValue));
        std::memset(array->m_items + index, 0, size_t(n) * sizeof(RValue));
    }
    OwnerStampScope stamp(array);
    for (int32_t k = n - 1; k >= 0; --k) SetIndexedValue(array_value, const_cast<RValue*>(&values[k]), self, index + k);
}

void ArrayOps_Delete(RefArray* array, double offset, double number)
{
    if (array == nullptr) return;
    ArrayWalk walk = ArrayWalk_Make(array->m_length, offset, number);
    if (walk.count <= 0) return;
    int32_t first = walk.BlockFirst();
    int32_t end = first + walk.count;
    int32_t L = array->m_length;
    for (int32_t i = first; i < end; ++i) free_value(&array->m_items[i]);
    std::memmove(array->m_items + first, array->m_items + end, size_t(L - end) * sizeof(RValue));
    std::memset(array->m_items + L - walk.count, 0, size_t(walk.count) * sizeof(RValue));
    RefArray_Resize(array, L - walk.count);
}

void ArrayOps_Copy(RValue* dest_value, CInstance* self, double dest_index, RValue* source_value,
                   double source_index, double length)
{
    RefArray* source = source_value->arr;
    if (dest_value->arr == nullptr || source == nullptr) return;
    ArrayWalk walk = ArrayWalk_Make(source->m_length, source_index, length);
    double D = dest_value->arr->m_length;
    dest_index = clean(dest_index);
    if (dest_index < -D) dest_index = -D;
    if (dest_index < 0) dest_index += D;
    if (dest_index > 2147483647.0 - walk.count) return;
    int32_t start = int32_t(dest_index);
    // Copies of the source elements first: the destination may be the source itself, and
    // growing it moves its block.
    ValueList copies;
    for (int32_t m = 0; m < walk.count; ++m) copies.Add(&source->m_items[walk.At(m)]);
    for (int32_t m = walk.count - 1; m >= 0; --m) RefArray_WriteGrow(dest_value, copies.At(m), self, start + m);
}

void ArrayOps_Concat(RValue* out, RefArray* const* arrays, int32_t n)
{
    RefArray* result = ArrayValue_New(out);
    int64_t total = 0;
    for (int32_t a = 0; a < n; ++a) total += arrays[a] ? arrays[a]->m_length : 0;
    if (total <= 0 || total > INT32_MAX || !RefArray_EnsureLength(result, int32_t(total))) return;
    PushWriteBarrierOwner(result->m_proxy);
    int32_t at = int32_t(total);
    for (int32_t a = n - 1; a >= 0; --a) {
        RefArray* src = arrays[a];
        for (int32_t i = src ? src->m_length - 1 : -1; i >= 0; --i) value_copy_construct(&result->m_items[--at], &src->m_items[i]);
    }
    PopWriteBarrierOwners(1);
}

int32_t ArrayOps_IndexOf(RefArray* array, const RValue* value, const ArrayWalk& walk)
{
    for (int32_t m = 0; m < walk.count; ++m) {
        int32_t i = walk.At(m);
        if (RValue_Compare(&array->m_items[i], value, MathEpsilon, 0) == 0) return i;
    }
    return -1;
}

bool ArrayOps_ContainsAny(RefArray* array, RefArray* values, bool all, const ArrayWalk& walk)
{
    int32_t nv = values ? values->m_length : 0;
    if (nv == 0) return true;
    int32_t matched = 0;
    for (int32_t m = 0; m < walk.count; ++m) {
        const RValue* element = &array->m_items[walk.At(m)];
        for (int32_t v = 0; v < nv; ++v) {
            if (RValue_Compare(element, &values->m_items[v], MathEpsilon, 0) != 0) continue;
            if (!all) return true;
            ++matched;
            break;
        }
    }
    return all && matched == nv;
}

void ArrayOps_Reverse(RValue* out, RefArray* array, const ArrayWalk& walk)
{
    RefArray* result = ArrayValue_New(out);
    if (walk.count <= 0 || !RefArray_EnsureLength(result, walk.count)) return;
    PushWriteBarrierOwner(result->m_proxy);
    for (int32_t m = 0; m < walk.count; ++m)
        value_copy_construct(&result->m_items[walk.count - 1 - m], &array->m_items[walk.At(m)]);
    PopWriteBarrierOwners(1);
}

int32_t ArrayOps_ReverseInPlace(RefArray* array, const ArrayWalk& walk)
{
    for (int32_t m = 0; m < walk.count / 2; ++m)
        exchange_raw(&array->m_items[walk.At(m)], &array->m_items[walk.At(walk.count - 1 - m)]);
    return walk.count;
}

int ArrayOps_CompareAscending(const RValue* a, const RValue* b, void*)
{
    return RValue_Compare(a, b, MathEpsilon, 0);
}

int ArrayOps_CompareDescending(const RValue* a, const RValue* b, void*)
{
    return -RValue_Compare(a, b, MathEpsilon, 0);
}

namespace {

// A merge sort over copies: it never reads outside its buffers whatever the comparison
// answers, and a script error thrown by the comparison leaves the array as it was.
void merge_sort(std::vector<RValue>& items, std::vector<RValue>& scratch, size_t lo, size_t hi,
                ArrayCompare compare, void* context)
{
    if (hi - lo < 2) return;
    size_t mid = lo + (hi - lo) / 2;
    merge_sort(items, scratch, lo, mid, compare, context);
    merge_sort(items, scratch, mid, hi, compare, context);
    size_t a = lo, b = mid, out = lo;
    while (a < mid && b < hi) {
        if (compare(&items[b], &items[a], context) < 0) scratch[out++] = items[b++];
        else scratch[out++] = items[a++];
    }
    while (a < mid) scratch[out++] = items[a++];
    while (b < hi) scratch[out++] = items[b++];
    for (size_t i = lo; i < hi; ++i) items[i] = scratch[i];
}

} // namespace

void ArrayOps_Sort(RefArray* array, ArrayCompare compare, void* context)
{
    if (array == nullptr || array->m_length < 2) return;
    ValueList copies;
    for (int32_t i = 0; i < array->m_length; ++i) copies.Add(&array->m_items[i]);
    // Sort raw images of the counted copies; the list still owns one reference of each.
    std::vector<RValue> items(size_t(copies.Size()));
    for (int32_t i = 0; i < copies.Size(); ++i) items[size_t(i)] = *copies.At(i);
    std::vector<RValue> scratch(items.size());
    merge_sort(items, scratch, 0, items.size(), compare, context);
    // The comparison may have run script code that resized the array: write what fits.
    int32_t n = std::min(array->m_length, int32_t(items.size()));
    PushWriteBarrierOwner(array->m_proxy);
    for (int32_t i = 0; i < n; ++i) assign_value(&array->m_items[i], &items[size_t(i)]);
    PopWriteBarrierOwners(1);
}

void ArrayOps_ShuffleInPlace(RefArray* array, const ArrayWalk& walk)
{
    if (walk.count <= 0) return;
    RValue* block = array->m_items + walk.BlockFirst();
    for (int64_t k = 0; k < int64_t(walk.count) * 8; ++k) {
        uint32_t a = Random_Below(walk.count);
        uint32_t b = Random_Below(walk.count);
        exchange_raw(&block[a], &block[b]);
    }
}

void ArrayOps_Shuffle(RValue* out, RefArray* array, const ArrayWalk& walk)
{
    if (walk.count <= 0) {
        ArrayValue_New(out);
        return;
    }
    // RefArray_CopyRange gives the source one count less; the copy is not a new reference.
    if (g_ArrayCopyOnWrite) ++array->m_count;
    RefArray* copy = RefArray_CopyRange(array, g_ArrayCurrentOwner, walk.BlockFirst(), walk.count);
    out->arr = copy;
    out->flags = 0;
    out->kind = uint32_t(RValueKind::Array);
    ArrayWalk whole = ArrayWalk_Make(copy->m_length, 0, copy->m_length);
    ArrayOps_ShuffleInPlace(copy, whole);
}

void ArrayOps_Union(RValue* out, RefArray* const* arrays, int32_t n)
{
    std::unordered_set<uint64_t> seen;
    ValueList values;
    for (int32_t a = 0; a < n; ++a) {
        RefArray* src = arrays[a];
        for (int32_t i = 0; src && i < src->m_length; ++i)
            if (seen.insert(RValue_Hash(&src->m_items[i])).second) values.Add(&src->m_items[i]);
    }
    fill_new_array(ArrayValue_New(out), values);
}

void ArrayOps_Intersection(RValue* out, RefArray* const* arrays, int32_t n)
{
    std::unordered_map<uint64_t, int64_t> counter;
    for (int32_t a = 1; a < n; ++a) {
        RefArray* src = arrays[a];
        for (int32_t i = 0; src && i < src->m_length; ++i) {
            int64_t& c = counter[RValue_Hash(&src->m_items[i])];
            if (a == 1 || c + 1 == a) c = a;
        }
    }
    ValueList values;
    RefArray* first = arrays[0];
    for (int32_t i = 0; first && i < first->m_length; ++i) {
        auto it = counter.find(RValue_Hash(&first->m_items[i]));
        if (it == counter.end() || it->second + 1 != n) continue;
        values.Add(&first->m_items[i]);
        it->second = -1;
    }
    fill_new_array(ArrayValue_New(out), values);
}

void ArrayOps_Unique(RValue* out, RefArray* array, const ArrayWalk& walk)
{
    std::unordered_set<uint64_t> seen;
    ValueList values;
    for (int32_t m = 0; m < walk.count; ++m) {
        const RValue* v = &array->m_items[walk.At(m)];
        if (seen.insert(RValue_Hash(v)).second) values.Add(v);
    }
    fill_new_array(ArrayValue_New(out), values);
}

int32_t ArrayOps_UniqueInPlace(RefArray* array, const ArrayWalk& walk)
{
    std::unordered_set<uint64_t> seen;
    ValueList values;
    for (int32_t m = 0; m < walk.count; ++m) {
        const RValue* v = &array->m_items[walk.At(m)];
        if (seen.insert(RValue_Hash(v)).second) values.Add(v);
    }
    PushWriteBarrierOwner(array->m_proxy);
    for (int32_t k = 0; k < values.Size(); ++k) assign_value(&array->m_items[walk.At(k)], values.At(k));
    PopWriteBarrierOwners(1);
    return values.Size();
}

void Builtins_CallFunction(RValue* result, CInstance* self, CInstance* other, const RValue* function,
                           int32_t argc, RValue** args)
{
    CallMethodValue(self, other, *result, argc, *function, args);
}

void ArrayOps_WalkCalling(RefArray* array, const ArrayWalk& walk, CInstance* self, CInstance* other,
                          const RValue* function, ArrayVisit visit, void* context)
{
    RValue result;
    value_init_unset(&result);
    result.flags = 0;
    struct Release {
        RValue* v;
        ~Release() { free_value(v); }
    } release{&result};
    for (int32_t m = 0; m < walk.count; ++m) {
        int32_t i = walk.At(m);
        // The function may have shortened the array: such positions are skipped, not read.
        if (i < 0 || i >= array->m_length) continue;
        RValue element;
        value_copy_construct(&element, &array->m_items[i]);
        RValue index;
        value_from_real(&index, i);
        index.flags = 0;
        RValue* args[2] = {&element, &index};
        struct ReleaseElement {
            RValue* v;
            ~ReleaseElement() { free_value(v); }
        } release_element{&element};
        Builtins_CallFunction(&result, self, other, function, 2, args);
        if (!visit(i, m, &result, context)) return;
    }
}
