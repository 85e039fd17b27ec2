// RefArray: the reference-counted record behind a script array.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"

struct RefArray {
    QJObjectBase* m_proxy;  // the GCArrayThing that owns this record and frees it
    RValue* m_items;        // length x 16 bytes from the memory manager; null while empty
    uint64_t m_owner;       // copy-on-write owner stamp; 0 = not yet stamped
    int32_t m_count;        // values that refer to this record
    uint8_t m_flags;        // bit 0: immutable
    int32_t m_length;

    bool IsImmutable() const { return (m_flags & 1) != 0; }
};

constexpr uint8_t k_RefArrayImmutable = 1;

// The current copy-on-write owner (0 at start) and the copy-on-write switch (true at start).
extern uint64_t g_ArrayCurrentOwner;
extern bool g_ArrayCopyOnWrite;

// A new empty record with count 1 and owner 0.
RefArray* RefArray_Create();
// Grows the element block to at least length elements; new elements are number 0.
bool RefArray_EnsureLength(RefArray* array, int32_t length);
