// Bounding boxes and hit tests in both box modes, at their edges.
#include "engine/object/bounding_box.h"

#include <algorithm>
#include <cmath>

#include "object_test_support.h"

namespace {

class BoxTest : public ObjectWorldTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        Object_SetIntegerBoundingBoxes(false);
        m_sprites.sprites[0] = box_sprite(0, 0, 15, 15);       // rectangle
        m_sprites.sprites[1] = box_sprite(0, 0, 15, 15, 2, 8, 8);  // rotated rectangle, centred
        load({object_spec("oBox")});
    }
    void TearDown() override
    {
        Object_SetIntegerBoundingBoxes(false);
        ObjectWorldTest::TearDown();
    }
    CInstance* at(float x, float y, int32_t sprite = 0)
    {
        CInstance* inst = make(0, x, y);
        Instance_SetSpriteIndex(inst, sprite);
        Instance_ComputeBoundingBox(inst, false);
        return inst;
    }
};

TEST_F(BoxTest, BoxEdgesInBothModes)
{
    CInstance* a = at(10, 0);
    EXPECT_FLOAT_EQ(a->m_bbox[0], 10.0f);
    EXPECT_FLOAT_EQ(a->m_bbox[2], 26.0f);
    Object_SetIntegerBoundingBoxes(true);
    Instance_ComputeBoundingBox(a, false);
    EXPECT_FLOAT_EQ(a->m_bbox[0], 10.0f);
    EXPECT_FLOAT_EQ(a->m_bbox[2], 25.0f);
    EXPECT_FLOAT_EQ(a->m_bbox[3], 15.0f);
    // A mirrored instance keeps its width with the edges in order.
    Object_SetIntegerBoundingBoxes(false);
    Instance_SetImageXScale(a, -1.0f);
    Instance_ComputeBoundingBox(a, false);
    EXPECT_FLOAT_EQ(a->m_bbox[0], -6.0f);
    EXPECT_FLOAT_EQ(a->m_bbox[2], 10.0f);
    EXPECT_EQ(a->m_inst_flags & k_IfBoxDirty, 0u);
}

TEST_F(BoxTest, NoShapeCollapsesToThePositionAndNeverCollides)
{
    CInstance* a = at(4, 5, 99);
    EXPECT_FLOAT_EQ(a->m_bbox[0], 4.0f);
    EXPECT_FLOAT_EQ(a->m_bbox[3], 5.0f);
    EXPECT_FALSE(Instance_CollisionPoint(a, 4, 5, false));
}

TEST_F(BoxTest, PointTestsAtTheRightEdge)
{
    CInstance* a = at(10, 0);  // float box 10..26, whole-pixel box 10..25
    const struct {
        bool integer;
        float x;
        bool hit;
    } cases[] = {{false, 10, true}, {false, 25.9f, true}, {false, 26, false}, {false, 9.99f, false},
                 {true, 25, true},  {true, 25.9f, true},  {true, 26, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.integer << " " << c.x);
        Object_SetIntegerBoundingBoxes(c.integer);
        a->m_inst_flags |= k_IfBoxDirty;
        EXPECT_EQ(Instance_CollisionPoint(a, c.x, 5, false), c.hit);
    }
    a->m_inst_flags |= k_IfDeleted;
    EXPECT_FALSE(Instance_CollisionPoint(a, 12, 5, false));
}

TEST_F(BoxTest, RectangleTestsNeedAPixelCentreWithoutTheOption)
{
    CInstance* a = at(10, 0);  // 10..26
    // A strip 0.3 wide between two pixel centres overlaps the box but holds no centre.
    EXPECT_FALSE(Instance_CollisionRectangle(a, 11.6f, 0, 11.9f, 20, false));
    EXPECT_TRUE(Instance_CollisionRectangle(a, 11.4f, 0, 11.6f, 20, false));
    EXPECT_FALSE(Instance_CollisionRectangle(a, 26, 0, 30, 20, false));
    Object_SetIntegerBoundingBoxes(true);
    a->m_inst_flags |= k_IfBoxDirty;
    // Touching the last covered pixel counts.
    EXPECT_TRUE(Instance_CollisionRectangle(a, 25, 0, 30, 20, false));
    EXPECT_FALSE(Instance_CollisionRectangle(a, 26, 0, 30, 20, false));
    EXPECT_TRUE(Instance_CollisionRectangle(a, 11.6f, 0, 11.9f, 20, false));
}

TEST_F(BoxTest, ZeroHeightEllipseIsARectangleQuery)
{
    CInstance* a = at(10, 0);
    EXPECT_EQ(Instance_CollisionEllipse(a, 0, 5, 40, 5, false), Instance_CollisionRectangle(a, 0, 5, 40, 5, false));
    // An ellipse whose box covers a corner of the instance box only outside the ellipse.
    EXPECT_FALSE(Instance_CollisionEllipse(a, 24, 14, 44, 44, false));
    EXPECT_TRUE(Instance_CollisionEllipse(a, 22, 12, 40, 40, false));
    EXPECT_TRUE(Instance_CollisionEllipse(a, 0, 0, 20, 20, false));
}

TEST_F(BoxTest, LinesAreClippedToTheBox)
{
    CInstance* a = at(10, 10);  // 10..26 x 10..26
    EXPECT_TRUE(Instance_CollisionLine(a, 0, 0, 40, 40, false));
    EXPECT_FALSE(Instance_CollisionLine(a, 0, 0, 40, 5, false));
    EXPECT_FALSE(Instance_CollisionLine(a, 0, 30, 9, 30, false));
    EXPECT_TRUE(Instance_CollisionLine(a, 20, 0, 20, 40, false));
}

TEST_F(BoxTest, RotatedRectanglesDecideInsideTheirBox)
{
    CInstance* a = at(50, 50, 1);  // 16 x 16 centred on (50, 50)
    Instance_SetImageAngle(a, 45.0f);
    Instance_ComputeBoundingBox(a, false);
    // The box of the turned square reaches about 11.3 from the centre; its corner region
    // lies outside the diamond.
    EXPECT_TRUE(Instance_CollisionPoint(a, 50, 50, false));
    EXPECT_TRUE(Instance_CollisionPoint(a, 60, 50, false));
    EXPECT_FALSE(Instance_CollisionPoint(a, 59, 41, false));
    EXPECT_FALSE(Instance_CollisionRectangle(a, 57, 40, 60, 43, false));
    CInstance* b = at(62, 50, 0);  // an axis-aligned 16 x 16 box from (62, 50)
    EXPECT_FALSE(Instance_InstancesCollide(a, b, true));
    Instance_SetPosition(b, 60, 48);
    EXPECT_TRUE(Instance_InstancesCollide(a, b, true));
}

TEST_F(BoxTest, TwoRectanglesUseTheirBoxesInBothModes)
{
    CInstance* a = at(0, 0);
    CInstance* b = at(16, 0);  // float boxes touch at 16
    EXPECT_FALSE(Instance_InstancesCollide(a, b, true));
    Instance_SetPosition(b, 15.6f, 0);
    // Overlap 15.6..16 holds no pixel centre.
    EXPECT_FALSE(Instance_InstancesCollide(a, b, true));
    Instance_SetPosition(b, 15.4f, 0);
    EXPECT_TRUE(Instance_InstancesCollide(a, b, true));
    Object_SetIntegerBoundingBoxes(true);
    Instance_SetPosition(b, 15, 0);
    a->m_inst_flags |= k_IfBoxDirty;
    EXPECT_TRUE(Instance_InstancesCollide(a, b, true));
    Instance_SetPosition(b, 16, 0);
    EXPECT_FALSE(Instance_InstancesCollide(a, b, true));
    EXPECT_FALSE(Instance_InstancesCollide(a, a, true));
}

// Fractional boxes meet where their overlap holds a pixel centre on both axes:
// floor(max(left) + 0.49999) differs from floor(min(right) + 0.5), and the same down. The boxes of
// a pair of 16-pixel squares are swept across each other in tenths of a pixel, at small and
// negative places, near 2^23 (where a float still holds a tenth only roughly) and past 2^24 (where
// floats are two apart); the general test, the one-box test and the test of many places at once
// must all give the rule's answer.
TEST_F(BoxTest, FractionalBoxesMeetWhereTheirOverlapHoldsAPixelCentre)
{
    const auto rule = [](const float* p, const float* q) {
        if (q[0] >= p[2] || p[0] >= q[2] || q[1] >= p[3] || p[1] >= q[3]) return false;
        if (std::floor(std::max(p[0], q[0]) + 0.49999f) == std::floor(std::min(p[2], q[2]) + 0.5f)) return false;
        if (std::floor(std::max(p[1], q[1]) + 0.49999f) == std::floor(std::min(p[3], q[3]) + 0.5f)) return false;
        return true;
    };
    // Hand-worked cases first: the overlap 15.4..16 holds the centre 15.5, 15.6..16 none; at
    // -100.3 the overlap -84.7..-84.3 holds -84.5; past 2^24 an overlap of two holds one.
    const struct {
        float x, y, dx, dy;
        bool meet;
    } cases[] = {{0, 0, 15.4f, 0, true},         {0, 0, 15.6f, 0, false},       {0, 0, -15.4f, 3, true},
                 {0, 0, 0, 15.6f, false},        {-100.3f, 0, 15.6f, 0, true},  {16777216.0f, 5, 14, 0, true},
                 {16777216.0f, 5, 16, 0, false}, {3, 16777216.0f, 0, 14, true}, {3, 16777216.0f, 2, 16, false}};
    CInstance* a = at(0, 0);
    CInstance* b = at(0, 0);
    const auto place = [&](float ax, float ay, float bx, float by) {
        Instance_SetPosition(a, ax, ay);
        Instance_SetPosition(b, bx, by);
        Instance_ComputeBoundingBox(a, false);
        Instance_ComputeBoundingBox(b, false);
    };
    const auto check = [&](bool expected) {
        EXPECT_EQ(Instance_InstancesCollide(a, b, true), expected);
        bool decided = false;
        EXPECT_EQ(Instance_BoxCollides(a, a->m_bbox, Instance_BoxShape(a), b, Instance_BoxShape(b), &decided), expected);
        EXPECT_TRUE(decided);
        uint8_t state = k_BoxPending;
        Instance_BoxCollidesPending(a, a->m_bbox, 1, Instance_BoxShape(a), b, Instance_BoxShape(b), false, &state);
        EXPECT_EQ(state, expected ? k_BoxMet : k_BoxPending);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.dx << " " << c.dy);
        place(c.x, c.y, c.x + c.dx, c.y + c.dy);
        EXPECT_EQ(rule(a->m_bbox, b->m_bbox), c.meet);
        check(c.meet);
    }
    int met = 0, missed = 0, strips = 0;
    for (const float origin : {-3.7f, -0.26f, 0.0f, 0.5f, 12.25f, 1000000.3f, 8388600.5f, 16777216.0f}) {
        for (int tenth = -170; tenth <= 170; ++tenth) {
            const float d = float(tenth) / 10.0f;
            SCOPED_TRACE(testing::Message() << origin << " " << d);
            place(origin, -origin, origin + d, -origin + d * 0.5f);
            const bool expected = rule(a->m_bbox, b->m_bbox);
            (expected ? met : missed) += 1;
            const float* p = a->m_bbox;
            const float* q = b->m_bbox;
            if (!expected && q[0] < p[2] && p[0] < q[2] && q[1] < p[3] && p[1] < q[3]) ++strips;
            check(expected);
        }
    }
    // The sweep crosses both answers many times over, and often overlaps by a strip that holds no
    // centre (the rounding decides those).
    EXPECT_GT(met, 2000);
    EXPECT_GT(missed, 200);
    EXPECT_GT(strips, 40);
}

TEST_F(BoxTest, ABadBoundRaisesTheError)
{
    CInstance* a = at(0, 0);
    Instance_SetImageXScale(a, std::numeric_limits<float>::infinity());
    Instance_ComputeBoundingBox(a, false);
    ASSERT_EQ(ObjectRaisedErrors().size(), 1u);
    EXPECT_NE(ObjectRaisedErrors()[0].find("with Object Index 0 (oBox) with invalid bound"), std::string::npos);
}

} // namespace
