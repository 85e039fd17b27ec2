// Bounding boxes and hit tests in both box modes, at their edges.
#include "engine/object/bounding_box.h"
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

TEST_F(BoxTest, ABadBoundRaisesTheError)
{
    CInstance* a = at(0, 0);
    Instance_SetImageXScale(a, std::numeric_limits<float>::infinity());
    Instance_ComputeBoundingBox(a, false);
    ASSERT_EQ(ObjectRaisedErrors().size(), 1u);
    EXPECT_NE(ObjectRaisedErrors()[0].find("with Object Index 0 (oBox) with invalid bound"), std::string::npos);
}

} // namespace
