// Pages of the six data-structure kinds for the debugger (command 13): at most 50 elements of a
// list, map, stack, queue or priority queue from a start the debugger picks, or one column of
// a grid (all of a grid of at most 400 cells).
#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"
#include "engine/debugger/debug_wire.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/io/ds_queues.h"

using namespace dbgwire;

namespace {

constexpr uint32_t k_Absent = 0xFFFFFFFFu;

void write_list(Writer& w, int32_t index, int32_t start)
{
    CDS_List* list = DsLists().At(index);
    if (list == nullptr) return w.u32(k_Absent);
    const uint32_t count = write_range(w, list->Size(), &start);
    for (uint32_t i = 0; i < count; ++i) write_value(w, *list->Get(start + int32_t(i)));
}

// The map is walked in its iteration order under the data-structure lock, since other threads
// (async events, HTTP replies) add to maps.
void write_map(Writer& w, int32_t index, int32_t start)
{
    DsLock lock;
    CDS_Map* map = DsMaps().At(index);
    if (map == nullptr) return w.u32(k_Absent);
    const uint32_t count = write_range(w, map->Size(), &start);
    if (count == 0) return;
    const DsMapNode* node = map->FindFirst();
    for (int32_t i = 0; i < start && node != nullptr; ++i) node = map->Next(node);
    for (uint32_t i = 0; i < count; ++i) {
        if (node == nullptr) {
            DebugConsole().Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", map->Size(), start, int(count));
            continue;
        }
        write_value(w, node->key);
        write_value(w, node->value);
        node = map->Next(node);
    }
}

// From the top down: the element start places below the top first.
void write_stack(Writer& w, int32_t index, int32_t start)
{
    CDS_Stack* stack = DsStacks().At(index);
    if (stack == nullptr) return w.u32(k_Absent);
    const uint32_t count = write_range(w, stack->m_count, &start);
    for (uint32_t i = 0; i < count; ++i) write_value(w, stack->m_values[stack->m_count - 1 - start - int32_t(i)]);
}

// Front first.
void write_queue(Writer& w, int32_t index, int32_t start)
{
    CDS_Queue* queue = DsQueues().At(index);
    if (queue == nullptr) return w.u32(k_Absent);
    const uint32_t count = write_range(w, queue->Size(), &start);
    for (uint32_t i = 0; i < count; ++i) write_value(w, queue->m_values[queue->m_head + start + int32_t(i)]);
}

// Each element's value, then its priority as a number.
void write_priority(Writer& w, int32_t index, int32_t start)
{
    CDS_Priority* queue = DsPriorities().At(index);
    if (queue == nullptr) return w.u32(k_Absent);
    const uint32_t count = write_range(w, queue->m_count, &start);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t at = start + int32_t(i);
        write_value(w, queue->m_values[at]);
        const RValue& p = queue->m_priorities[at];
        const bool number = p.Is(RValueKind::Number) || p.Is(RValueKind::Int32) || p.Is(RValueKind::Int64) || p.Is(RValueKind::Bool);
        w.f64(number ? value_as_real(&p) : 0.0);
    }
}

// Width, height, the number of columns that follow, then each column top to bottom.
void write_grid(Writer& w, int32_t index, int32_t start)
{
    CDS_Grid* grid = DsGrids().At(index);
    if (grid == nullptr) return w.u32(k_Absent);
    const int32_t width = grid->m_width, height = grid->m_height;
    uint32_t columns;
    if (start < 0) {
        start = 0;
        columns = int64_t(width) * height <= 400 ? uint32_t(width) : 0;
    } else {
        columns = start < width ? 1 : 0;
    }
    w.u32(uint32_t(width));
    w.u32(uint32_t(height));
    w.u32(columns);
    for (uint32_t c = 0; c < columns; ++c)
        for (int32_t y = 0; y < height; ++y) write_value(w, *grid->Cell(start + int32_t(c), y));
}

} // namespace

void Debug_WriteDataStructure(Writer& w, uint32_t kind, int32_t index, int32_t start)
{
    switch (kind) {
    case 0: write_list(w, index, start); break;
    case 1: write_map(w, index, start); break;
    case 2: write_stack(w, index, start); break;
    case 3: write_queue(w, index, start); break;
    case 4: write_priority(w, index, start); break;
    case 5: write_grid(w, index, start); break;
    default: break;  // another kind adds nothing
    }
}
