// The debugger's edit (command 17): one value of a list, map, stack, queue, priority queue or
// grid replaced by a number or a string, inside the structure's bounds, or refused.
#include "engine/core/rvalue.h"
#include "engine/debugger/debug_link.h"
#include "engine/debugger/debug_wire.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/io/ds_queues.h"

using namespace dbgwire;

namespace {

// Replaces the slot of the edit's kind and position; false when the structure or the position
// does not exist.
bool apply(uint32_t kind, int32_t index, uint32_t first, uint32_t second, const RValue& value)
{
    switch (kind) {
    case 0: {
        CDS_List* list = DsLists().At(index);
        if (list == nullptr || first >= uint32_t(list->Size())) return false;
        Ds_Store(list->m_proxy, list->Get(int32_t(first)), &value);
        return true;
    }
    case 1: {
        DsLock lock;
        CDS_Map* map = DsMaps().At(index);
        if (map == nullptr || first >= uint32_t(map->Size())) return false;
        DsMapNode* node = map->FindFirst();
        for (uint32_t i = 0; i < first && node != nullptr; ++i) node = map->Next(node);
        if (node == nullptr) return false;
        Ds_Store(map->m_proxy, &node->value, &value);
        return true;
    }
    case 2: {
        CDS_Stack* stack = DsStacks().At(index);
        if (stack == nullptr || first >= uint32_t(stack->m_count)) return false;
        Ds_Store(stack->m_proxy, &stack->m_values[stack->m_count - 1 - int32_t(first)], &value);
        return true;
    }
    case 3: {
        CDS_Queue* queue = DsQueues().At(index);
        if (queue == nullptr || first >= uint32_t(queue->Size())) return false;
        Ds_Store(queue->m_proxy, &queue->m_values[queue->m_head + int32_t(first)], &value);
        return true;
    }
    case 4: {
        CDS_Priority* queue = DsPriorities().At(index);
        if (queue == nullptr || first >= uint32_t(queue->m_count)) return false;
        Ds_Store(queue->m_proxy, &queue->m_values[first], &value);
        return true;
    }
    case 5: {
        CDS_Grid* grid = DsGrids().At(index);
        if (grid == nullptr || first >= uint32_t(grid->m_width) || second >= uint32_t(grid->m_height)) return false;
        // A value the collector must see through the grid needs the grid's proxy first.
        DsProxy_EnsureFor(grid->m_proxy, DsKind::Grid, grid, value);
        Ds_Store(grid->m_proxy, grid->Cell(int32_t(first), int32_t(second)), &value);
        return true;
    }
    default: return false;
    }
}

} // namespace

void Debug_ApplyEdit(Reader& r, Writer& w)
{
    const uint32_t kind = r.u32();
    const int32_t index = r.s32();
    const uint32_t first = r.u32();
    const uint32_t second = r.u32();
    const uint32_t type = r.u32();
    RValue value;
    if (type == 1) {
        const std::string text = r.text(k_DebugMaxText);
        RValue_InitString(&value, text.c_str());
    } else {
        value_from_real(&value, r.f64());
    }
    value.flags = 0;
    if (r.ok()) w.u32(apply(kind, index, first, second, value) ? 1 : 0);
    free_value(&value);
}
