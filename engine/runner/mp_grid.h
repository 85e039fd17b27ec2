// Motion-planning grids: a rectangle of the room cut into equal cells that are free (0) or
// blocked (-1), searched breadth-first for the shortest cell route between two points, which is
// written into a path asset. The grids live in the grid table the data structures keep.
#pragma once

#include <cstdint>

#include "engine/io/mp_grid_table.h"

class CInstance;
class CPathAsset;

class CMotionGrid final : public CGrid {
public:
    CMotionGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cell_width, int32_t cell_height);
    void DeleteThis(int flag) override;

    bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < m_hcells && y >= 0 && y < m_vcells; }
    // Cells are column-major: cell (x, y) is element y + x * V.
    int32_t& Cell(int32_t x, int32_t y) { return m_cells[int64_t(y) + int64_t(x) * m_vcells]; }
    int32_t Cell(int32_t x, int32_t y) const { return m_cells[int64_t(y) + int64_t(x) * m_vcells]; }

    void ClearAll();
    // Sets every cell of the rectangle (room coordinates, corners in either order) to value.
    void FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Blocks the cells that the live instances of target (an object with its descendants, or
    // an instance) cover: by their boxes, or by their exact shapes when precise.
    void AddInstances(int32_t target, bool precise);
    // The shortest route (unit cost a move) from the start to the goal point; writes the path
    // and answers true, or answers false leaving the path as it was. Cells read 0 or -1 after.
    bool FindPath(CPathAsset* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool diagonals);
    void Draw() const;

    int32_t m_left, m_top;
    int32_t m_cell_width, m_cell_height;
    int32_t m_hcells, m_vcells;
    int32_t* m_cells;
    int32_t m_cell_count;

private:
    ~CMotionGrid() = default;
    void walk_back(CPathAsset* path, int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool diagonals);
};

// A new grid in the lowest empty slot, all cells free; its id. Cell counts or sizes of 0 or less
// (and more cells than a grid can count) are refused: -1 and one line on the debug console.
int32_t Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cell_width, int32_t cell_height);
// The grid of an id, null for an id outside the table or an empty slot.
CMotionGrid* Grid_At(int32_t id);
void Grid_Destroy(int32_t id);
// The cell's value; -1 for an invalid id or cell.
int32_t Grid_GetCell(int32_t id, int32_t h, int32_t v);

// Supplies the grid rows of the game group and ds_grid_to_mp_grid of the data-structure group.
void MpGrid_SupplyBuiltins();
