// Lists: growable arrays of script values addressed from 0, and the entry points that the
// collision queries, the JSON reader and extension libraries call.
#pragma once

#include <cstdint>

#include "engine/io/ds_core.h"

class CDS_List {
public:
    CDS_List() = default;
    ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    int32_t Size() const { return m_count; }
    // The element's address, null outside 0 .. count - 1.
    RValue* Get(int32_t position) { return position >= 0 && position < m_count ? &m_elements[position] : nullptr; }

    // Appends a copy: capacity grows by max(16, capacity / 8) when full. False after the size
    // limit's error (what names the caller).
    bool Add(const RValue* value, const char* what = "ds_list_add") {
        // The common case inline: room left, and a value that neither counts references nor
        // needs the collector. Slots past the count hold the number 0, so nothing is released.
        if (m_count < m_capacity && !RValue_IsCounted(*value) && !Ds_ValueNeedsProxy(*value)) {
            m_elements[m_count++] = *value;
            return true;
        }
        return AddSlow(value, what);
    }
    // Inserts at 0 .. count (capacity = count + 16 when full).
    bool Insert(int32_t position, const RValue* value);
    // Removes the element at 0 .. count - 1; its nested structure stays.
    void Delete(int32_t position);
    // Stores at position >= 0, raising count to cover it (capacity = count + 16 when reached);
    // old (when given, uninitialised) receives the element as stored before.
    bool Set(int32_t position, const RValue* value, RValue* old, const char* what);
    // Replaces an element inside 0 .. count - 1.
    void Replace(int32_t position, const RValue* value);
    // Destroys nested structures of marked elements, releases every element (capacity and the
    // array stay), count 0, lets the proxy go. Takes the lock.
    void Clear();
    // Becomes a copy of source (capacity, marks included; nothing nested is destroyed).
    bool CopyFrom(const CDS_List& source);
    // First position equal to value, -1 when none.
    int32_t Find(const RValue* value) const;
    void Sort(bool ascending);
    void Shuffle();
    // Takes count values as they stand (moved in; capacity = count). The list must be empty.
    void Adopt(RValue* values, int32_t count);
    // Queues every element for the collector's scan.
    void MarkValues(QJObjectBase* owner) const;

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_elements = nullptr;
    uint32_t m_stamp = 0;
    DS_GCProxy* m_proxy = nullptr;

private:
    bool AddSlow(const RValue* value, const char* what);
    bool Reserve(int64_t capacity, const char* what);
};

// Slot of a new list (under the lock, as ds_list_create makes it).
int32_t DsList_CreateIndex();
// The list in a slot; "Data structure with index does not exist." and null when there is none.
CDS_List* DsList_Get(int32_t index);
// Destroys the list in a live slot (cleared first, nested structures with it) and nulls the slot.
void DsList_Destroy(int32_t index);
// Extension entry points.
void DsList_AddInt64(int32_t list, int64_t value);
void DsList_AddMap(int32_t list, int32_t map);
void DsList_ClearIndex(int32_t list);
