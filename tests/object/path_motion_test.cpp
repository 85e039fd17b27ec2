// Path assets, the path table and its chunk reader, path following with its end actions, and
// the motion rows that need only the object world.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/object/bounding_box.h"
#include "engine/object/motion.h"
#include "engine/object/path_asset.h"
#include "engine/script/builtin_rows.h"
#include "object_test_support.h"
#include "tools/datapack/lib/path_writer.h"

namespace {

CPathAsset straight(std::vector<PathPoint> points, bool closed)
{
    CPathAsset p;
    p.SetClosed(closed);
    for (const PathPoint& q : points) p.AddPoint(q.x, q.y, q.speed);
    return p;
}

std::vector<std::vector<float>> internal_xy(const CPathAsset& p)
{
    std::vector<std::vector<float>> out;
    for (const PathInternalPoint& q : p.InternalPoints()) out.push_back({q.x, q.y});
    return out;
}

TEST(PathAsset, ClosedStraightPathReturnsToItsFirstPoint)
{
    CPathAsset p = straight({{0, 0, 100}, {30, 0, 100}, {30, 40, 100}}, true);
    EXPECT_EQ(internal_xy(p), (std::vector<std::vector<float>>{{0, 0}, {30, 0}, {30, 40}, {0, 0}}));
    EXPECT_FLOAT_EQ(p.GetLength(), 30.0f + 40.0f + 50.0f);
    // Halfway along the closing side (from (30, 40) back to (0, 0)).
    PathPoint q = p.GetPosition((70.0f + 25.0f) / 120.0f);
    EXPECT_NEAR(q.x, 15.0f, 1e-4);
    EXPECT_NEAR(q.y, 20.0f, 1e-4);
}

TEST(PathAsset, SmoothOpenPathStartsAndEndsOnItsEndPoints)
{
    CPathAsset p = straight({{0, 0, 100}, {50, 80, 50}, {100, 0, 100}}, false);
    p.SetKind(1);
    p.SetPrecision(0);
    EXPECT_EQ(internal_xy(p), (std::vector<std::vector<float>>{{0, 0}, {100, 0}}));
    p.SetPrecision(4);
    ASSERT_GT(p.InternalPoints().size(), 3u);
    EXPECT_EQ(internal_xy(p).front(), (std::vector<float>{0, 0}));
    EXPECT_EQ(internal_xy(p).back(), (std::vector<float>{100, 0}));
    // The curve's middle is the quadratic midpoint of (25, 40), (50, 80), (75, 40).
    PathPoint m = p.GetPosition(0.5f);
    EXPECT_NEAR(m.x, 50.0f, 0.5f);
    EXPECT_NEAR(m.y, 60.0f, 0.5f);
    EXPECT_NEAR(m.speed, 62.5f, 1.0f);
    // A smooth path falls back to straight for kinds other than 0 and 1.
    for (int32_t kind : {2, -1}) {
        p.SetKind(kind);
        EXPECT_EQ(p.GetKind(), 0);
    }
}

TEST(PathAsset, OutOfRangeReadsAndDegeneratePaths)
{
    CPathAsset empty;
    EXPECT_FLOAT_EQ(empty.GetPoint(-1).speed, 1.0f);
    EXPECT_FLOAT_EQ(empty.GetPoint(-1).x, 0.0f);
    EXPECT_FLOAT_EQ(empty.GetPosition(0.3f).speed, 100.0f);
    EXPECT_FLOAT_EQ(empty.GetLength(), 0.0f);

    CPathAsset one = straight({{7, 9, 40}}, false);
    for (float t : {0.0f, 0.4f, 1.0f}) {
        EXPECT_FLOAT_EQ(one.GetPosition(t).x, 7.0f);
        EXPECT_FLOAT_EQ(one.GetPosition(t).speed, 40.0f);
    }
    CPathAsset same = straight({{5, 5, 100}, {5, 5, 100}}, false);
    EXPECT_FLOAT_EQ(same.GetLength(), 0.0f);
    EXPECT_FLOAT_EQ(same.GetPosition(0.7f).x, 5.0f);
}

TEST(PathAsset, PointEditsKeepTheirRanges)
{
    CPathAsset p = straight({{0, 0, 100}, {10, 0, 100}}, false);
    p.InsertPoint(3, 1, 1, 1);  // past the end: ignored
    EXPECT_EQ(p.GetPointCount(), 2);
    p.InsertPoint(2, 20, 0, 100);  // at the end: appended
    p.InsertPoint(0, -10, 0, 100);
    EXPECT_EQ(p.GetPointCount(), 4);
    EXPECT_FLOAT_EQ(p.GetPoint(0).x, -10.0f);
    EXPECT_FLOAT_EQ(p.GetLength(), 30.0f);
    p.ChangePoint(4, 0, 0, 0);
    p.DeletePoint(-1);
    EXPECT_EQ(p.GetPointCount(), 4);
    p.DeletePoint(0);
    p.Reverse();
    EXPECT_FLOAT_EQ(p.GetPoint(0).x, 20.0f);
    p.Append(p);
    EXPECT_EQ(p.GetPointCount(), 6);
    p.SetPrecision(12);
    EXPECT_EQ(p.GetPrecision(), 8);
    p.SetPrecision(-3);
    EXPECT_EQ(p.GetPrecision(), 0);
    p.ClearPoints();
    EXPECT_EQ(p.GetPointCount(), 0);
    EXPECT_FLOAT_EQ(p.GetLength(), 0.0f);
    EXPECT_FALSE(p.GetClosed());
}

TEST(PathAsset, ShapeEditsTurnAboutTheCentre)
{
    CPathAsset p = straight({{0, 0, 100}, {10, 0, 100}}, false);
    p.Rotate(90);
    EXPECT_NEAR(p.GetPoint(0).x, 5.0f, 1e-4);
    EXPECT_NEAR(p.GetPoint(0).y, 5.0f, 1e-4);
    EXPECT_NEAR(p.GetPoint(1).x, 5.0f, 1e-4);
    EXPECT_NEAR(p.GetPoint(1).y, -5.0f, 1e-4);
    CPathAsset q = straight({{0, 0, 100}, {10, 4, 100}}, false);
    q.Scale(2, 3);
    EXPECT_FLOAT_EQ(q.GetPoint(0).x, -5.0f);
    EXPECT_FLOAT_EQ(q.GetPoint(1).y, 8.0f);
    q.Mirror();
    EXPECT_FLOAT_EQ(q.GetPoint(0).x, 15.0f);
    q.Flip();
    EXPECT_FLOAT_EQ(q.GetPoint(0).y, 8.0f);
    q.Shift(1, 1);
    EXPECT_FLOAT_EQ(q.GetPoint(0).y, 9.0f);
}

class PathTableTest : public ::testing::Test {
protected:
    void SetUp() override { Path_FreeAll(); }
    void TearDown() override
    {
        Path_FreeAll();
        DebugConsole().SetCapture(nullptr);
    }
};

TEST_F(PathTableTest, SlotsStayAfterDeletion)
{
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Path_Add(), i);
    EXPECT_STREQ(Path_GetName(3), "__newpath3");
    EXPECT_TRUE(Path_Delete(3));
    EXPECT_FALSE(Path_Delete(3));
    EXPECT_EQ(Path_Count(), 5);
    EXPECT_FALSE(Path_Exists(3));
    EXPECT_STREQ(Path_GetName(3), "<undefined>");
    EXPECT_EQ(Path_Find("__newpath3"), -1);
    EXPECT_EQ(Path_Find("__newpath4"), 4);
    std::vector<int32_t> ids;
    Path_CollectIndices(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 4}));
    EXPECT_EQ(Path_Add(), 5);  // deleted slots are not reused

    Path_AtIndex(0)->AddPoint(1, 2, 3);
    EXPECT_EQ(Path_Duplicate(3), -1);
    const int32_t copy = Path_Duplicate(0);
    EXPECT_EQ(copy, 6);
    EXPECT_FLOAT_EQ(Path_AtIndex(copy)->GetPoint(0).speed, 3.0f);
    // Assigning into an empty slot makes a path there; to itself is refused with a line.
    EXPECT_TRUE(Path_Assign(3, 0));
    EXPECT_EQ(Path_AtIndex(3)->GetPointCount(), 1);
    std::string console;
    DebugConsole().SetCapture(&console);
    EXPECT_FALSE(Path_Assign(0, 0));
    EXPECT_NE(console.find("ERROR: Can not assign a path to itself!"), std::string::npos);
    EXPECT_FALSE(Path_Assign(9, 0));
    EXPECT_FALSE(Path_Assign(1, 9));
}

// The chunk datapack writes, read back by the loader.
struct PathFile {
    std::vector<uint8_t> bytes;
    ReadErrors errors;
    bool load(uint32_t cut = 0)
    {
        uint32_t length = uint32_t(bytes[12]) | uint32_t(bytes[13]) << 8 | uint32_t(bytes[14]) << 16 |
                          uint32_t(bytes[15]) << 24;
        length -= cut;
        GameDataState game;
        DataReader r(bytes.data(), uint32_t(bytes.size()) - cut, 16, length, &errors);
        ChunkContext chunk{0, "PATH", r, game};
        Path_Load(chunk);
        return !errors.failed();
    }
};

PathFile write(const std::vector<datapack::PathSpec>& specs)
{
    datapack::DataFileWriter w;
    datapack::write_path_chunk(w, specs);
    PathFile f;
    std::string error;
    EXPECT_TRUE(w.finish(&f.bytes, &error)) << error;
    return f;
}

TEST_F(PathTableTest, ChunkRoundTrip)
{
    datapack::PathSpec a;
    a.name = "pLine";
    a.closed = false;
    a.points = {{0, 0, 100}, {100, 0, 50}};
    datapack::PathSpec gap;
    gap.present = false;
    datapack::PathSpec b;
    b.name = "pCurve";
    b.kind = 1;
    b.closed = true;
    b.precision = 6;
    b.points = {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}};
    PathFile f = write({a, gap, b});
    ASSERT_TRUE(f.load());
    ASSERT_EQ(Path_Count(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(Path_Find("pCurve"), 2);
    CPathAsset* line = Path_AtIndex(0);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->GetClosed());
    EXPECT_FLOAT_EQ(line->GetLength(), 100.0f);
    EXPECT_FLOAT_EQ(line->GetSpeedAt(0.5f), 75.0f);
    CPathAsset* curve = Path_AtIndex(2);
    EXPECT_EQ(curve->GetKind(), 1);
    EXPECT_TRUE(curve->GetClosed());
    EXPECT_EQ(curve->GetPrecision(), 6);
    EXPECT_EQ(curve->GetPointCount(), 3);
}

TEST_F(PathTableTest, CutShortChunkIsRefused)
{
    datapack::PathSpec a;
    a.name = "pLong";
    for (int i = 0; i < 20; ++i) a.points.push_back({float(i), 0, 100});
    PathFile f = write({a});
    // The name string sits after the records; keep it, cut the point list short instead by
    // claiming more points than the file holds.
    const uint32_t record = uint32_t(f.bytes[20]) | uint32_t(f.bytes[21]) << 8 | uint32_t(f.bytes[22]) << 16 |
                            uint32_t(f.bytes[23]) << 24;
    f.bytes[record + 16] = 0xFF;
    f.bytes[record + 17] = 0xFF;
    EXPECT_FALSE(f.load());
    EXPECT_EQ(Path_AtIndex(0), nullptr);
}

// ---- following ----

class PathFollowTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        Path_FreeAll();
        load({object_spec("oMover")});
        m_line = Path_Add();
        Path_AtIndex(m_line)->SetClosed(false);
        Path_AtIndex(m_line)->AddPoint(0, 0, 100);
        Path_AtIndex(m_line)->AddPoint(100, 0, 100);
    }
    void TearDown() override
    {
        Path_FreeAll();
        Builtin_ClearSupplied();
        ObjectWorldTest::TearDown();
    }
    int32_t m_line = -1;
};

TEST_F(PathFollowTest, EndActionsAtTheEnd)
{
    struct Case {
        int32_t action;
        float position;  // after the step that reaches the end
        int32_t index;   // path index afterwards (0 still following)
        float speed;     // path speed afterwards
        float origin_x;
    };
    const Case cases[] = {
        {0, 1.0f, -1, 50.0f, 10.0f}, {1, 0.0f, 0, 50.0f, 10.0f}, {2, 0.0f, 0, 50.0f, 110.0f},
        {3, 1.0f, 0, -50.0f, 10.0f}, {7, 1.0f, -1, 50.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        CInstance* inst = make(0, 10, 20);
        Instance_StartPath(inst, m_line, 50.0f, 1.0f, 0.0f, true, c.action);
        EXPECT_TRUE(Instance_FollowsPath(inst));
        EXPECT_FALSE(Instance_AdvancePath(inst));
        EXPECT_FLOAT_EQ(Instance_PathRecord(inst)->path_position, 0.5f);
        EXPECT_FLOAT_EQ(inst->m_x, 60.0f);
        EXPECT_TRUE(Instance_AdvancePath(inst));
        const PathRecord* p = Instance_PathRecord(inst);
        EXPECT_FLOAT_EQ(p->path_position, c.position);
        EXPECT_EQ(p->path_index, c.index < 0 ? -1 : m_line);
        EXPECT_FLOAT_EQ(p->path_speed, c.speed);
        EXPECT_FLOAT_EQ(p->path_start_x, c.origin_x);
        EXPECT_FLOAT_EQ(inst->m_x, c.origin_x + 100.0f * c.position);
        EXPECT_FLOAT_EQ(inst->m_speed, 0.0f);
    }
}

TEST_F(PathFollowTest, RotatedScaledAndAbsoluteStarts)
{
    CInstance* inst = make(0, 10, 20);
    // Turned 90 degrees counter-clockwise on the screen: the path runs upwards, twice as long.
    Instance_StartPath(inst, m_line, 50.0f, 2.0f, 90.0f, true, 0);
    Instance_AdvancePath(inst);
    EXPECT_NEAR(Instance_PathRecord(inst)->path_position, 0.25f, 1e-6);
    EXPECT_NEAR(inst->m_x, 10.0f, 1e-4);
    EXPECT_NEAR(inst->m_y, 20.0f - 50.0f, 1e-4);
    // Absolute, backwards: placed on the path's end, origin at its first point.
    CInstance* b = make(0, 70, 70);
    Instance_StartPath(b, m_line, -10.0f, 1.0f, 0.0f, false, 0);
    EXPECT_FLOAT_EQ(b->m_x, 100.0f);
    EXPECT_FLOAT_EQ(b->m_y, 0.0f);
    EXPECT_FLOAT_EQ(Instance_PathRecord(b)->path_position, 1.0f);
}

TEST_F(PathFollowTest, RefusedStartsLeaveNoPath)
{
    CInstance* inst = make(0, 10, 20);
    const int32_t empty = Path_Add();
    for (int32_t path : {empty, 99}) {
        Instance_StartPath(inst, path, 4.0f, 1.0f, 0.0f, true, 0);
        EXPECT_FALSE(Instance_FollowsPath(inst));
    }
    Instance_StartPath(inst, m_line, 4.0f, -1.0f, 0.0f, true, 0);
    EXPECT_EQ(Instance_PathRecord(inst)->path_index, -1);
    EXPECT_FALSE(Instance_AdvancePath(inst));
}

TEST_F(PathFollowTest, ScaleZeroDoesNotAdvance)
{
    CInstance* inst = make(0, 10, 20);
    Instance_StartPath(inst, m_line, 4.0f, 1.0f, 0.0f, true, 0);
    Instance_SetPathField(inst, PathField::PathScale, 0.0);
    EXPECT_FALSE(Instance_AdvancePath(inst));
    EXPECT_FLOAT_EQ(Instance_PathRecord(inst)->path_position, 0.0f);
    EXPECT_FLOAT_EQ(inst->m_x, 10.0f);
    EXPECT_FALSE(std::isnan(inst->m_hspeed));
}

RValue call(const char* name, CInstance* self, std::vector<double> args)
{
    std::vector<RValue> values(args.size() + 4);
    for (size_t i = 0; i < args.size(); ++i) value_from_real(&values[i], args[i]);
    for (size_t i = args.size(); i < values.size(); ++i) value_from_undefined(&values[i]);
    RValue result;
    value_from_real(&result, 0);
    BuiltinFn f = Builtin_Supplied(name);
    EXPECT_NE(f, nullptr) << name;
    if (f) f(result, self, self, int(args.size()), values.data());
    return result;
}

TEST_F(PathFollowTest, MotionRows)
{
    Motion_SupplyBuiltins();
    CInstance* inst = make(0, 10, 20);
    call("motion_set", inst, {-90, 3});
    EXPECT_FLOAT_EQ(inst->m_direction, 270.0f);
    EXPECT_NEAR(inst->m_vspeed, 3.0f, 1e-5);
    call("motion_add", inst, {0, 4});
    EXPECT_NEAR(inst->m_speed, 5.0f, 1e-5);
    call("move_towards_point", inst, {10, 50, 2});
    EXPECT_NEAR(inst->m_vspeed, 2.0f, 1e-5);
    EXPECT_NEAR(inst->m_hspeed, 0.0f, 1e-5);
    // Nothing is solid: contact moves the rounded maximum distance (2.5 rounds to 2).
    call("move_contact_solid", inst, {0, 2.5});
    EXPECT_FLOAT_EQ(inst->m_x, 12.0f);
    call("move_snap", inst, {8, 8});
    EXPECT_FLOAT_EQ(inst->m_x, 16.0f);
    EXPECT_FLOAT_EQ(inst->m_y, 16.0f);
    Instance_SetPosition(inst, -30, 250);
    call("move_wrap", inst, {1, 1, 10});
    EXPECT_FLOAT_EQ(inst->m_x, 190.0f);  // room 200 wide
    EXPECT_FLOAT_EQ(inst->m_y, 130.0f);  // room 100 high
    call("path_start", inst, {double(m_line), 4, 0, 0});
    EXPECT_TRUE(Instance_FollowsPath(inst));
    call("path_end", inst, {});
    EXPECT_FALSE(Instance_FollowsPath(inst));
    // Outside an instance the path rows raise their message.
    ObjectRaisedErrors().clear();
    call("path_end", nullptr, {});
    ASSERT_EQ(ObjectRaisedErrors().size(), 1u);
    EXPECT_EQ(ObjectRaisedErrors()[0], "path_end :: function cannot be called from outside the scope of an instance");
}

TEST_F(PathFollowTest, MoveRandomWithASpanOfZeroKeepsTheLowerBound)
{
    Motion_SupplyBuiltins();
    m_sprites.sprites[4] = box_sprite(0, 0, 15, 15);
    datapack::ObjectSpec o = object_spec("oBox");
    o.sprite = 4;
    load({o});
    CInstance* inst = make(0, 40, 30);
    Instance_ComputeBoundingBox(inst, false);
    const float width = inst->m_bbox[2] - inst->m_bbox[0];
    // A room exactly as wide as the box: the horizontal span is 0.
    RoomStandIn tight(int32_t(width), 100);
    Room_SetCurrent(&tight);
    const float lower = std::nearbyint(inst->m_x - inst->m_bbox[0]);
    for (int i = 0; i < 5; ++i) {
        call("move_random", inst, {0, 0});
        EXPECT_FLOAT_EQ(inst->m_x, lower);
        EXPECT_GE(inst->m_y, 0.0f);
    }
    Room_SetCurrent(m_room);
}

}  // namespace
