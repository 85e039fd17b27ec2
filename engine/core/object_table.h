// The object table: one slot per live script object; the slot index is the object's bit in
// the collector's mark bitmap. Also the per-kind recycle lists of freed plain objects.
#pragma once

#include <cstdint>

class QJObjectBase;

struct GCObjectTable {
    QJObjectBase** objects;
    int32_t capacity;
    int32_t live;
    int32_t cursor;
    int32_t* free_stack;
    int32_t free_count;
};
GCObjectTable& ObjectTable();

// Gives the object a slot the collection under way allows (GC_ReservedSlots).
int32_t GCObjectTable_Add(QJObjectBase* obj);
// Gives the object's slot back (table slot becomes -1).
void GCObjectTable_Remove(QJObjectBase* obj);

// Per-kind recycle lists (kinds 0, 2 and 4 are recycled).
struct RecycleList {
    QJObjectBase* head;
};
RecycleList& RecycleListOf(int32_t kind);
bool ObjectKind_IsRecycled(int32_t kind);
