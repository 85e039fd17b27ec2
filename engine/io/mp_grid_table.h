// The motion-planning grid table as a whole: the live count for debug_event and the sweep at
// shutdown. The grids themselves and their built-ins belong to the motion-planning code, which
// fills and empties the table one slot at a time.
#pragma once

#include <cstdint>

// A motion-planning grid as the table sees it: its deleting destructor frees the cell array
// and, with bit 0 of flag set, the grid itself.
class CGrid {
public:
    virtual void DeleteThis(int flag) = 0;

protected:
    ~CGrid() = default;
};

// No slot array while empty; count is the number of slots, which only the sweep resets.
struct MpGridTableRecord {
    CGrid** slots = nullptr;
    int32_t count = 0;
};
MpGridTableRecord& MpGridTable();

// Live grids; max_index receives the highest slot holding one (-1 when none) and count the
// table's count, both before any slot is read.
int32_t MpGrid_Count(int32_t* max_index, int32_t* count);
// Destroys every grid (flag 1), frees the slot array and empties the table. Nothing without a
// slot array.
void MpGrid_FreeAll();
