// Motion-planning grids: creation and its refusals, rectangles to cells, the breadth-first
// search with its neighbour orders, corner cutting, the walk back and the cell reset.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/console.h"
#include "engine/io/mp_grid_table.h"
#include "engine/object/path_asset.h"
#include "engine/runner/mp_grid.h"

namespace {

class MpGridTest : public ::testing::Test {
protected:
    void TearDown() override { MpGrid_FreeAll(); }
};

std::vector<std::pair<float, float>> points(const CPathAsset& p)
{
    std::vector<std::pair<float, float>> out;
    for (int32_t i = 0; i < p.GetPointCount(); ++i) out.emplace_back(p.GetPoint(i).x, p.GetPoint(i).y);
    return out;
}

void expect_only_free_or_blocked(const CMotionGrid& g)
{
    for (int32_t i = 0; i < g.m_cell_count; ++i) EXPECT_TRUE(g.m_cells[i] == 0 || g.m_cells[i] == -1) << i;
}

TEST_F(MpGridTest, CreationRefusesEmptyGridsAndReusesTheLowestSlot)
{
    struct Case {
        int32_t h, v, w, ht;
    } bad[] = {{0, 4, 16, 16}, {4, -1, 16, 16}, {4, 4, 0, 16}, {4, 4, 16, -3}, {70000, 70000, 1, 1}};
    std::string console;
    DebugConsole().SetCapture(&console);
    for (const Case& c : bad) {
        SCOPED_TRACE(testing::Message() << c.h << "x" << c.v << " of " << c.w << "x" << c.ht);
        const size_t before = console.size();
        EXPECT_EQ(Grid_Create(0, 0, c.h, c.v, c.w, c.ht), -1);
        EXPECT_NE(console.find("mp_grid_create", before), std::string::npos);
    }
    DebugConsole().SetCapture(nullptr);
    EXPECT_EQ(MpGridTable().count, 0);

    EXPECT_EQ(Grid_Create(0, 0, 2, 2, 8, 8), 0);
    EXPECT_EQ(Grid_Create(0, 0, 2, 2, 8, 8), 1);
    Grid_Destroy(0);
    EXPECT_EQ(Grid_At(0), nullptr);
    EXPECT_EQ(Grid_GetCell(0, 0, 0), -1);  // an empty slot reads like a blocked cell
    EXPECT_EQ(Grid_Create(0, 0, 2, 2, 8, 8), 0);
    EXPECT_EQ(MpGridTable().count, 2);
    EXPECT_EQ(Grid_GetCell(1, 2, 0), -1);  // outside the cells
    EXPECT_EQ(Grid_GetCell(1, 1, 1), 0);
}

TEST_F(MpGridTest, RectanglesCoverTheCellsTheirCornersFallIn)
{
    CMotionGrid* g = Grid_At(Grid_Create(100, 50, 4, 3, 10, 10));
    // Corners in either order; the far corner 139 is clamped to the last column.
    g->FillRectangle(139, 61, 111, 50, -1);
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(g->Cell(x, y), (x >= 1 && y <= 1) ? -1 : 0) << x << "," << y;
    // Wholly outside on the right: nothing changes.
    g->ClearAll();
    g->FillRectangle(150, 50, 160, 60, -1);
    for (int32_t i = 0; i < g->m_cell_count; ++i) EXPECT_EQ(g->m_cells[i], 0);
}

TEST_F(MpGridTest, StartsJustOutsideTruncateIntoTheGrid)
{
    CMotionGrid* g = Grid_At(Grid_Create(100, 100, 4, 4, 16, 16));
    CPathAsset path;
    path.AddPoint(1, 2, 3);
    // 5 pixels left of the edge is column 0; 20 pixels left is outside and changes nothing.
    EXPECT_TRUE(g->FindPath(&path, 95, 104, 120, 104, false));
    EXPECT_EQ(points(path), (std::vector<std::pair<float, float>>{{95, 104}, {120, 104}}));
    CPathAsset untouched;
    untouched.AddPoint(1, 2, 3);
    EXPECT_FALSE(g->FindPath(&untouched, 80, 104, 120, 104, false));
    ASSERT_EQ(untouched.GetPointCount(), 1);
    EXPECT_EQ(untouched.GetPoint(0).speed, 3.0f);
    // A blocked goal answers false too.
    g->Cell(1, 0) = -1;
    EXPECT_FALSE(g->FindPath(&untouched, 104, 104, 120, 104, false));
}

TEST_F(MpGridTest, SearchRoutesAroundAWallAndResetsTheMarks)
{
    // 5 x 5 cells of 10: a wall down column 2 with a gap in the bottom row.
    CMotionGrid* g = Grid_At(Grid_Create(0, 0, 5, 5, 10, 10));
    for (int32_t y = 0; y < 4; ++y) g->Cell(2, y) = -1;
    CPathAsset path;
    ASSERT_TRUE(g->FindPath(&path, 5, 5, 45, 5, false));
    EXPECT_FALSE(path.GetClosed());
    EXPECT_EQ(path.GetKind(), 0);
    const auto got = points(path);
    ASSERT_EQ(got.size(), 13u);  // start, 11 cell centres, goal
    EXPECT_EQ(got.front(), std::make_pair(5.0f, 5.0f));
    EXPECT_EQ(got.back(), std::make_pair(45.0f, 5.0f));
    // Through the gap at the bottom of the wall.
    EXPECT_EQ(got[6], std::make_pair(25.0f, 45.0f));
    for (const auto& p : got) EXPECT_FALSE(p.first == 25.0f && p.second < 40.0f);
    expect_only_free_or_blocked(*g);

    // With diagonals the route is shorter, still through the gap.
    ASSERT_TRUE(g->FindPath(&path, 5, 5, 45, 5, true));
    EXPECT_LT(path.GetPointCount(), 13);
    expect_only_free_or_blocked(*g);

    // No way at all: false, and the marks are gone too.
    g->Cell(2, 4) = -1;
    EXPECT_FALSE(g->FindPath(&path, 5, 5, 45, 5, true));
    expect_only_free_or_blocked(*g);
}

TEST_F(MpGridTest, EqualRoutesResolveByTheWalkBackOrder)
{
    CMotionGrid* g = Grid_At(Grid_Create(0, 0, 3, 3, 10, 10));
    CPathAsset path;
    ASSERT_TRUE(g->FindPath(&path, 5, 5, 25, 25, false));
    // From the goal the walk back prefers west, then north: down the first column, then across.
    EXPECT_EQ(points(path), (std::vector<std::pair<float, float>>{
                                {5, 5}, {5, 15}, {5, 25}, {15, 25}, {25, 25}}));
    // Start and goal in one cell: the two points alone.
    ASSERT_TRUE(g->FindPath(&path, 1, 2, 8, 9, true));
    EXPECT_EQ(points(path), (std::vector<std::pair<float, float>>{{1, 2}, {8, 9}}));
}

TEST_F(MpGridTest, DiagonalsDoNotCutCorners)
{
    CMotionGrid* g = Grid_At(Grid_Create(0, 0, 2, 2, 10, 10));
    g->Cell(1, 0) = -1;
    g->Cell(0, 1) = -1;
    CPathAsset path;
    EXPECT_FALSE(g->FindPath(&path, 5, 5, 15, 15, true));
    // One side open: the diagonal is still not taken, the route goes round the corner.
    g->Cell(1, 0) = 0;
    ASSERT_TRUE(g->FindPath(&path, 5, 5, 15, 15, true));
    EXPECT_EQ(points(path), (std::vector<std::pair<float, float>>{{5, 5}, {15, 5}, {15, 15}}));
}

}  // namespace
