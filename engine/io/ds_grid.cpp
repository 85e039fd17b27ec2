// Grids: sizing, the cell operations, regions and disks, grid-to-grid regions, shuffle and
// sort, and the forms compiled scripts and the CSV reader call.
#include "engine/io/ds_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/core/random.h"
#include "engine/core/reference.h"

CDS_Grid::CDS_Grid(int32_t width, int32_t height) { SetSize(width, height); }

CDS_Grid::~CDS_Grid() {
    Ds_ReleaseValues(m_cells, CellCount());
    MemoryManager_Free(m_cells);
    DsProxy_Release(m_proxy);
}

int64_t CDS_Grid::CellCount() const {
    return m_cells != nullptr ? int64_t(m_width) * int64_t(m_height) : 0;
}

void CDS_Grid::SetSize(int32_t width, int32_t height) {
    Ds_ReleaseValues(m_cells, CellCount());
    MemoryManager_Free(m_cells);
    m_cells = nullptr;
    m_width = width;
    m_height = height;
    if (width <= 0 || height <= 0) return;
    m_cells = static_cast<RValue*>(
        MemoryManager_Alloc(uint64_t(width) * uint64_t(height) * sizeof(RValue), __FILE__, __LINE__, true));
}

namespace {

bool plain_string(const RValue* v) { return v->kind == uint32_t(RValueKind::String); }
bool is_string(const RValue* v) { return v->Is(RValueKind::String); }
double as_number(const RValue* v) { return v->Is(RValueKind::Number) ? v->real : RValue_ToReal(v); }

}  // namespace

void CDS_Grid::Apply(DsGridOp op, int32_t x, int32_t y, const RValue* value) {
    RValue* cell = Cell(x, y);
    switch (op) {
        case DsGridOp::Set:
            break;
        case DsGridOp::Add:
            if (plain_string(cell) && plain_string(value)) {
                std::string joined = std::string(RValue_GetTextOrEmpty(cell)) + RValue_GetTextOrEmpty(value);
                RValue_AssignString(cell, joined.c_str());
                return;
            }
            if (!is_string(cell) && !is_string(value) && !cell->Is(RValueKind::Object) &&
                !value->Is(RValueKind::Object)) {
                double sum = as_number(cell) + as_number(value);
                value_assign_real(cell, sum);
                return;
            }
            break;
        case DsGridOp::Multiply: {
            if (plain_string(cell) || plain_string(value)) return;
            double product = as_number(cell) * as_number(value);
            value_assign_real(cell, product);
            return;
        }
    }
    DsProxy_EnsureFor(m_proxy, DsKind::Grid, this, *value);
    Ds_Store(m_proxy, cell, value);
}

DsGridRect CDS_Grid::Region(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    return {std::max(0, std::min(x1, x2)), std::max(0, std::min(y1, y2)), std::min(m_width - 1, std::max(x1, x2)),
            std::min(m_height - 1, std::max(y1, y2))};
}

DsGridRect CDS_Grid::DiskBox(double cx, double cy, double r) const {
    // Clamped in double first: a huge radius must not overflow the int conversion.
    auto lo = [](double v) { return int32_t(std::max(0.0, std::floor(v))); };
    auto hi = [](double v, int32_t limit) { return int32_t(std::min(double(limit), std::ceil(v))); };
    DsGridRect box{lo(cx - r), lo(cy - r), hi(cx + r, m_width - 1), hi(cy + r, m_height - 1)};
    if (std::isnan(cx) || std::isnan(cy) || std::isnan(r)) box.x2 = box.x1 - 1;
    return box;
}

bool CDS_Grid::InDisk(int32_t x, int32_t y, double cx, double cy, double r) {
    double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

void CDS_Grid::Resize(int32_t width, int32_t height) {
    RValue* old_cells = m_cells;
    int32_t old_width = m_width, old_height = m_height;
    int64_t old_count = CellCount();
    m_cells = nullptr;
    SetSize(width, height);
    if (old_cells == nullptr) return;
    int32_t keep_w = std::min(old_width, m_cells != nullptr ? width : 0);
    int32_t keep_h = std::min(old_height, m_cells != nullptr ? height : 0);
    for (int32_t y = 0; y < keep_h; ++y) {
        for (int32_t x = 0; x < keep_w; ++x) {
            RValue* from = &old_cells[int64_t(x) + int64_t(y) * old_width];
            // Moved: the old array gives its reference up.
            *Cell(x, y) = *from;
            std::memset(from, 0, sizeof(RValue));
            if (Ds_ValueNeedsProxy(*Cell(x, y))) DsProxy_Create(m_proxy, DsKind::Grid, this);
        }
    }
    Ds_ReleaseValues(old_cells, old_count);
    MemoryManager_Free(old_cells);
}

void CDS_Grid::CopyFrom(const CDS_Grid& source) {
    if (&source == this) return;
    SetSize(source.m_width, source.m_height);
    if (source.m_proxy != nullptr) DsProxy_Create(m_proxy, DsKind::Grid, this);
    for (int64_t i = 0; i < CellCount(); ++i) Ds_Store(m_proxy, &m_cells[i], &source.m_cells[i]);
}

void CDS_Grid::ApplyGridRegion(DsGridOp op, const CDS_Grid& source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               int32_t x, int32_t y) {
    // 64-bit corners: the clipping arithmetic of int32 inputs must not overflow.
    int64_t sx1 = std::max<int64_t>(std::min(x1, x2), 0), sy1 = std::max<int64_t>(std::min(y1, y2), 0);
    int64_t sx2 = std::min<int64_t>(std::max(x1, x2), source.m_width - 1);
    int64_t sy2 = std::min<int64_t>(std::max(y1, y2), source.m_height - 1);
    int64_t dx = std::max<int64_t>(x, 0), dy = std::max<int64_t>(y, 0);
    if (x < 0) sx1 -= x;
    if (y < 0) sy1 -= y;
    if (dx + sx2 - sx1 > m_width - 1) sx2 = m_width - 1 - dx + sx1;
    if (dy + sy2 - sy1 > m_height - 1) sy2 = m_height - 1 - dy + sy1;
    if (sx1 > sx2 || sy1 > sy2) return;
    if (source.m_proxy != nullptr) DsProxy_Create(m_proxy, DsKind::Grid, this);
    bool x_down = dx > sx1, y_down = dy > sy1;
    for (int64_t i = 0; i <= sx2 - sx1; ++i) {
        int64_t sx = x_down ? sx2 - i : sx1 + i;
        for (int64_t j = 0; j <= sy2 - sy1; ++j) {
            int64_t sy = y_down ? sy2 - j : sy1 + j;
            int64_t tx = sx + dx - sx1, ty = sy + dy - sy1;
            if (!source.Inside(int32_t(sx), int32_t(sy)) || !Inside(int32_t(tx), int32_t(ty))) continue;
            // The source cell is copied first: Apply may release the very cell it reads when
            // both grids are one.
            RValue from;
            value_copy_construct(&from, source.Cell(int32_t(sx), int32_t(sy)));
            Apply(op, int32_t(tx), int32_t(ty), &from);
            free_value(&from);
        }
    }
}

void CDS_Grid::Shuffle() {
    if (m_cells == nullptr) return;
    for (int64_t n = CellCount() * 8; n > 0; --n) {
        int32_t x1 = int32_t(Random_Below(m_width)), x2 = int32_t(Random_Below(m_width));
        int32_t y1 = int32_t(Random_Below(m_height)), y2 = int32_t(Random_Below(m_height));
        if (x1 == x2 && y1 == y2) continue;
        std::swap(*Cell(x1, y1), *Cell(x2, y2));
    }
}

void CDS_Grid::SortByColumn(int32_t column, bool ascending) {
    if (column < 0 || column >= m_width || m_cells == nullptr) return;
    std::vector<int32_t> rows(static_cast<size_t>(m_height));
    for (int32_t r = 0; r < m_height; ++r) rows[size_t(r)] = r;
    int sign = ascending ? 1 : -1;
    // A merge sort, as for lists: the order function need not be consistent.
    std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
        int c = RValue_Compare(Cell(column, a), Cell(column, b), DsPrecision, k_CompareEquality);
        return c != k_CompareNotComparable && c * sign < 0;
    });
    std::vector<RValue> old(m_cells, m_cells + CellCount());
    for (int32_t x = 0; x < m_width; ++x)
        for (int32_t j = 0; j < m_height; ++j) *Cell(x, j) = old[size_t(int64_t(x) + int64_t(rows[size_t(j)]) * m_width)];
}

void CDS_Grid::MarkValues(QJObjectBase* owner) const {
    for (int64_t i = 0; i < CellCount(); ++i) GC_QueueValue(&m_cells[i], owner);
}

// ---- table and direct-call forms ----

int32_t DsGrid_CreateIndex(int32_t width, int32_t height, const char* what) {
    if (width < 0 || height < 0) {
        RaiseError("%s :: invalid ds_grid size (%d, %d)", what, width, height);
        return -1;
    }
    if (!Ds_CheckSize(int64_t(width) * int64_t(height), what)) return -1;
    return DsGrids().Alloc(new CDS_Grid(width, height));
}

void DsGrid_Destroy(int32_t index) {
    CDS_Grid* grid = DsGrids().At(index);
    if (grid == nullptr) return;
    DsGrids().slots[index] = nullptr;
    delete grid;
}

void DsGrid_SetCellText(int32_t index, int32_t x, int32_t y, const char* text) {
    CDS_Grid* grid = DsGrids().At(index);
    if (grid == nullptr || !grid->Inside(x, y)) return;
    RValue_AssignString(grid->Cell(x, y), text);
}

void DsGrid_Create(RValue* result, int32_t width, int32_t height) {
    value_from_ref(result, k_RefDsGrid, DsGrid_CreateIndex(width, height, "ds_grid_create"));
}

namespace {

CDS_Grid* checked_grid(int32_t index) {
    CDS_Grid* grid = DsGrids().At(index);
    if (grid == nullptr) RaiseError("Data structure with index does not exist.");
    return grid;
}

}  // namespace

void DsGrid_Get(RValue* result, int32_t index, int32_t x, int32_t y) {
    free_value(result);
    value_from_undefined(result);
    CDS_Grid* grid = RuntimeChecksEnabled ? checked_grid(index) : DsGrids().At(index);
    if (grid == nullptr) return;
    if (!grid->Inside(x, y)) {
        if (RuntimeChecksEnabled)
            DebugConsole().Output("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", index, x, y,
                                  grid->m_width, grid->m_height);
        return;
    }
    Ds_CopyOut(result, grid->Cell(x, y));
}

void DsGrid_Set(int32_t index, int32_t x, int32_t y, const RValue* value) {
    CDS_Grid* grid = RuntimeChecksEnabled ? checked_grid(index) : DsGrids().At(index);
    if (grid == nullptr) return;
    if (!grid->Inside(x, y)) {
        if (RuntimeChecksEnabled)
            DebugConsole().Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", index, x, y,
                                  grid->m_width, grid->m_height);
        return;
    }
    grid->Apply(DsGridOp::Set, x, y, value);
}
