// Typed operations behind the array built-ins: the offset-and-length walk, growth and
// shrinking, copying, comparison, order, shuffling, the set operations and the walks that
// call a script function per element. Nothing here reads an argument array.
#pragma once

#include <cstdint>

#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"

class CInstance;

// The positions a range built-in visits: start, start + step, ... (count of them). Every
// visited position lies inside the array the walk was made for.
struct ArrayWalk {
    int32_t start = 0;
    int32_t step = 1;
    int32_t count = 0;

    int32_t At(int32_t m) const { return start + m * step; }
    // The same elements as one block [first, first + count), cut to the array's end.
    int32_t BlockFirst() const { return step > 0 ? start : start - count + 1; }
};

// The offset-and-length rule over an array (or text) of `length` elements: a negative
// offset counts from the end, a negative count walks backward from the offset. NaN reads
// as 0. Pass `length` itself as the count for "the whole".
ArrayWalk ArrayWalk_Make(int32_t length, double offset, double count);

// ---- values ----
// out becomes a new empty array stamped with the current owner (out's old payload is not
// released).
RefArray* ArrayValue_New(RValue* out);
// Sets the length: negative counts as 0; dropped elements are released, new ones are the
// number 0, and an array of length 0 keeps no element block. Always true.
bool RefArray_Resize(RefArray* array, int32_t length);
// Appends a counted copy of value to an array this code owns (grows by one).
void RefArray_AppendCopy(RefArray* array, const RValue* value);
// Length difference first, then elements pairwise (arrays recursively, other values with
// the comparison epsilon); 0 when equal.
int RefArray_Compare(RefArray* a, RefArray* b);

// The direct-call element read of compiled scripts: array_get without the argument checks.
// A value that is not an array (after following a pointer) gives undefined and no error;
// an index outside raises "array_get :: Index [%d] out of range [%d]".
void Array_Get(RValue* out, RValue* value, int32_t index, bool by_reference);

// ---- growth and shrinking (array_value holds the array; writes follow the element rules) ----
void ArrayOps_Push(RValue* array_value, CInstance* self, const RValue* values, int32_t n);
// The push of one value done inline when it is plain: the target is an array that is not
// immutable, the value is not a counted kind and the block has room past the end. A push
// writes into the array it is given whoever stamped it (it never copies), so no copy-on-write
// test applies. Answers false and changes nothing otherwise.
inline bool ArrayOps_PushPlain(RValue* target, const RValue* value)
{
    if (!target->Is(RValueKind::Array) || RValue_IsCounted(*value)) return false;
    RefArray* array = target->arr;
    if (array == nullptr || array->IsImmutable() || array->m_length >= array->m_capacity) return false;
    RValue_StoreWords(array->m_items + array->m_length, value);
    ++array->m_length;
    return true;
}
// out receives the removed element, or stays as it is (the caller's undefined) when empty.
void ArrayOps_Pop(RefArray* array, RValue* out);
void ArrayOps_Shift(RefArray* array, RValue* out);
void ArrayOps_Insert(RValue* array_value, CInstance* self, int32_t index, const RValue* values, int32_t n);
void ArrayOps_Delete(RefArray* array, double offset, double number);
// Copies the source walk into the destination from dest_index on (growing it), last first.
void ArrayOps_Copy(RValue* dest_value, CInstance* self, double dest_index, RValue* source_value,
                   double source_index, double length);
// out becomes a new array of every element of the arrays in order.
void ArrayOps_Concat(RValue* out, RefArray* const* arrays, int32_t n);

// ---- search ----
// The first walked index whose element equals value (comparison mode 0 with the epsilon), -1.
int32_t ArrayOps_IndexOf(RefArray* array, const RValue* value, const ArrayWalk& walk);
// Whether the walk holds any (or, with all, as many matches as there are) of the values.
bool ArrayOps_ContainsAny(RefArray* array, RefArray* values, bool all, const ArrayWalk& walk);

// ---- order ----
void ArrayOps_Reverse(RValue* out, RefArray* array, const ArrayWalk& walk);
int32_t ArrayOps_ReverseInPlace(RefArray* array, const ArrayWalk& walk);
// A comparison of two elements: negative when a goes first.
using ArrayCompare = int (*)(const RValue* a, const RValue* b, void* context);
// Sorts the whole array. The comparison may run script code that changes the array; the
// sort works on its own copies and writes back only what still fits.
void ArrayOps_Sort(RefArray* array, ArrayCompare compare, void* context);
int ArrayOps_CompareAscending(const RValue* a, const RValue* b, void* context);
int ArrayOps_CompareDescending(const RValue* a, const RValue* b, void* context);
// 8 x count exchanges of two positions drawn with Random_Below.
void ArrayOps_ShuffleInPlace(RefArray* array, const ArrayWalk& walk);
void ArrayOps_Shuffle(RValue* out, RefArray* array, const ArrayWalk& walk);

// ---- sets (values are the same when their value hashes are) ----
void ArrayOps_Union(RValue* out, RefArray* const* arrays, int32_t n);
void ArrayOps_Intersection(RValue* out, RefArray* const* arrays, int32_t n);
void ArrayOps_Unique(RValue* out, RefArray* array, const ArrayWalk& walk);
int32_t ArrayOps_UniqueInPlace(RefArray* array, const ArrayWalk& walk);

// ---- calling script functions ----
// The one place the built-ins call a method value or function number with their own self
// and other; result receives the function's result.
void Builtins_CallFunction(RValue* result, CInstance* self, CInstance* other, const RValue* function,
                           int32_t argc, RValue** args);

// A walk that calls function(element copy, index) per visited position. Each step re-reads
// the element block; positions the function removed are skipped, never read. visit gets the
// index and the function's result and answers false to stop.
using ArrayVisit = bool (*)(int32_t index, int32_t m, RValue* function_result, void* context);
void ArrayOps_WalkCalling(RefArray* array, const ArrayWalk& walk, CInstance* self, CInstance* other,
                          const RValue* function, ArrayVisit visit, void* context);
