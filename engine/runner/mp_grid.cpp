// Motion-planning grids: the grid table's slots, cell edits by cell, rectangle and instance
// shape, the breadth-first search with its walk back, drawing, the ds_grid conversions and the
// script rows.
#include "engine/runner/mp_grid.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/draw_state.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_grid.h"
#include "engine/object/bounding_box.h"
#include "engine/object/instance_iterator.h"
#include "engine/object/instance_state.h"
#include "engine/object/path_asset.h"
#include "engine/object/sprite_shapes.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/intrinsics.h"

namespace {

// The search queue: one ring of cell indices shared by every grid and kept between searches.
// Its capacity is a power of two; it doubles, keeping the queued order, when one slot is left.
struct SearchQueue {
    int32_t* cells = nullptr;
    int32_t capacity = 0, head = 0, tail = 0, count = 0;

    void Clear() { head = tail = count = 0; }
    void Push(int32_t cell)
    {
        if (capacity == 0 || count >= capacity - 1) Grow();
        cells[tail] = cell;
        tail = (tail + 1) & (capacity - 1);
        ++count;
    }
    int32_t Pop()
    {
        const int32_t cell = cells[head];
        head = (head + 1) & (capacity - 1);
        --count;
        return cell;
    }
    void Grow()
    {
        const int32_t grown = capacity == 0 ? 4096 : capacity * 2;
        auto* next = static_cast<int32_t*>(MemoryManager_Alloc(size_t(grown) * sizeof(int32_t), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < count; ++i) next[i] = cells[(head + i) & (capacity - 1)];
        MemoryManager_Free(cells);
        cells = next;
        capacity = grown;
        head = 0;
        tail = count;
    }
};
SearchQueue g_queue;

// Neighbour offsets by name.
struct Step {
    int32_t dx, dy;
};
constexpr Step k_W{-1, 0}, k_E{1, 0}, k_N{0, -1}, k_S{0, 1};

}  // namespace

CMotionGrid::CMotionGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cell_width,
                         int32_t cell_height)
    : m_left(left), m_top(top), m_cell_width(cell_width), m_cell_height(cell_height), m_hcells(hcells),
      m_vcells(vcells), m_cell_count(hcells * vcells)
{
    m_cells = static_cast<int32_t*>(
        MemoryManager_Alloc(size_t(m_cell_count) * sizeof(int32_t), __FILE__, __LINE__, true));
    ClearAll();
}

void CMotionGrid::DeleteThis(int flag)
{
    MemoryManager_Free(m_cells);
    m_cells = nullptr;
    if (flag & 1) delete this;
}

void CMotionGrid::ClearAll() { std::memset(m_cells, 0, size_t(m_cell_count) * sizeof(int32_t)); }

void CMotionGrid::FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    // Integer division truncates toward zero, so a corner just left of or above the grid still
    // falls in its first column or row.
    const int32_t c1 = std::max((std::min(x1, x2) - m_left) / m_cell_width, 0);
    const int32_t c2 = std::min((std::max(x1, x2) - m_left) / m_cell_width, m_hcells - 1);
    const int32_t r1 = std::max((std::min(y1, y2) - m_top) / m_cell_height, 0);
    const int32_t r2 = std::min((std::max(y1, y2) - m_top) / m_cell_height, m_vcells - 1);
    for (int32_t x = c1; x <= c2; ++x)
        for (int32_t y = r1; y <= r2; ++y) Cell(x, y) = value;
}

void CMotionGrid::AddInstances(int32_t target, bool precise)
{
    const float e = IntegerBoundingBoxes() ? 0.0f : 0.0001f;
    InstanceIterator it;
    it.Init(target, nullptr, nullptr, false);
    for (CInstance* inst = it.Get(); inst != nullptr; it.Next(), inst = it.Get()) {
        if (inst->m_inst_flags & k_IfSkipMask) continue;
        if (inst->m_inst_flags & k_IfBoxDirty) Instance_ComputeBoundingBox(inst, true);
        const int32_t c1 = std::max(TruncToInt32((inst->m_bbox[0] + e - m_left) / m_cell_width), 0);
        const int32_t c2 = std::min(TruncToInt32((inst->m_bbox[2] - e - m_left) / m_cell_width), m_hcells - 1);
        const int32_t r1 = std::max(TruncToInt32((inst->m_bbox[1] + e - m_top) / m_cell_height), 0);
        const int32_t r2 = std::min(TruncToInt32((inst->m_bbox[3] - e - m_top) / m_cell_height), m_vcells - 1);
        // A rotated-rectangle sprite without a mask is always tested shape by shape: its box
        // holds corners the shape does not reach.
        bool test = precise;
        SpriteShape shape;
        if (!test && inst->m_mask_index < 0 && Sprite_Shape(inst->m_sprite_index, &shape))
            test = shape.collision_kind == 2;
        for (int32_t x = c1; x <= c2; ++x) {
            for (int32_t y = r1; y <= r2; ++y) {
                int32_t& cell = Cell(x, y);
                if (!test) {
                    cell = -1;
                    continue;
                }
                if (cell == -1) continue;
                const float left = float(m_left + x * m_cell_width), top = float(m_top + y * m_cell_height);
                if (Instance_CollisionRectangle(inst, left, top, left + float(m_cell_width) - 1.0f,
                                                top + float(m_cell_height) - 1.0f, true))
                    cell = -1;
            }
        }
    }
}

bool CMotionGrid::FindPath(CPathAsset* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                           bool diagonals)
{
    const int32_t sx = (xstart - m_left) / m_cell_width, sy = (ystart - m_top) / m_cell_height;
    const int32_t gx = (xgoal - m_left) / m_cell_width, gy = (ygoal - m_top) / m_cell_height;
    // Division truncates toward zero: a point less than a cell left of or above the grid
    // counts as column or row 0.
    if (!Inside(sx, sy) || !Inside(gx, gy) || Cell(sx, sy) != 0 || Cell(gx, gy) != 0) return false;

    Cell(sx, sy) = 1;
    g_queue.Clear();
    g_queue.Push(sx * m_vcells + sy);
    bool found = false;
    auto usable = [&](int32_t x, int32_t y) { return Inside(x, y) && Cell(x, y) == 0; };
    while (g_queue.count > 0) {
        const int32_t c = g_queue.Pop();
        const int32_t x = c / m_vcells, y = c % m_vcells;
        if (x == gx && y == gy) {
            found = true;
            break;
        }
        const int32_t mark = Cell(x, y) + 1;
        const bool w = usable(x - 1, y), e = usable(x + 1, y), n = usable(x, y - 1), s = usable(x, y + 1);
        auto visit = [&](int32_t nx, int32_t ny) {
            Cell(nx, ny) = mark;
            g_queue.Push(nx * m_vcells + ny);
        };
        if (w) visit(x - 1, y);
        if (e) visit(x + 1, y);
        if (n) visit(x, y - 1);
        if (s) visit(x, y + 1);
        if (diagonals) {
            // No corner cutting: both orthogonal neighbours beside a diagonal must be usable.
            if (s && w && usable(x - 1, y + 1)) visit(x - 1, y + 1);
            if (n && w && usable(x - 1, y - 1)) visit(x - 1, y - 1);
            if (s && e && usable(x + 1, y + 1)) visit(x + 1, y + 1);
            if (n && e && usable(x + 1, y - 1)) visit(x + 1, y - 1);
        }
    }
    if (found) {
        path->ClearPoints();
        path->SetKind(0);
        path->SetClosed(false);
        path->AddPoint(float(xgoal), float(ygoal), 100.0f);
        walk_back(path, sx, sy, gx, gy, diagonals);
        path->AddPoint(float(xstart), float(ystart), 100.0f);
        path->Reverse();
    }
    for (int32_t i = 0; i < m_cell_count; ++i)
        if (m_cells[i] > 0) m_cells[i] = 0;
    return found;
}

void CMotionGrid::walk_back(CPathAsset* path, int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool diagonals)
{
    int32_t x = gx, y = gy;
    auto marked = [&](int32_t nx, int32_t ny, int32_t m) { return Inside(nx, ny) && Cell(nx, ny) == m; };
    auto open = [&](int32_t nx, int32_t ny) { return Inside(nx, ny) && Cell(nx, ny) != -1; };
    while (!(x == sx && y == sy)) {
        const int32_t want = Cell(x, y) - 1;
        bool moved = false;
        for (Step d : {k_W, k_E, k_N, k_S}) {
            if (marked(x + d.dx, y + d.dy, want)) {
                x += d.dx;
                y += d.dy;
                moved = true;
                break;
            }
        }
        if (!moved && diagonals) {
            const Step diag[4] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};  // SW, SE, NW, NE
            for (Step d : diag) {
                if (marked(x + d.dx, y + d.dy, want) && open(x + d.dx, y) && open(x, y + d.dy)) {
                    x += d.dx;
                    y += d.dy;
                    moved = true;
                    break;
                }
            }
        }
        // Every marked cell but the start has a neighbour one mark lower; stop rather than
        // loop should the marks ever say otherwise.
        if (!moved) return;
        if (x == sx && y == sy) return;
        path->AddPoint(float(m_left + x * m_cell_width + m_cell_width / 2),
                       float(m_top + y * m_cell_height + m_cell_height / 2), 100.0f);
    }
}

void CMotionGrid::Draw() const
{
    for (int32_t x = 0; x < m_hcells; ++x) {
        for (int32_t y = 0; y < m_vcells; ++y) {
            const uint32_t c = Cell(x, y) == -1 ? 0x0000FFu : 0x008000u;
            Draw_RectangleColour(float(m_left + x * m_cell_width), float(m_top + y * m_cell_height),
                                 float(m_left + (x + 1) * m_cell_width), float(m_top + (y + 1) * m_cell_height), c, c,
                                 c, c, false);
        }
    }
}

// ---- the table ----

int32_t Grid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cell_width, int32_t cell_height)
{
    // Every coordinate conversion divides by the cell size, and a grid without cells has
    // nothing to search: such grids are refused.
    if (hcells <= 0 || vcells <= 0 || cell_width <= 0 || cell_height <= 0 ||
        int64_t(hcells) * int64_t(vcells) > int64_t(INT32_MAX) / int64_t(sizeof(int32_t))) {
        DebugConsole().Output("mp_grid_create :: cell counts and sizes must be above 0 (%d x %d cells of %d x %d)\n",
                              hcells, vcells, cell_width, cell_height);
        return -1;
    }
    MpGridTableRecord& table = MpGridTable();
    int32_t slot = 0;
    while (slot < table.count && table.slots[slot] != nullptr) ++slot;
    if (slot == table.count) {
        auto* grown = static_cast<CGrid**>(
            MemoryManager_Alloc(size_t(table.count + 1) * sizeof(CGrid*), __FILE__, __LINE__, true));
        if (table.count > 0) std::memcpy(grown, table.slots, size_t(table.count) * sizeof(CGrid*));
        grown[table.count] = nullptr;
        MemoryManager_Free(table.slots);
        table.slots = grown;
        ++table.count;
    }
    table.slots[slot] = new CMotionGrid(left, top, hcells, vcells, cell_width, cell_height);
    return slot;
}

CMotionGrid* Grid_At(int32_t id)
{
    const MpGridTableRecord& table = MpGridTable();
    if (table.slots == nullptr || id < 0 || id >= table.count) return nullptr;
    return static_cast<CMotionGrid*>(table.slots[id]);
}

void Grid_Destroy(int32_t id)
{
    if (CMotionGrid* g = Grid_At(id)) {
        g->DeleteThis(1);
        MpGridTable().slots[id] = nullptr;
    }
}

int32_t Grid_GetCell(int32_t id, int32_t h, int32_t v)
{
    const CMotionGrid* g = Grid_At(id);
    return g != nullptr && g->Inside(h, v) ? g->Cell(h, v) : -1;
}

// ---- the built-ins ----
namespace {

CMotionGrid* grid_arg(RValue* args, int i) { return Grid_At(QJGI32(args, i)); }

void F_Create(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&r, Grid_Create(QJGI32(a, 0), QJGI32(a, 1), QJGI32(a, 2), QJGI32(a, 3), QJGI32(a, 4), QJGI32(a, 5)));
}
void F_Destroy(RValue&, CInstance*, CInstance*, int, RValue* a) { Grid_Destroy(QJGI32(a, 0)); }
void F_ClearAll(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (CMotionGrid* g = grid_arg(a, 0)) g->ClearAll();
}

template <int32_t Value>
void F_SetCell(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CMotionGrid* g = grid_arg(a, 0);
    const int32_t h = QJGI32(a, 1), v = QJGI32(a, 2);
    if (g != nullptr && g->Inside(h, v)) g->Cell(h, v) = Value;
}

template <int32_t Value>
void F_SetRectangle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (CMotionGrid* g = grid_arg(a, 0)) g->FillRectangle(QJGI32(a, 1), QJGI32(a, 2), QJGI32(a, 3), QJGI32(a, 4), Value);
}

void F_GetCell(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    value_from_real(&r, Grid_GetCell(QJGI32(a, 0), QJGI32(a, 1), QJGI32(a, 2)));
}

void F_AddInstances(RValue&, CInstance* self, CInstance* other, int, RValue* a)
{
    CMotionGrid* g = grid_arg(a, 0);
    if (g == nullptr) return;
    const RValue& v = a[1];
    int32_t target = v.Is(RValueKind::Ref) ? Ref_Index(v.v64) : RValue_ToInt32(&v);
    // self and other name the calling instances.
    if (target == -1) target = Instance_OrNull(self) != nullptr ? self->m_id : -4;
    if (target == -2) target = Instance_OrNull(other) != nullptr ? other->m_id : -4;
    g->AddInstances(target, QJGB(a, 2));
}

void F_Path(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    value_from_bool(&r, false);
    CMotionGrid* g = grid_arg(a, 0);
    if (g == nullptr) return;
    CPathAsset* path = Path_AtIndex(Ref_Index(RValue_ToRefIndex(a, 1, k_RefPath, true)));
    if (path == nullptr) {
        RaiseError("Trying to assign to a non-existing path.");
        return;
    }
    value_from_bool(&r, g->FindPath(path, QJGI32(a, 2), QJGI32(a, 3), QJGI32(a, 4), QJGI32(a, 5), QJGB(a, 6)));
}

void F_Draw(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (CMotionGrid* g = grid_arg(a, 0)) g->Draw();
}

CDS_Grid* ds_grid_arg(RValue* args, int i) { return DsGrids().At(Ref_Index(RValue_ToRefIndex(args, i, k_RefDsGrid, true))); }

void F_ToDsGrid(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CMotionGrid* g = grid_arg(a, 0);
    CDS_Grid* ds = g != nullptr ? ds_grid_arg(a, 1) : nullptr;
    if (g == nullptr || ds == nullptr) {
        RaiseError("Invalid source or destination grid");
        return;
    }
    if (ds->m_width != g->m_hcells || ds->m_height != g->m_vcells) {
        RaiseError("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int32_t x = 0; x < g->m_hcells; ++x) {
        for (int32_t y = 0; y < g->m_vcells; ++y) {
            RValue* cell = ds->Cell(x, y);
            free_value(cell);
            value_from_real(cell, g->Cell(x, y));
        }
    }
}

void F_FromDsGrid(RValue&, CInstance* self, CInstance* other, int argc, RValue* a)
{
    CDS_Grid* ds = ds_grid_arg(a, 0);
    CMotionGrid* g = ds != nullptr ? grid_arg(a, 1) : nullptr;
    if (g == nullptr || ds == nullptr) {
        RaiseError("ds_grid_to_mp_grid :: Invalid source or destination grid");
        return;
    }
    if (ds->m_width != g->m_hcells || ds->m_height != g->m_vcells) {
        RaiseError("ds_grid_to_mp_grid :: Error, grid sizes do not match");
        return;
    }
    const RValue* function = argc > 2 ? &a[2] : nullptr;
    for (int32_t x = 0; x < g->m_hcells; ++x) {
        for (int32_t y = 0; y < g->m_vcells; ++y) {
            bool blocked = false;
            if (function == nullptr) {
                blocked = RValue_ToReal(ds->Cell(x, y)) != 0.0;
            } else {
                RValue cx{}, cy{}, result{};
                value_from_real(&cx, x);
                value_from_real(&cy, y);
                RValue* call_args[3] = {ds->Cell(x, y), &cx, &cy};
                CallIfMethod(self, other, &result, function, 3, call_args);
                blocked = RValue_ToBool(&result);
                free_value(&result);
            }
            g->Cell(x, y) = blocked ? -1 : 0;
        }
    }
}

const BuiltinFunction k_rows[] = {
    {"mp_grid_create", F_Create, 6},
    {"mp_grid_destroy", F_Destroy, 1},
    {"mp_grid_clear_all", F_ClearAll, 1},
    {"mp_grid_clear_cell", F_SetCell<0>, 3},
    {"mp_grid_clear_rectangle", F_SetRectangle<0>, 5},
    {"mp_grid_add_cell", F_SetCell<-1>, 3},
    {"mp_grid_get_cell", F_GetCell, 3},
    {"mp_grid_add_rectangle", F_SetRectangle<-1>, 5},
    {"mp_grid_add_instances", F_AddInstances, 3},
    {"mp_grid_path", F_Path, 7},
    {"mp_grid_draw", F_Draw, 1},
    {"mp_grid_to_ds_grid", F_ToDsGrid, 1},
    {"ds_grid_to_mp_grid", F_FromDsGrid, -1},
};

}  // namespace

void MpGrid_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }
