// The motion-planning grid table's count and sweep.
#include "engine/io/mp_grid_table.h"

#include "engine/core/memory_manager.h"

MpGridTableRecord& MpGridTable() {
    static MpGridTableRecord table;
    return table;
}

int32_t MpGrid_Count(int32_t* max_index, int32_t* count) {
    const MpGridTableRecord& table = MpGridTable();
    *max_index = -1;
    *count = table.count;
    int32_t live = 0;
    if (table.slots == nullptr) return 0;
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.slots[i] != nullptr) {
            *max_index = i;
            ++live;
        }
    }
    return live;
}

void MpGrid_FreeAll() {
    MpGridTableRecord& table = MpGridTable();
    if (table.slots == nullptr) return;
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.slots[i] != nullptr) {
            table.slots[i]->DeleteThis(1);
            table.slots[i] = nullptr;
        }
    }
    MemoryManager_Free(table.slots);
    table.slots = nullptr;
    table.count = 0;
}
