// The object table: slots for live objects, handed out so that a new object never lands where
// the collection under way could still free or move it; and the per-kind recycle lists.
#include "engine/core/object_table.h"

#include <cstring>

#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/core/main_thread.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"

namespace {
GCObjectTable g_table{};
RecycleList g_recycle[k_ObjectKindCount]{};

void grow(GCObjectTable& t, int32_t capacity) {
    t.objects = static_cast<QJObjectBase**>(
        KNL_REALLOC(t.objects, static_cast<uint64_t>(capacity) * sizeof(QJObjectBase*)));
    std::memset(t.objects + t.capacity, 0, static_cast<size_t>(capacity - t.capacity) * sizeof(QJObjectBase*));
    t.free_stack =
        static_cast<int32_t*>(KNL_REALLOC(t.free_stack, static_cast<uint64_t>(capacity) * sizeof(int32_t)));
    for (int32_t i = capacity - 1; i >= t.capacity; --i) t.free_stack[t.free_count++] = i;
    t.capacity = capacity;
}

void ensure_table() {
    if (g_table.objects == nullptr) grow(g_table, 128);
}
}  // namespace

GCObjectTable& ObjectTable() {
    ensure_table();
    return g_table;
}

int32_t GCObjectTable_Add(QJObjectBase* obj) {
#if KILNARY_GC_STRESS
    GC_StressPoint();
#endif
    Thread_AssertMain(
        "You are allocating a struct/array on a thread - this can also be caused by putting an object/array into a "
        "data structure (i.e. a ds_map) on a thread");
    GCObjectTable& t = ObjectTable();
    int32_t start = 0, end = 0;
    GC_ReservedSlots(&start, &end);
    int32_t reserved = end - start > 0 ? end - start : 0;
    if (t.live >= t.capacity - reserved) grow(t, (t.capacity + reserved) * 3 / 2);

    auto usable = [&](int32_t i) { return (i < start || i >= end) && t.objects[i] == nullptr; };
    int32_t slot = -1;
    while (t.free_count > 0) {
        int32_t i = t.free_stack[--t.free_count];
        if (usable(i)) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        int32_t limit = t.capacity < start ? t.capacity : start;
        for (int32_t i = t.cursor; i < limit && slot < 0; ++i) {
            if (t.objects[i] == nullptr) slot = i;
        }
    }
    if (slot < 0) {
        int32_t from = t.cursor > end ? t.cursor : end;
        for (int32_t i = from; i < t.capacity && slot < 0; ++i) {
            if (usable(i)) slot = i;
        }
        for (int32_t i = 0; i < start && i < t.capacity && slot < 0; ++i) {
            if (usable(i)) slot = i;
        }
    }
    if (slot < 0) {
        for (int32_t i = end; i < t.cursor && i < t.capacity && slot < 0; ++i) {
            if (usable(i)) slot = i;
        }
    }
    if (slot < 0) {
        // Every free slot lies where the collection keeps new objects out: make room past it.
        int32_t old = t.capacity;
        grow(t, t.capacity * 3 / 2 + 1);
        slot = old;
        t.free_count = 0;
        for (int32_t i = t.capacity - 1; i > old; --i) t.free_stack[t.free_count++] = i;
    }
    t.objects[slot] = obj;
    ++t.live;
    t.cursor = slot;
    obj->m_table_slot = slot;
    return slot;
}

void GCObjectTable_Remove(QJObjectBase* obj) {
    int32_t slot = obj->m_table_slot;
    if (slot < 0) return;
    GCObjectTable& t = ObjectTable();
    if (slot < t.capacity && t.objects[slot] == obj) {
        t.objects[slot] = nullptr;
        t.free_stack[t.free_count++] = slot;
        if (slot < t.cursor) t.cursor = slot;
        --t.live;
    }
    obj->m_table_slot = -1;
}

RecycleList& RecycleListOf(int32_t kind) { return g_recycle[kind]; }

bool ObjectKind_IsRecycled(int32_t kind) { return kind == 0 || kind == 2 || kind == 4; }

void ObjectFreeLists_Purge() {
    for (auto& list : g_recycle) {
        QJObjectBase* obj = list.head;
        list.head = nullptr;
        while (obj != nullptr) {
            QJObjectBase* next = obj->m_recycle_next;
            obj->m_recycle_next = obj->m_recycle_prev = nullptr;
            obj->DeleteThis(1);
            obj = next;
        }
    }
}
