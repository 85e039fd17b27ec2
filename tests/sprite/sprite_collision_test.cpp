// Precise collisions through the instance collision queries: a 16 x 16 sprite whose only solid
// pixels are its first column, in the normal and the integer (compatibility) box modes, and the
// sampling windows and mapping rules of the tests themselves.
#include <algorithm>
#include <cmath>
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
        // A flat cloud: an ellipse with holes in it, its origin at the centre, solid nowhere near
        // the corners of its box.
        datapack::SpriteSpec cloud = Spec("sprCloud", 32, 8, {0});
        cloud.collision_kind = 1;
        cloud.xorigin = 16;
        cloud.yorigin = 4;
        cloud.masks = {datapack::pack_mask(32, 8, [](int32_t x, int32_t y) {
            const double dx = (x + 0.5 - 16) / 16, dy = (y + 0.5 - 4) / 4;
            return dx * dx + dy * dy < 1 && (x * 7 + y * 3) % 5 != 0;
        })};
        ASSERT_TRUE(m_file.build(entries, {column, box, cloud}));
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

// Every sample of the window taken one by one in the normal family: a sample (pixel centre) hits
// a side when it maps inside the side's box (clamped to the frame for a precise sprite) and onto a
// set bit of its mask, if it has one.
bool EverySample(const CSprite* a, float xa, float ya, float xsa, float ysa, const CSprite* b, float xb, float yb,
                 float xsb, float ysb, const float window[4])
{
    const auto hits = [](const CSprite* s, float x, float y, float xs, float ys, float sx, float sy) {
        float l = s->bboxLeft, t = s->bboxTop, r = s->bboxRight + 1.0f, btm = s->bboxBottom + 1.0f;
        if (s->collisionKind == 1) {
            l = std::max(0.0f, l), t = std::max(0.0f, t);
            r = std::min(float(s->width), r), btm = std::min(float(s->height), btm);
        }
        const float u = (sx - x) / xs + float(s->xOrigin), v = (sy - y) / ys + float(s->yOrigin);
        if (u < l || u >= r || v < t || v >= btm) return false;
        const uint8_t* mask = s->GetCollisionMask(0);
        return !mask || s->PointInMask(int32_t(u), int32_t(v), mask);
    };
    for (float sx = std::floor(window[0]) + 0.5f; sx < std::ceil(window[2]); sx += 1.0f)
        for (float sy = std::floor(window[1]) + 0.5f; sy < std::ceil(window[3]); sy += 1.0f)
            if (hits(a, xa, ya, xsa, ysa, sx, sy) && hits(b, xb, yb, xsb, ysb, sx, sy)) return true;
    return false;
}

// A large scaled cloud against a box sprite and against a small cloud, each moved along and
// around its edge in fractional steps, at scales that magnify, shrink and mirror it: the precise
// test answers what sampling every pixel of the overlap answers.
TEST_F(SpriteCollisionTest, MaskAgainstMaskAnswersWhatEverySampleAnswers)
{
    CSprite* box = Sprite_AtIndex(1);
    CSprite* cloud = Sprite_AtIndex(2);
    ASSERT_NE(cloud, nullptr);
    ASSERT_NE(cloud->GetCollisionMask(0), nullptr);
    const struct {
        CSprite* other;
        float xs, ys, oxs, oys;
    } poses[] = {{box, 9.2f, 2.0f, 0.5f, 0.5f}, {box, 9.2f, 2.0f, 1.0f, 1.0f}, {cloud, 4.5f, 3.0f, 1.0f, 1.0f},
                 {cloud, 0.7f, 0.4f, 0.3f, 0.6f}, {box, -3.0f, 2.0f, 1.0f, 1.0f}, {box, 3.0f, -2.0f, 0.5f, 1.0f}};
    int hits = 0, misses = 0;
    for (const auto& p : poses) {
        const float half_w = 16.0f * std::fabs(p.xs), half_h = 4.0f * std::fabs(p.ys);
        const float reach_w = 16.0f * std::fabs(p.oxs), reach_h = 16.0f * std::fabs(p.oys);
        for (float dx = -half_w - reach_w; dx <= half_w + reach_w; dx += half_w / 7.3f)
            for (float dy = -half_h - reach_h; dy <= half_h + reach_h; dy += half_h / 5.1f) {
                const float cx = 1000.25f, cy = 2000.75f, ox = cx + dx, oy = cy + dy;
                const float window[4] = {std::max(cx - half_w, ox - reach_w), std::max(cy - half_h, oy - reach_h),
                                         std::min(cx + half_w, ox + reach_w), std::min(cy + half_h, oy + reach_h)};
                if (window[0] >= window[2] || window[1] >= window[3]) continue;
                const bool expected = EverySample(cloud, cx, cy, p.xs, p.ys, p.other, ox, oy, p.oxs, p.oys, window);
                SCOPED_TRACE(testing::Message() << "cloud at scale " << p.xs << " x " << p.ys << ", other at (" << dx
                                                << ", " << dy << ") scale " << p.oxs << " x " << p.oys);
                EXPECT_EQ(cloud->CollideSprite(0, window, cx, cy, p.xs, p.ys, 0, p.other, 0, window, ox, oy, p.oxs,
                                               p.oys, 0),
                          expected);
                EXPECT_EQ(p.other->CollideSprite(0, window, ox, oy, p.oxs, p.oys, 0, cloud, 0, window, cx, cy, p.xs,
                                                 p.ys, 0),
                          expected);
                ++(expected ? hits : misses);
            }
    }
    // The walk found both answers many times over, so the edge was crossed everywhere.
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

}  // namespace
