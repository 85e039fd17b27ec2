// The 41 grid built-ins: argument checks and messages over CDS_Grid, the checked and unchecked
// cell accessors, and their rows.
#include <cmath>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/io/builtins_ds_internal.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_text.h"

namespace ds_builtins {
namespace {

struct GridArg {
    CDS_Grid* grid;
    int32_t index;
};

GridArg grid_arg(RValue* args, int i = 0) {
    DsTable<CDS_Grid>& table = DsGrids();
    int32_t index = GetArgRefIndex(args, i, k_RefDsGrid, table.count, table.slots, false, false);
    return {table.At(index), index};
}


DS_BUILTIN(ds_grid_create, 2) {
    SetHandle(result, k_RefDsGrid, DsGrid_CreateIndex(QJGI32(args, 0), QJGI32(args, 1), "ds_grid_create"));
}

DS_BUILTIN(ds_grid_destroy, 1) {
    if (GridArg g = grid_arg(args); g.grid != nullptr) DsGrid_Destroy(g.index);
}

DS_BUILTIN(ds_grid_copy, 2) {
    GridArg destination = grid_arg(args, 0);
    GridArg source = destination.grid ? grid_arg(args, 1) : GridArg{nullptr, -1};
    if (source.grid == nullptr) return;
    if (Ds_CheckSize(source.grid->CellCount(), "ds_grid_copy")) destination.grid->CopyFrom(*source.grid);
}

DS_BUILTIN(ds_grid_resize, 3) {
    GridArg g = grid_arg(args);
    if (g.grid == nullptr) return;
    int32_t width = QJGI32(args, 1), height = QJGI32(args, 2);
    int64_t cells = width > 0 && height > 0 ? int64_t(width) * height : 0;
    if (Ds_CheckSize(cells, "ds_grid_resize")) g.grid->Resize(width, height);
}

DS_BUILTIN(ds_grid_width, 1) {
    if (GridArg g = grid_arg(args); g.grid) SetNumber(result, g.grid->m_width);
}

DS_BUILTIN(ds_grid_height, 1) {
    if (GridArg g = grid_arg(args); g.grid) SetNumber(result, g.grid->m_height);
}

DS_BUILTIN(ds_grid_clear, 2) {
    GridArg g = grid_arg(args);
    if (g.grid == nullptr) return;
    for (int32_t y = 0; y < g.grid->m_height && g.grid->m_cells; ++y)
        for (int32_t x = 0; x < g.grid->m_width; ++x) g.grid->Apply(DsGridOp::Set, x, y, &args[1]);
}

void out_of_bounds(const GridArg& g, int32_t x, int32_t y, const char* what) {
    DebugConsole().Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", g.index, what, x, y,
                          g.grid->m_width, g.grid->m_height);
}

// One cell written by an operation: the writing message outside. The cell's old value goes
// to old (uninitialised) when given and the cell is inside.
bool write_cell(RValue* args, DsGridOp op, RValue* old) {
    GridArg g = grid_arg(args);
    if (g.grid == nullptr) return false;
    int32_t x = QJGI32(args, 1), y = QJGI32(args, 2);
    if (!g.grid->Inside(x, y)) {
        out_of_bounds(g, x, y, "writing");
        return false;
    }
    if (old != nullptr) Ds_CopyOut(old, g.grid->Cell(x, y));
    g.grid->Apply(op, x, y, &args[3]);
    return true;
}

DS_BUILTIN(ds_grid_set, 4) { write_cell(args, DsGridOp::Set, nullptr); }
DS_BUILTIN(ds_grid_add, 4) { write_cell(args, DsGridOp::Add, nullptr); }
DS_BUILTIN(ds_grid_multiply, 4) { write_cell(args, DsGridOp::Multiply, nullptr); }

DS_BUILTIN(ds_grid_set_pre, 4) {
    if (write_cell(args, DsGridOp::Set, nullptr)) value_copy_construct(&result, &args[3]);
}

DS_BUILTIN(ds_grid_set_post, 4) {
    RValue old;
    if (write_cell(args, DsGridOp::Set, &old)) result = old;
}

void region_op(RValue* args, DsGridOp op) {
    GridArg g = grid_arg(args);
    if (g.grid == nullptr) return;
    DsGridRect r = g.grid->Region(QJGI32(args, 1), QJGI32(args, 2), QJGI32(args, 3), QJGI32(args, 4));
    g.grid->ForRegion(r, [&](int32_t x, int32_t y) {
        g.grid->Apply(op, x, y, &args[5]);
        return true;
    });
}

DS_BUILTIN(ds_grid_set_region, 6) { region_op(args, DsGridOp::Set); }
DS_BUILTIN(ds_grid_add_region, 6) { region_op(args, DsGridOp::Add); }
DS_BUILTIN(ds_grid_multiply_region, 6) { region_op(args, DsGridOp::Multiply); }

void disk_op(RValue* args, DsGridOp op) {
    GridArg g = grid_arg(args);
    if (g.grid == nullptr) return;
    g.grid->ForDisk(QJGR(args, 1), QJGR(args, 2), QJGR(args, 3), [&](int32_t x, int32_t y) {
        g.grid->Apply(op, x, y, &args[4]);
        return true;
    });
}

DS_BUILTIN(ds_grid_set_disk, 5) { disk_op(args, DsGridOp::Set); }
DS_BUILTIN(ds_grid_add_disk, 5) { disk_op(args, DsGridOp::Add); }
DS_BUILTIN(ds_grid_multiply_disk, 5) { disk_op(args, DsGridOp::Multiply); }

void grid_region_op(RValue* args, DsGridOp op) {
    GridArg g = grid_arg(args, 0);
    GridArg source = g.grid ? grid_arg(args, 1) : GridArg{nullptr, -1};
    if (source.grid == nullptr) return;
    g.grid->ApplyGridRegion(op, *source.grid, QJGI32(args, 2), QJGI32(args, 3), QJGI32(args, 4), QJGI32(args, 5),
                            QJGI32(args, 6), QJGI32(args, 7));
}

DS_BUILTIN(ds_grid_set_grid_region, 8) { grid_region_op(args, DsGridOp::Set); }
DS_BUILTIN(ds_grid_add_grid_region, 8) { grid_region_op(args, DsGridOp::Add); }
DS_BUILTIN(ds_grid_multiply_grid_region, 8) { grid_region_op(args, DsGridOp::Multiply); }

DS_BUILTIN(ds_grid_get, 3) {
    GridArg g = grid_arg(args);
    if (g.grid == nullptr) return;
    int32_t x = QJGI32(args, 1), y = QJGI32(args, 2);
    if (!g.grid->Inside(x, y)) {
        out_of_bounds(g, x, y, "reading");
        return;
    }
    Ds_CopyOut(&result, g.grid->Cell(x, y));
}

// The unchecked pair bound while runtime checks are off: no messages. A cell outside the grid
// is still neither read nor written, so a script's mistake cannot reach past the cells.
DS_BUILTIN(DsGrid_SetUnchecked, 4) {
    GridArg g = grid_arg(args);
    int32_t x = QJGI32(args, 1), y = QJGI32(args, 2);
    if (g.grid != nullptr && g.grid->Inside(x, y)) g.grid->Apply(DsGridOp::Set, x, y, &args[3]);
}

DS_BUILTIN(DsGrid_GetUnchecked, 3) {
    GridArg g = grid_arg(args);
    int32_t x = QJGI32(args, 1), y = QJGI32(args, 2);
    if (g.grid != nullptr && g.grid->Inside(x, y)) Ds_CopyOut(&result, g.grid->Cell(x, y));
}

// Visits the region (args 1-4) or, for a disk, the cells of (args 1-3).
template <class F>
bool visit_area(RValue* args, bool disk, GridArg* out, F visit) {
    GridArg g = grid_arg(args);
    *out = g;
    if (g.grid == nullptr) return false;
    if (disk) g.grid->ForDisk(QJGR(args, 1), QJGR(args, 2), QJGR(args, 3), visit);
    else g.grid->ForRegion(g.grid->Region(QJGI32(args, 1), QJGI32(args, 2), QJGI32(args, 3), QJGI32(args, 4)), visit);
    return true;
}

DS_BUILTIN(ds_grid_get_sum, 5) {
    GridArg g;
    double sum = 0;
    if (visit_area(args, false, &g, [&](int32_t x, int32_t y) {
            sum += QJGR(g.grid->Cell(x, y), 0);
            return true;
        }))
        SetNumber(result, sum);
}

// Sum (or mean) of the plain-number cells.
void plain_numbers(RValue& result, RValue* args, bool disk, bool mean) {
    GridArg g;
    double sum = 0;
    int64_t n = 0;
    if (!visit_area(args, disk, &g, [&](int32_t x, int32_t y) {
            const RValue* c = g.grid->Cell(x, y);
            if (c->kind == uint32_t(RValueKind::Number)) {
                sum += c->real;
                ++n;
            }
            return true;
        }))
        return;
    SetNumber(result, !mean ? sum : n > 0 ? sum / double(n) : 0.0);
}

DS_BUILTIN(ds_grid_get_mean, 5) { plain_numbers(result, args, false, true); }
DS_BUILTIN(ds_grid_get_disk_sum, 4) { plain_numbers(result, args, true, false); }
DS_BUILTIN(ds_grid_get_disk_mean, 4) { plain_numbers(result, args, true, true); }

// The greatest (or least) cell, the first visited among equals, with the mixed-kinds warning.
void extreme(RValue& result, RValue* args, bool disk, bool greatest, const char* name) {
    GridArg g;
    const RValue* best = nullptr;
    bool mixed = false;
    if (!visit_area(args, disk, &g, [&](int32_t x, int32_t y) {
            const RValue* c = g.grid->Cell(x, y);
            if (best == nullptr) {
                best = c;
                return true;
            }
            bool s1 = best->kind == uint32_t(RValueKind::String), s2 = c->kind == uint32_t(RValueKind::String);
            if (RuntimeChecksEnabled && s1 != s2) mixed = true;
            int cmp = Ds_Compare(best, c);
            if (cmp != k_CompareNotComparable && (greatest ? cmp < 0 : cmp > 0)) best = c;
            return true;
        }))
        return;
    if (mixed)
        DebugConsole().Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
    if (best != nullptr) Ds_CopyOut(&result, best);
}

DS_BUILTIN(ds_grid_get_max, 5) { extreme(result, args, false, true, "ds_grid_get_max"); }
DS_BUILTIN(ds_grid_get_min, 5) { extreme(result, args, false, false, "ds_grid_get_min"); }
DS_BUILTIN(ds_grid_get_disk_max, 4) { extreme(result, args, true, true, "ds_grid_get_disk_max"); }
DS_BUILTIN(ds_grid_get_disk_min, 4) { extreme(result, args, true, false, "ds_grid_get_disk_min"); }

enum class Found { Exists, X, Y };

// The first cell equal to the value (the argument after the area) in visiting order.
void value_search(RValue& result, RValue* args, bool disk, Found what) {
    GridArg g;
    const RValue* value = &args[disk ? 4 : 5];
    int32_t fx = -1, fy = -1;
    if (!visit_area(args, disk, &g, [&](int32_t x, int32_t y) {
            if (!Ds_Equal(g.grid->Cell(x, y), value)) return true;
            fx = x;
            fy = y;
            return false;
        }))
        return;
    switch (what) {
        case Found::Exists: SetNumber(result, fx >= 0 ? 1 : 0); break;
        case Found::X: SetNumber(result, fx); break;
        case Found::Y: SetNumber(result, fy); break;
    }
}

DS_BUILTIN(ds_grid_value_exists, 6) { value_search(result, args, false, Found::Exists); }
DS_BUILTIN(ds_grid_value_x, 6) { value_search(result, args, false, Found::X); }
DS_BUILTIN(ds_grid_value_y, 6) { value_search(result, args, false, Found::Y); }
DS_BUILTIN(ds_grid_value_disk_exists, 5) { value_search(result, args, true, Found::Exists); }
DS_BUILTIN(ds_grid_value_disk_x, 5) { value_search(result, args, true, Found::X); }
DS_BUILTIN(ds_grid_value_disk_y, 5) { value_search(result, args, true, Found::Y); }

DS_BUILTIN(ds_grid_shuffle, 1) {
    if (GridArg g = grid_arg(args); g.grid) g.grid->Shuffle();
}

DS_BUILTIN(ds_grid_write, 1) {
    if (GridArg g = grid_arg(args); g.grid) DsText_WriteGrid(*g.grid, &result);
}

DS_BUILTIN(ds_grid_read, 2) {
    GridArg g = grid_arg(args);
    if (g.grid == nullptr) return;
    bool legacy = LegacyArg(argc, args, 2);
    DsText_ReadGrid(*g.grid, QJGS(args, 1), legacy);
}

DS_BUILTIN(ds_grid_sort, 3) {
    if (GridArg g = grid_arg(args); g.grid) g.grid->SortByColumn(QJGI32(args, 1), QJGB(args, 2));
}


constexpr BuiltinSupply k_rows[] = {
    {"ds_grid_create", ds_grid_create},
    {"ds_grid_destroy", ds_grid_destroy},
    {"ds_grid_copy", ds_grid_copy},
    {"ds_grid_resize", ds_grid_resize},
    {"ds_grid_width", ds_grid_width},
    {"ds_grid_height", ds_grid_height},
    {"ds_grid_clear", ds_grid_clear},
    {"ds_grid_set", ds_grid_set},
    {"ds_grid_set_pre", ds_grid_set_pre},
    {"ds_grid_set_post", ds_grid_set_post},
    {"ds_grid_add", ds_grid_add},
    {"ds_grid_multiply", ds_grid_multiply},
    {"ds_grid_set_region", ds_grid_set_region},
    {"ds_grid_add_region", ds_grid_add_region},
    {"ds_grid_multiply_region", ds_grid_multiply_region},
    {"ds_grid_set_disk", ds_grid_set_disk},
    {"ds_grid_add_disk", ds_grid_add_disk},
    {"ds_grid_multiply_disk", ds_grid_multiply_disk},
    {"ds_grid_set_grid_region", ds_grid_set_grid_region},
    {"ds_grid_add_grid_region", ds_grid_add_grid_region},
    {"ds_grid_multiply_grid_region", ds_grid_multiply_grid_region},
    {"ds_grid_get", ds_grid_get},
    {"ds_grid_get_sum", ds_grid_get_sum},
    {"ds_grid_get_max", ds_grid_get_max},
    {"ds_grid_get_min", ds_grid_get_min},
    {"ds_grid_get_mean", ds_grid_get_mean},
    {"ds_grid_get_disk_sum", ds_grid_get_disk_sum},
    {"ds_grid_get_disk_max", ds_grid_get_disk_max},
    {"ds_grid_get_disk_min", ds_grid_get_disk_min},
    {"ds_grid_get_disk_mean", ds_grid_get_disk_mean},
    {"ds_grid_value_exists", ds_grid_value_exists},
    {"ds_grid_value_x", ds_grid_value_x},
    {"ds_grid_value_y", ds_grid_value_y},
    {"ds_grid_value_disk_exists", ds_grid_value_disk_exists},
    {"ds_grid_value_disk_x", ds_grid_value_disk_x},
    {"ds_grid_value_disk_y", ds_grid_value_disk_y},
    {"ds_grid_shuffle", ds_grid_shuffle},
    {"ds_grid_write", ds_grid_write},
    {"ds_grid_read", ds_grid_read},
    {"ds_grid_sort", ds_grid_sort},
};

}  // namespace

int32_t SupplyGridRows() {
    int32_t n = Builtin_SupplyAll(k_rows);
    // Registered anew each start-up: while runtime checks are off the unchecked pair stands.
    if (!RuntimeChecksEnabled) {
        Builtin_Supply("ds_grid_set", DsGrid_SetUnchecked);
        Builtin_Supply("ds_grid_get", DsGrid_GetUnchecked);
    }
    return n;
}

void BindGridAccess(bool checks) {
    Builtin_Find("ds_grid_set", checks ? ds_grid_set : DsGrid_SetUnchecked);
    Builtin_Find("ds_grid_get", checks ? ds_grid_get : DsGrid_GetUnchecked);
}

}  // namespace ds_builtins
