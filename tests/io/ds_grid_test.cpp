// Grids through the registry by name: the cell operations, regions and disks with their
// clipping, grid-to-grid regions inside one grid, the searches and their warnings, resize,
// sort and shuffle, sizes over the limit, and the direct-call forms.
#include <cmath>

#include "engine/core/random.h"
#include "tests/io/ds_fixture.h"

using namespace dstest;

namespace {

class DsGrid : public DsTest {
protected:
    // A grid width x height whose cells are the texts of rows, row after row.
    Val Grid(int32_t width, int32_t height, std::vector<Val> cells = {})
    {
        Val g = Call("ds_grid_create", {width, height});
        for (size_t i = 0; i < cells.size(); ++i)
            Call("ds_grid_set", {g, int32_t(i) % width, int32_t(i) / width, cells[i]});
        return g;
    }
    // The cells as text, row after row.
    std::vector<std::string> Cells(const Val& g)
    {
        std::vector<std::string> out;
        int32_t w = int32_t(Call("ds_grid_width", {g}).Num()), h = int32_t(Call("ds_grid_height", {g}).Num());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) out.push_back(Call("ds_grid_get", {g, x, y}).Text());
        return out;
    }
};

TEST_F(DsGrid, CellOperations)
{
    Val g = Grid(2, 2, {"a", 2, "x", 4});
    Call("ds_grid_add", {g, 0, 0, "b"});       // two strings join
    Call("ds_grid_add", {g, 1, 0, "b"});       // one string: set
    Call("ds_grid_multiply", {g, 0, 1, 3});    // a string cell: nothing
    Call("ds_grid_add", {g, 1, 1, Val::Bool(true)});
    EXPECT_EQ(Cells(g), (std::vector<std::string>{"ab", "b", "x", "5"}));
    Call("ds_grid_multiply", {g, 1, 1, 2.5});
    EXPECT_EQ(Call("ds_grid_get", {g, 1, 1}).Num(), 12.5);
    EXPECT_EQ(Call("ds_grid_set_post", {g, 1, 1, 7}).Num(), 12.5);
    EXPECT_EQ(Call("ds_grid_set_pre", {g, 1, 1, 8}).Num(), 8);
    EXPECT_TRUE(Call("ds_grid_set_post", {g, 2, 1, 7}).IsUndefined());
    EXPECT_TRUE(Call("ds_grid_set_pre", {g, 2, 1, 7}).IsUndefined());
    // An undefined cell has no number to add to.
    Call("ds_grid_set", {g, 0, 1, Val()});
    Errors().clear();
    Call("ds_grid_add", {g, 0, 1, 1});
    EXPECT_EQ(LastError(), "REAL argument incorrect type undefined");
}

TEST_F(DsGrid, SingleCellsOutsidePrintTheBoundsMessage)
{
    Val g = Grid(3, 3);
    Call("ds_grid_set", {g, 3, 0, "v"});
    EXPECT_EQ(console, "Grid " + std::to_string(Slot(g)) + ", index out of bounds writing [3,0] - size is [3,3]\n");
    console.clear();
    EXPECT_TRUE(Call("ds_grid_get", {g, -1, 2}).IsUndefined());
    EXPECT_EQ(console, "Grid " + std::to_string(Slot(g)) + ", index out of bounds reading [-1,2] - size is [3,3]\n");
    Val empty = Grid(0, 5);
    EXPECT_EQ(Call("ds_grid_height", {empty}).Num(), 5);
    console.clear();
    Call("ds_grid_add", {empty, 0, 0, 1});
    EXPECT_NE(console.find("writing [0,0] - size is [0,5]"), std::string::npos);
}

TEST_F(DsGrid, RegionsAndDisksClipAndVisitColumnByColumn)
{
    Val g = Grid(3, 3);
    Call("ds_grid_set_region", {g, 5, 5, -2, -2, 1});
    EXPECT_EQ(Cells(g), std::vector<std::string>(9, "1"));
    Call("ds_grid_clear", {g, 0});
    Call("ds_grid_set_disk", {g, 1, 1, 1, 7});
    EXPECT_EQ(Cells(g), (std::vector<std::string>{"0", "7", "0", "7", "7", "7", "0", "7", "0"}));
    Call("ds_grid_add_disk", {g, 1, 1, 1.5, 1});
    EXPECT_EQ(Call("ds_grid_get_sum", {g, 0, 0, 2, 2}).Num(), 5 * 7 + 9);
    Call("ds_grid_multiply_region", {g, 0, 0, 0, 2, 10});
    EXPECT_EQ(Cells(g), (std::vector<std::string>{"10", "8", "1", "80", "8", "8", "10", "8", "1"}));
    // The first match in visiting order: column 0 before column 1.
    Call("ds_grid_set", {g, 1, 0, 80});
    EXPECT_EQ(Call("ds_grid_value_x", {g, 0, 0, 2, 2, 80}).Num(), 0);
    EXPECT_EQ(Call("ds_grid_value_y", {g, 0, 0, 2, 2, 80}).Num(), 1);
    EXPECT_EQ(Call("ds_grid_value_exists", {g, 2, 0, 2, 2, 80}).Num(), 0);
    EXPECT_EQ(Call("ds_grid_value_x", {g, 2, 0, 2, 2, 80}).Num(), -1);
    EXPECT_EQ(Call("ds_grid_value_disk_x", {g, 1, 1, 1, 80}).Num(), 0);
    EXPECT_EQ(Call("ds_grid_value_disk_exists", {g, 1, 1, 0.5, 80}).Num(), 0);
    EXPECT_EQ(Call("ds_grid_get_disk_sum", {g, 2, 2, 0, 0}).Num(), 1);
    // A huge disk clips to the grid; a NaN one covers nothing.
    Call("ds_grid_set_disk", {g, 1, 1, 1e300, "all"});
    EXPECT_EQ(Cells(g), std::vector<std::string>(9, "all"));
    Call("ds_grid_set_disk", {g, 1, 1, std::nan(""), "none"});
    EXPECT_EQ(Call("ds_grid_value_exists", {g, 0, 0, 2, 2, "none"}).Num(), 0);
}

TEST_F(DsGrid, SearchesMeansAndTheMixedKindsWarning)
{
    Val g = Grid(3, 1, {3, 5, 5.000000001});
    Val best = Call("ds_grid_get_max", {g, 0, 0, 2, 0});
    EXPECT_EQ(best.Num(), 5) << "the first of equal values stays";
    EXPECT_EQ(Call("ds_grid_get_min", {g, 0, 0, 2, 0}).Num(), 3);
    EXPECT_TRUE(Call("ds_grid_get_max", {g, 5, 5, 9, 9}).IsUndefined());
    Val mixed = Grid(3, 1, {2, 4, "x"});
    EXPECT_EQ(Call("ds_grid_get_mean", {mixed, 0, 0, 2, 0}).Num(), 3);
    EXPECT_EQ(Call("ds_grid_get_disk_mean", {mixed, 1, 0, 1}).Num(), 3);
    EXPECT_EQ(Call("ds_grid_get_mean", {mixed, 4, 4, 4, 4}).Num(), 0);
    Errors().clear();
    Call("ds_grid_get_sum", {mixed, 0, 0, 2, 0});
    EXPECT_FALSE(Errors().empty()) << "a string cell is no number argument";
    struct Warn {
        const char* name;
        int argc;
    };
    for (const Warn& w : {Warn{"ds_grid_get_max", 5}, Warn{"ds_grid_get_min", 5}, Warn{"ds_grid_get_disk_max", 4},
                          Warn{"ds_grid_get_disk_min", 4}}) {
        SCOPED_TRACE(w.name);
        console.clear();
        std::vector<Val> args = w.argc == 5 ? std::vector<Val>{mixed, 0, 0, 2, 0} : std::vector<Val>{mixed, 1, 0, 1};
        Call(w.name, args);
        EXPECT_EQ(console, std::string("Warning:: ") + w.name +
                               " called on grid with mix of strings and numerical values\n");
    }
    console.clear();
    RuntimeChecksEnabled = false;
    Call("ds_grid_get_max", {mixed, 0, 0, 2, 0});
    EXPECT_EQ(console, "") << "no warning while runtime checks are off";
}

TEST_F(DsGrid, GridRegionsMoveWithinOneGridReadingBeforeWriting)
{
    struct Case {
        const char* what;
        std::vector<Val> args;  // after the two grids
        std::vector<std::string> row;
    };
    const Case cases[] = {
        {"right by one", {0, 0, 1, 0, 1, 0}, {"a", "a", "b"}},
        {"left by one", {1, 0, 2, 0, 0, 0}, {"b", "c", "c"}},
        {"clipped at the far edge", {0, 0, 2, 0, 2, 0}, {"a", "b", "a"}},
        {"negative destination drops columns", {0, 0, 2, 0, -1, 0}, {"b", "c", "c"}},
        {"corners in either order", {1, 0, 0, 0, 1, 0}, {"a", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Val g = Grid(3, 1, {"a", "b", "c"});
        std::vector<Val> args = {g, g};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Call("ds_grid_set_grid_region", args);
        EXPECT_EQ(Cells(g), c.row);
    }
    Val a = Grid(2, 2, {1, 2, 3, 4});
    Val b = Grid(2, 2, {10, 10, 10, 10});
    Call("ds_grid_add_grid_region", {b, a, 0, 0, 1, 1, 0, 0});
    Call("ds_grid_multiply_grid_region", {b, a, 1, 1, 1, 1, 0, 0});
    EXPECT_EQ(Cells(b), (std::vector<std::string>{"44", "12", "13", "14"}));
}

TEST_F(DsGrid, ResizeKeepsTheOverlapAndSortMovesWholeRows)
{
    Val g = Grid(2, 2, {"a", "b", "c", "d"});
    Call("ds_grid_resize", {g, 3, 1});
    EXPECT_EQ(Cells(g), (std::vector<std::string>{"a", "b", "0"}));
    Val t = Grid(2, 3, {3, "c", 1, "a", 2, "b"});
    Call("ds_grid_sort", {t, 0, Val::Bool(true)});
    EXPECT_EQ(Cells(t), (std::vector<std::string>{"1", "a", "2", "b", "3", "c"}));
    Call("ds_grid_sort", {t, 1, Val::Bool(false)});
    EXPECT_EQ(Cells(t), (std::vector<std::string>{"3", "c", "2", "b", "1", "a"}));
    Call("ds_grid_sort", {t, 5, Val::Bool(true)});
    EXPECT_EQ(Cells(t), (std::vector<std::string>{"3", "c", "2", "b", "1", "a"}));
    Val copy = Grid(1, 1);
    Call("ds_grid_copy", {copy, t});
    EXPECT_EQ(Cells(copy), Cells(t));
}

TEST_F(DsGrid, ShuffleDrawsFourNumbersPerSwapAndKeepsTheCells)
{
    Random_Seed(5);
    std::vector<uint32_t> draws;
    for (int i = 0; i < 33; ++i) draws.push_back(Random_Next());
    Random_Seed(5);
    Val one = Grid(1, 1, {"z"});
    Call("ds_grid_shuffle", {one});
    EXPECT_EQ(Random_Next(), draws[32]) << "8 tries of 4 draws";
    Val g = Grid(3, 2, {1, 2, 3, 4, 5, 6});
    Call("ds_grid_shuffle", {g});
    EXPECT_EQ(Call("ds_grid_get_sum", {g, 0, 0, 2, 1}).Num(), 21);
    for (int v = 1; v <= 6; ++v) EXPECT_EQ(Call("ds_grid_value_exists", {g, 0, 0, 2, 1, v}).Num(), 1);
}

TEST_F(DsGrid, SizesOverTheLimitAreRefusedAndAllocateNothing)
{
    int32_t count = DsGrids().count;
    Errors().clear();
    Val g = Call("ds_grid_create", {100000, 100000});
    EXPECT_EQ(LastError(), "ds_grid_create :: size 10000000000 is over the limit of 67108864 values");
    EXPECT_EQ(DsGrids().count, count);
    EXPECT_EQ(Slot(g), -1);
    Call("ds_grid_create", {-1, 3});
    EXPECT_EQ(LastError(), "ds_grid_create :: invalid ds_grid size (-1, 3)");
    Val small = Grid(2, 2, {1, 2, 3, 4});
    Call("ds_grid_resize", {small, 70000, 70000});
    EXPECT_EQ(LastError(), "ds_grid_resize :: size 4900000000 is over the limit of 67108864 values");
    EXPECT_EQ(Cells(small), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(DsGrid, DirectCallFormsCheckTheSlotWhileChecksAreOn)
{
    RValue handle;
    DsGrid_Create(&handle, 2, 2);
    int32_t index = Ref_Index(handle.v64);
    Val v("cell");
    DsGrid_Set(index, 1, 0, &v.v);
    Val got;
    DsGrid_Get(&got.v, index, 1, 0);
    EXPECT_EQ(got.Text(), "cell");
    Errors().clear();
    DsGrid_Get(&got.v, index + 9, 0, 0);
    EXPECT_EQ(LastError(), "Data structure with index does not exist.");
    EXPECT_TRUE(got.IsUndefined());
    console.clear();
    DsGrid_Set(index, 2, 0, &v.v);
    EXPECT_NE(console.find("writing [2,0]"), std::string::npos);
    RuntimeChecksEnabled = false;
    console.clear();
    Errors().clear();
    DsGrid_Get(&got.v, index, 5, 5);
    EXPECT_TRUE(got.IsUndefined());
    EXPECT_EQ(console, "");
    EXPECT_TRUE(Errors().empty());
    DsGrid_SetCellText(index, 0, 1, "csv");
    DsGrid_Get(&got.v, index, 0, 1);
    EXPECT_EQ(got.Text(), "csv");
}

} // namespace
