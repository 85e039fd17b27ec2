// The sprite table and SPRT records (both record forms, names, deletion), masks and boxes of
// run-time sprites made from a surface and read back, and the game speed clock.
#include "engine/draw/surface.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/sprite/game_speed.h"
#include "tests/sprite/sprite_fixture.h"

using namespace sprite_test;

namespace {

using SpriteTable = SpriteTest;

TEST_F(SpriteTable, RecordFormsGiveFramesEntriesAndMasks)
{
    std::vector<TPE> entries(4, TPE{0, 0, 10, 20, 0, 0, 10, 20, 10, 20, 0});
    datapack::SpriteSpec plain = Spec("sprPlain", 10, 20, {0, 1});
    plain.version = 0;
    datapack::SpriteSpec zero = Spec("sprZero", 10, 20, {2, 3, -1});
    zero.version = -2;
    zero.masks = {std::vector<uint8_t>(40, 0xFF)};
    datapack::SpriteSpec v3 = Spec("sprV3", 10, 20, {0});
    v3.version = 3;
    v3.speed = 12.5f;
    v3.speed_type = 1;
    v3.xorigin = 5;
    v3.yorigin = 10;
    datapack::SpriteSpec gap;
    gap.present = false;
    ASSERT_TRUE(m_file.build(entries, {plain, zero, gap, v3}));
    ASSERT_TRUE(m_file.load()) << m_file.errors.message();

    EXPECT_EQ(Sprite_Count(), 4);
    EXPECT_EQ(Sprite_CountExisting(), 3);
    const CSprite* p = Sprite_AtIndex(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->frameCount, 2);
    EXPECT_TRUE(p->fromGameData);
    EXPECT_EQ(p->cullRadius, 23);  // sqrt(500) rounded up
    EXPECT_EQ(p->GetTexture(-1), p->GetTexture(1));
    const CSprite* z = Sprite_AtIndex(1);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->frameCount, 3);
    EXPECT_EQ(z->frameTPEs[2], nullptr);
    EXPECT_EQ(z->dataMaskCount, 1);
    EXPECT_FALSE(z->separateMasks);  // one mask for three frames
    EXPECT_EQ(z->GetCollisionMask(2), z->GetCollisionMask(0));
    EXPECT_EQ(Sprite_AtIndex(2), nullptr);
    EXPECT_STREQ(Sprite_GetName(2), "<undefined>");
    const CSprite* v = Sprite_AtIndex(3);
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->playbackSpeed, 12.5f);
    EXPECT_EQ(v->playbackSpeedType, 1);
    EXPECT_EQ(v->cullRadius, 12);
    EXPECT_EQ(v->index, 3);
    EXPECT_STREQ(v->name, "sprV3");
}

TEST_F(SpriteTable, NamesFindSpritesAndDeletedSlotsStayEmpty)
{
    std::vector<TPE> entries(1, TPE{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0});
    ASSERT_TRUE(m_file.build(entries, {Spec("sprA", 4, 4, {0}), Spec("sprB", 4, 4, {0}), Spec("sprA", 4, 4, {0})}));
    ASSERT_TRUE(m_file.load());
    EXPECT_EQ(Sprite_Find("sprA"), 2);  // a repeated name keeps the later index
    EXPECT_EQ(Sprite_Find("sprB"), 1);
    EXPECT_EQ(Sprite_Find("sprC"), -1);
    const int32_t made = Sprite_CreateNew();
    EXPECT_EQ(made, 3);
    EXPECT_EQ(Sprite_Find("__newsprite3"), 3);
    EXPECT_TRUE(Sprite_Delete(1));
    EXPECT_FALSE(Sprite_Delete(1));
    EXPECT_EQ(Sprite_Find("sprB"), -1);
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_EQ(Sprite_CreateNew(), 4);
    // Many names through growth and removals still find their own sprites, never another's.
    std::vector<int32_t> made_many;
    for (int i = 0; i < 40; ++i) made_many.push_back(Sprite_CreateNew());
    for (int i = 0; i < 40; i += 3) Sprite_Delete(made_many[size_t(i)]);
    for (int i = 0; i < 40; ++i) {
        const std::string name = "__newsprite" + std::to_string(made_many[size_t(i)]);
        EXPECT_EQ(Sprite_Find(name.c_str()), i % 3 == 0 ? -1 : made_many[size_t(i)]) << name;
    }
    std::vector<int32_t> ids;
    Sprite_CollectIds(&ids);
    EXPECT_EQ(int32_t(ids.size()), Sprite_CountExisting());
}

TEST_F(SpriteTable, FloatWrapWrapsIntoTheRange)
{
    EXPECT_FLOAT_EQ(FloatWrap(-1, 4), 3);
    EXPECT_FLOAT_EQ(FloatWrap(5, 4), 1);
    EXPECT_FLOAT_EQ(FloatWrap(2, 0), 2);
    EXPECT_TRUE(CStringEquals("abc", "abc"));
    EXPECT_FALSE(CStringEquals("abc", "abd"));
}

TEST_F(SpriteTable, SpriteFromSurfaceReadsBackItsFrameAndBuildsMasks)
{
    // A 10 x 8 surface: transparent, with an opaque 3 x 2 red block at (4, 5).
    const int32_t surface = Surface_Create(10, 8, -1, k_surface_rgba8unorm);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTargetExt(0, surface));
    Draw_ClearAlpha(0x000000, 0.0f);
    Draw_SetColour(0x0000FF);
    Draw_Rectangle(4, 5, 6, 6, false);
    Surface_ResetTarget();

    // Without background removal the sprite is opaque: the full box and no masks.
    CSprite* opaque = Sprite_AtIndex(Sprite_CreateFromSurface(surface, 0, 0, 10, 8, false, false, 0, 0));
    ASSERT_NE(opaque, nullptr);
    EXPECT_FLOAT_EQ(opaque->bboxRight, 9);
    EXPECT_FLOAT_EQ(opaque->bboxBottom, 7);
    EXPECT_EQ(opaque->GetCollisionMask(0), nullptr);

    const int32_t index = Sprite_CreateFromSurface(surface, 0, 0, 10, 8, true, false, 2, 3);
    CSprite* s = Sprite_AtIndex(index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 1);
    EXPECT_EQ(s->width, 10);
    EXPECT_EQ(s->height, 8);
    EXPECT_EQ(s->xOrigin, 2);
    EXPECT_STREQ(s->name, Sprite_GetName(index));
    EXPECT_TRUE(s->ownsTPEs);
    EXPECT_EQ(s->GetTexture(0), reinterpret_cast<intptr_t>(s->frameTPEs[0]));
    // The automatic box is the opaque block; the precise mask holds it alone.
    EXPECT_FLOAT_EQ(s->bboxLeft, 4);
    EXPECT_FLOAT_EQ(s->bboxTop, 5);
    EXPECT_FLOAT_EQ(s->bboxRight, 6);
    EXPECT_FLOAT_EQ(s->bboxBottom, 6);
    const uint8_t* m = s->GetCollisionMask(0);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(s->PointInMask(4, 5, m));
    EXPECT_TRUE(s->PointInMask(6, 6, m));
    EXPECT_FALSE(s->PointInMask(3, 5, m));
    EXPECT_FALSE(s->PointInMask(4, 7, m));

    // The frame read back from its page equals the surface's pixels.
    CBitmap32* back = s->GenerateBitmapDataForFrame(0);
    ASSERT_NE(back, nullptr);
    int32_t size = 0;
    const uint32_t* px = back->GetBits(&size);
    EXPECT_EQ(px[5 * 10 + 4], draw_test::k_red);
    EXPECT_EQ(px[0] >> 24, 0u);
    delete back;

    // The drawn sprite shows the block at the position minus the origin.
    s->DrawSimple(0, 20, 20);
    EXPECT_EQ(Pixel(22, 22), draw_test::k_red);
    EXPECT_EQ(Pixel(24, 23), draw_test::k_red);
    EXPECT_EQ(Pixel(25, 22), draw_test::k_black);

    // Mask shapes inside a manual box: a disc with its centre set and its corner clear.
    const float box[4] = {0, 0, 9, 7};
    s->CreateCollisionMask(true, 2, box, 2, 0);
    m = s->GetCollisionMask(0);
    EXPECT_TRUE(s->PointInMask(4, 3, m));
    EXPECT_FALSE(s->PointInMask(0, 0, m));
    const float wide[4] = {-5, -5, 500, 500};
    s->CreateCollisionMask(true, 2, wide, 1, 0);
    EXPECT_FLOAT_EQ(s->bboxRight, 9);
    EXPECT_FLOAT_EQ(s->bboxBottom, 7);
    EXPECT_EQ(s->GetCollisionMask(0), nullptr);  // kind 1 builds no masks
    Surface_Free(surface, false);
}

TEST_F(SpriteTable, ScaledBoxFollowsOriginAndMirroring)
{
    CSprite s;
    s.width = s.height = 32;
    s.bboxRight = s.bboxBottom = 31;
    s.xOrigin = s.yOrigin = 16;
    float out[4];
    s.GetScaledBBox(out, -2, 1);
    EXPECT_FLOAT_EQ(out[0], -32);
    EXPECT_FLOAT_EQ(out[1], -16);
    EXPECT_FLOAT_EQ(out[2], 32);
    EXPECT_FLOAT_EQ(out[3], 16);
    s.bboxMode = 0;
    const float box[4] = {1, 2, 3, 4};
    s.SetBBox(box);
    EXPECT_FLOAT_EQ(s.bboxLeft, 0);  // only the manual mode takes a box
    s.SetBBoxMode(3);
    EXPECT_EQ(s.bboxMode, 0);
}

int64_t g_now = 0;

TEST(GameSpeedClock, FixedStepsAndRealTime)
{
    GameSpeed clock;
    clock.SetClock([] { return g_now; });
    g_now = 1000;
    clock.SetFPS(60);
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 60);
    EXPECT_EQ(clock.lastTickTime(), 1000);
    clock.Tick();
    clock.Tick();
    EXPECT_EQ(clock.lastTickTime(), 1000 + 2 * 16666);
    EXPECT_EQ(clock.lastTickLength(), 16666);
    clock.SetFPS(0.5);
    clock.Tick();
    EXPECT_EQ(clock.lastTickLength(), 2000000);
    clock.SetFPS(0);
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 30);
    g_now = 40000;  // the first real-time tick measures from 0
    clock.Tick();
    EXPECT_EQ(clock.lastTickLength(), 40000);
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 25);
}

}  // namespace
