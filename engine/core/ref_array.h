// RefArray: the reference-counted record behind a script array, its copy-on-write rule and
// the element reads and writes of compiled scripts, variable access and the built-ins.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"

struct RefArray {
    QJObjectBase* m_proxy;  // the GCArrayThing that owns this record and frees it
    RValue* m_items;        // capacity x 16 bytes from the memory manager; null while empty
    uint64_t m_owner;       // copy-on-write owner stamp; 0 = not yet stamped
    int32_t m_count;        // values that refer to this record
    uint8_t m_flags;        // bit 0: immutable
    int32_t m_length;
    int32_t m_capacity;     // elements the block has room for; the ones past the length are not values

    bool IsImmutable() const { return (m_flags & 1) != 0; }
    static RValue* Item(RefArray* array, int32_t i) { return array->m_items + i; }
    static int32_t Length(const RefArray* array) { return array->m_length; }
};

constexpr uint8_t k_RefArrayImmutable = 1;

// The current copy-on-write owner (0 at start) and the copy-on-write switch (true at start).
extern uint64_t g_ArrayCurrentOwner;
extern bool g_ArrayCopyOnWrite;

// A new GCArrayThing with its zeroed record; count 1 (while copy-on-write is on), owner 0.
RefArray* RefArray_Create();
// Makes the array length elements long when it is shorter; new elements are number 0. The
// block grows geometrically (at least doubling), so writes one past the end cost amortised
// constant time; the first block of an empty array has exactly the length asked for.
bool RefArray_EnsureLength(RefArray* array, int32_t length);
// Shortens the array to length elements (at most its length), releasing the values cut off;
// the block shrinks only when a quarter of it or less stays in use. Length 0 frees it.
void RefArray_Shrink(RefArray* array, int32_t length);
// A new record holding counted copies of source[start .. start + n) (n = INT32_MAX: to the
// end), stamped with owner; the source loses one count. Null source gives null.
RefArray* RefArray_CopyRange(RefArray* source, uint64_t owner, int32_t start, int32_t n);
// Deletes an array that native code owns outright (its proxy and record) at once.
void RefArray_Destroy(RefArray* array);

// Element access. Negative indices give null / record the pending index error.
RValue* RValue_ArrayElementForWrite(RValue* value, int32_t index);
// As above, then pushes the array's proxy as write-barrier owner; the caller pops one.
RValue* value_array_get_for_write(RValue* value, int32_t index);
RValue* value_array_get(RValue* value, int32_t index);
RValue* RValue_ArrayElementOrNull(RValue* value, int32_t index);
bool GetIndexedValue(RValue* out, RValue* value, CInstance* self, int32_t index, bool for_write, bool grow);
void SetIndexedValue(RValue* target, RValue* value, CInstance* self, int32_t index);

// The element an inline store writes, with the same result SetIndexedValue gives: the target
// is an array this write need not copy (its stamp is the current owner or it is the only
// reference), not immutable; the index lies inside it (the element there holding no counted
// kind, so there is no reference to drop and no accessor to call) or one past its end within
// the block's room, which the array's length then takes in. False, with nothing changed,
// otherwise. A test that sets element, so that the caller need not test the element's address
// as well (which the compiler cannot know is not null).
[[gnu::always_inline]] inline bool RefArray_ElementForInlineStore(RValue* target, int32_t index, RValue*& element) {
    if (!target->Is(RValueKind::Array)) return false;
    RefArray* array = target->arr;
    if (array == nullptr || array->IsImmutable()) return false;
    // An array already stamped by the current owner is written in place whatever the switch
    // says (the common case, tested first); otherwise the switch decides.
    if (array->m_owner != g_ArrayCurrentOwner && g_ArrayCopyOnWrite) {
        if (array->m_count != 1) return false;
        if (array->m_owner == 0) array->m_owner = g_ArrayCurrentOwner;
    }
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(array->m_length)) {
        element = array->m_items + index;
        return !RValue_IsCounted(*element);
    }
    if (index == array->m_length && index < array->m_capacity) {
        element = array->m_items + index;  // room past the end holds no value
        ++array->m_length;
        return true;
    }
    return false;
}
// The common indexed store of a value of no counted kind done inline (see above): nothing to
// count and nothing for the write barrier. Answers false and changes nothing when the write
// needs SetIndexedValue, which then does the whole work.
[[gnu::always_inline]] inline bool RefArray_StorePlain(RValue* target, int32_t index, const RValue* value) {
    if (RValue_IsCounted(*value)) return false;
    RValue* element;
    if (!RefArray_ElementForInlineStore(target, index, element)) return false;
    // Stored as plain fields: a value held in registers (a loop's counter) is written straight
    // from them, where copying word by word through fresh registers costs three more moves.
    element->v64 = value->v64;
    element->flags = value->flags;
    element->kind = value->kind;
    return true;
}
// The same for a string value (a list of keys or names being filled): the element takes a
// reference to the text, which is all SetIndexedValue would do, since texts are counted by
// their references alone and are nothing to the collector.
bool RefArray_StoreText(RValue* target, int32_t index, const RValue* text);
void RefArray_WriteGrow(RValue* array_value, RValue* value, CInstance* self, int32_t index);

// The one pending index error {set, index, second index, length, -1}; the variable-access
// reporter reads it and must clear it once reported.
struct PendingIndexError {
    bool set;
    int32_t index;
    int32_t index2;
    int32_t length;
    int32_t extra;
};
PendingIndexError& PendingIndexErrorRecord();
void PendingIndexError_Clear();

// The object whose variable variable access is reading or writing (null: the global object),
// and the owner a for-write GetIndexedValue remembered for the write that follows.
extern QJObjectBase* g_IndexedAccessOwner;
extern QJObjectBase* g_IndexedWriteOwner;
