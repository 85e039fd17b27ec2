// Precise collisions through the instance collision queries: a 16 x 16 sprite whose only solid
// pixels are its first column, in the normal and the integer (compatibility) box modes, and the
// sampling windows and mapping rules of the tests themselves.
#include <functional>

#include "engine/core/instance.h"
#include "engine/object/bounding_box.h"
#include "engine/object/sprite_shapes.h"
#include "engine/sprite/sprite_install.h"
#include "tests/sprite/sprite_fixture.h"

using namespace sprite_test;

namespace {

class SpriteCollisionTest : public SpriteTest {
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Sprite_InstallShapes();
        // Frame entries are not drawn here: any page will do.
        std::vector<TPE> entries = {TPE{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0}};
        datapack::SpriteSpec column = Spec("sprColumn", 16, 16, {0});
        column.collision_kind = 1;
        column.masks = {datapack::pack_mask(16, 16, [](int32_t x, int32_t) { return x == 0; })};
        datapack::SpriteSpec box = Spec("sprBox", 16, 16, {0});
        box.collision_kind = 1;  // precise, but without masks: the whole box counts
        ASSERT_TRUE(m_file.build(entries, {column, box}));
        ASSERT_TRUE(m_file.load());
    }
    void TearDown() override
    {
        Object_SetIntegerBoundingBoxes(false);
        Object_SetSpriteShapes(nullptr);
        SpriteTest::TearDown();
    }
    // The collector owns an instance from its construction and walks it at every collection,
    // so the test leaves it to the collector, as the game does, rather than deleting it.
    CInstance* Make(float x, float y, float angle = 0.0f, int32_t sprite = 0)
    {
        CInstance* inst = new CInstance(x, y, 100000 + m_made++, 0);
        inst->m_sprite_index = sprite;
        inst->m_image_angle = angle;
        Instance_ComputeBoundingBox(inst, false);
        return inst;
    }
    int32_t m_made = 0;
};

TEST_F(SpriteCollisionTest, RecordKeepsTheMaskInPlace)
{
    const CSprite* s = Sprite_AtIndex(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->dataMaskCount, 1);
    EXPECT_TRUE(s->separateMasks);  // as many masks as frames
    const uint8_t* m = s->GetCollisionMask(5);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(s->PointInMask(0, 15, m));
    EXPECT_FALSE(s->PointInMask(1, 0, m));
    EXPECT_FALSE(s->PointInMask(-1, 0, m));
    EXPECT_FALSE(s->PointInMask(0, 16, m));
    EXPECT_TRUE(s->PointInMask(3, 3, nullptr));
}

TEST_F(SpriteCollisionTest, QueriesGiveTheAnswersOfBothBoxModes)
{
    struct Case {
        const char* what;
        bool normal, integer;
        std::function<bool(CInstance*)> query;
    };
    const Case cases[] = {
        {"point on the column", true, true, [](CInstance* i) { return Instance_CollisionPoint(i, 100.5f, 108, true); }},
        {"point beside it", false, false, [](CInstance* i) { return Instance_CollisionPoint(i, 101.5f, 108, true); }},
        // The rectangle ends at 100.2: no pixel centre inside it normally; whole pixels count
        // in the integer mode.
        {"rectangle touching the column", false, true,
         [](CInstance* i) { return Instance_CollisionRectangle(i, 95, 105, 100.2f, 110, true); }},
        {"rectangle right of it", false, false,
         [](CInstance* i) { return Instance_CollisionRectangle(i, 101, 100, 110, 115, true); }},
        {"line across", true, true, [](CInstance* i) { return Instance_CollisionLine(i, 90, 105, 120, 105, true); }},
        {"line down the column", true, true,
         [](CInstance* i) { return Instance_CollisionLine(i, 100.4f, 90, 100.4f, 120, true); }},
        {"line down column 3", false, false,
         [](CInstance* i) { return Instance_CollisionLine(i, 103, 90, 103, 120, true); }},
        {"ellipse over the column", true, true,
         [](CInstance* i) { return Instance_CollisionEllipse(i, 90, 100, 110, 110, true); }},
        {"ellipse right of it", false, false,
         [](CInstance* i) { return Instance_CollisionEllipse(i, 102, 100, 120, 110, true); }},
        {"imprecise point beside it", true, true,
         [](CInstance* i) { return Instance_CollisionPoint(i, 101.5f, 108, false); }},
    };
    for (bool integer : {false, true}) {
        Object_SetIntegerBoundingBoxes(integer);
        CInstance* inst = Make(100, 100);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (integer ? " (integer boxes)" : " (normal)"));
            EXPECT_EQ(c.query(inst), integer ? c.integer : c.normal);
        }
    }
}

TEST_F(SpriteCollisionTest, TurnedSpriteMapsPointsBackIntoItsFrame)
{
    // At 90 degrees the column lies along the row just above y = 100, from x = 100 to 116.
    CInstance* inst = Make(100, 100, 90.0f);
    EXPECT_TRUE(Instance_CollisionPoint(inst, 105, 99.5f, true));
    EXPECT_FALSE(Instance_CollisionPoint(inst, 99.5f, 105, true));
    EXPECT_FALSE(Instance_CollisionPoint(inst, 105, 98.5f, true));
    // The sprite operation itself, as the rules give it.
    CSprite* s = Sprite_AtIndex(0);
    const float box[4] = {100, 84, 116, 100};
    EXPECT_TRUE(s->CollidePoint(0, box, 100, 100, 1, 1, 90, 105, 99.5f));
    EXPECT_FALSE(s->CollidePoint(0, box, 100, 100, 1, 1, 90, 99.5f, 105));
    Object_SetIntegerBoundingBoxes(true);
    inst = Make(100, 100, 90.0f);
    EXPECT_TRUE(Instance_CollisionPoint(inst, 105, 99, true));
    EXPECT_FALSE(Instance_CollisionPoint(inst, 105, 97, true));
}

TEST_F(SpriteCollisionTest, InstancesCollideWhereTheirColumnsShareASample)
{
    const struct {
        float bx;
        bool normal, integer;
    } cases[] = {{0.4f, true, true}, {0.6f, false, false}, {16.0f, false, false}};
    for (bool integer : {false, true}) {
        Object_SetIntegerBoundingBoxes(integer);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "second at x " << c.bx << (integer ? " (integer boxes)" : ""));
            CInstance* a = Make(0, 0);
            CInstance* b = Make(c.bx, 0);
            EXPECT_EQ(Instance_InstancesCollide(a, b, true), integer ? c.integer : c.normal);
        }
    }
    // A precise sprite without masks counts its whole box.
    Object_SetIntegerBoundingBoxes(false);
    EXPECT_TRUE(Instance_InstancesCollide(Make(0, 0, 0, 1), Make(10, 0, 0, 1), true));
    EXPECT_FALSE(Instance_InstancesCollide(Make(0, 0), Make(10, 0, 0, 1), true));  // the column is not in the overlap
}

TEST_F(SpriteCollisionTest, SamplingWindowsOfTheTwoFamilies)
{
    CSprite* s = Sprite_AtIndex(1);  // no masks: every accepted sample hits
    ASSERT_NE(s, nullptr);
    const float a1[4] = {10, 10, 12, 12}, b1[4] = {11, 10, 13, 12};
    const float a2[4] = {10, 10, 11, 11}, b2[4] = {11, 10, 12, 11};
    // Sprites placed so that every sample of the window lies inside both frames.
    EXPECT_TRUE(s->CollideSprite(0, a1, 0, 0, 1, 1, 0, s, 0, b1, 0, 0, 1, 1, 0));
    EXPECT_FALSE(s->CollideSprite(0, a2, 0, 0, 1, 1, 0, s, 0, b2, 0, 0, 1, 1, 0));  // touching only at x = 11
    EXPECT_TRUE(s->CollideSpriteCompat(0, a2, 0, 0, 1, 1, 0, s, 0, b2, 0, 0, 1, 1, 0));
    // Any zero scale gives nothing in both families.
    EXPECT_FALSE(s->CollideSprite(0, a1, 0, 0, 0, 1, 0, s, 0, b1, 0, 0, 1, 1, 0));
    EXPECT_FALSE(s->CollideSpriteCompat(0, a1, 0, 0, 1, 1, 0, s, 0, b1, 0, 0, 1, 0, 0));
    // Without a mask the point, rectangle, line and ellipse tests answer true.
    const float r[4] = {0, 0, 1, 1};
    EXPECT_TRUE(s->CollidePoint(0, a1, 0, 0, 1, 1, 0, 500, 500));
    EXPECT_TRUE(s->CollideRect(0, a1, 0, 0, 1, 1, 0, r));
    EXPECT_TRUE(s->CollideEllipse(0, a1, 0, 0, 1, 1, 0, r));
}

TEST_F(SpriteCollisionTest, PointEdgesOfBothFamilies)
{
    CSprite* s = Sprite_AtIndex(0);
    const float whole[4] = {0, 0, 15, 15};
    s->CreateCollisionMask(true, 1, whole, 3, 0);  // refused: game-data frames keep their masks
    EXPECT_EQ(s->maskCount, 0);
    const float box[4] = {0, 0, 16, 16};
    EXPECT_TRUE(s->CollidePoint(0, box, 0, 0, 1, 1, 0, 0.9f, 3));
    EXPECT_FALSE(s->CollidePoint(0, box, 0, 0, 1, 1, 0, 1.0f, 3));
    EXPECT_FALSE(s->CollidePoint(0, box, 0, 0, 1, 1, 0, 16.0f, 3));
    EXPECT_TRUE(s->CollidePointCompat(0, box, 0, 0, 1, 1, 0, 0, 3));   // 0 + 0.5 floored
    EXPECT_FALSE(s->CollidePointCompat(0, box, 0, 0, 1, 1, 0, 1, 3));
    // A horizontal compatibility line is the rectangle it spans.
    EXPECT_TRUE(s->CollideLineCompat(0, box, 0, 0, 1, 1, 0, 0, 7, 40, 7));
    EXPECT_FALSE(s->CollideLineCompat(0, box, 0, 0, 1, 1, 0, 5, 7, 40, 7));
}

}  // namespace
