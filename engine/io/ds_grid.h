// Grids: fixed-size two-dimensional arrays of script values, their cell operations, regions and
// disks, and the direct-call forms compiled scripts use.
#pragma once

#include <cstdint>

#include "engine/io/ds_core.h"

// What a write, region or disk operation does to a cell.
enum class DsGridOp { Set, Add, Multiply };

// A clipped rectangle of cells, both ends inclusive; empty when x1 > x2 or y1 > y2.
struct DsGridRect {
    int32_t x1, y1, x2, y2;
};

class CDS_Grid {
public:
    // Sized width x height (see SetSize); callers check the size limit first.
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Releases every cell; no cells when either side is 0 or less (the sizes are kept), else
    // width x height cells of the number 0.
    void SetSize(int32_t width, int32_t height);
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < m_width && y >= 0 && y < m_height; }
    RValue* Cell(int32_t x, int32_t y) { return &m_cells[int64_t(x) + int64_t(y) * m_width]; }
    const RValue* Cell(int32_t x, int32_t y) const { return &m_cells[int64_t(x) + int64_t(y) * m_width]; }
    int64_t CellCount() const;

    void Apply(DsGridOp op, int32_t x, int32_t y, const RValue* value);
    // The region's cells clipped to the grid (corners in either order).
    DsGridRect Region(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    // The disk's bounding box clipped to the grid; InDisk tells the cells within it.
    DsGridRect DiskBox(double cx, double cy, double r) const;
    static bool InDisk(int32_t x, int32_t y, double cx, double cy, double r);
    // Visits the cells of a region or disk, x outer, y inner, both ascending; visit answers
    // false to stop.
    template <class F>
    void ForRegion(const DsGridRect& r, F visit);
    template <class F>
    void ForDisk(double cx, double cy, double radius, F visit);

    // Resizes keeping the cells that lie inside both sizes.
    void Resize(int32_t width, int32_t height);
    void CopyFrom(const CDS_Grid& source);
    // Combines source's rectangle into this grid at (x, y), in an order that reads every source
    // cell before it is overwritten when both are the same grid.
    void ApplyGridRegion(DsGridOp op, const CDS_Grid& source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t x, int32_t y);
    void Shuffle();
    void SortByColumn(int32_t column, bool ascending);
    void MarkValues(QJObjectBase* owner) const;

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    DS_GCProxy* m_proxy = nullptr;
};

template <class F>
void CDS_Grid::ForRegion(const DsGridRect& r, F visit) {
    for (int32_t x = r.x1; x <= r.x2; ++x)
        for (int32_t y = r.y1; y <= r.y2; ++y)
            if (!visit(x, y)) return;
}

template <class F>
void CDS_Grid::ForDisk(double cx, double cy, double radius, F visit) {
    DsGridRect box = DiskBox(cx, cy, radius);
    for (int32_t x = box.x1; x <= box.x2; ++x)
        for (int32_t y = box.y1; y <= box.y2; ++y)
            if (InDisk(x, y, cx, cy, radius) && !visit(x, y)) return;
}

// Creates a grid in the lowest free slot: "<what> :: invalid ds_grid size (%d, %d)" for a
// negative side, the size limit's error past it; -1 after an error.
int32_t DsGrid_CreateIndex(int32_t width, int32_t height, const char* what);
void DsGrid_Destroy(int32_t index);
// Sets a cell to a string holding text (the CSV reader's cells); nothing outside the grid.
void DsGrid_SetCellText(int32_t index, int32_t x, int32_t y, const char* text);

// The direct-call forms of compiled scripts (grid by slot index).
void DsGrid_Create(RValue* result, int32_t width, int32_t height);
void DsGrid_Get(RValue* result, int32_t index, int32_t x, int32_t y);
void DsGrid_Set(int32_t index, int32_t x, int32_t y, const RValue* value);
