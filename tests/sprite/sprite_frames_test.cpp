// Frame operations on run-time sprites: merging one sprite's frames into another, taking alpha
// from another sprite's brightness, appending a frame from a surface, and the refusals of the
// built-ins in front of them.
#include "engine/core/rvalue.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/surface.h"
#include "engine/gfx/image/bitmap32.h"
#include "engine/script/builtin_rows.h"
#include "engine/sprite/sprite_install.h"
#include "tests/sprite/sprite_fixture.h"

using namespace sprite_test;

namespace {

class SpriteFrames : public SpriteTest {
protected:
    // A w x h surface cleared to a colour (alpha 1) with a 2 x 2 block of another at (1, 1).
    int32_t Surface(int32_t w, int32_t h, uint32_t clear, uint32_t block)
    {
        const int32_t id = Surface_Create(w, h, -1, k_surface_rgba8unorm);
        Surface_SetTargetExt(0, id);
        Draw_ClearAlpha(clear, 1.0f);
        Draw_SetColour(block);
        Draw_Rectangle(1, 1, 2, 2, false);
        Surface_ResetTarget();
        m_surfaces.push_back(id);
        return id;
    }
    CSprite* FromSurface(int32_t surface, int32_t w, int32_t h)
    {
        return Sprite_AtIndex(Sprite_CreateFromSurface(surface, 0, 0, w, h, false, false, 0, 0));
    }
    // A frame's pixel read back from its texture page.
    uint32_t FramePixel(CSprite* s, int32_t frame, int32_t x, int32_t y)
    {
        CBitmap32* b = s->GenerateBitmapDataForFrame(frame);
        if (!b) return 0xDEADBEEFu;
        int32_t size = 0;
        const uint32_t p = b->GetBits(&size)[y * b->GetWidth() + x];
        delete b;
        return p;
    }
    // Calls a sprite built-in as scripts do, with numbers.
    void Call(const char* name, std::initializer_list<double> numbers)
    {
        std::vector<RValue> args;
        for (double d : numbers) {
            RValue v{};
            value_from_real(&v, d);
            args.push_back(v);
        }
        Sprite_ProvideBuiltins();
        RValue result{};
        Builtin_Supplied(name)(result, nullptr, nullptr, int(args.size()), args.data());
        free_value(&result);
    }
    void TearDown() override
    {
        for (int32_t id : m_surfaces) Surface_Free(id, false);
        SpriteTest::TearDown();
    }
    std::vector<int32_t> m_surfaces;
};

constexpr uint32_t k_black_colour = 0x000000, k_white_colour = 0xFFFFFF, k_red_colour = 0x0000FF,
                   k_green_colour = 0x00FF00;

TEST_F(SpriteFrames, MergeAppendsTheSourceFramesAtTheDestinationSize)
{
    CSprite* d = FromSurface(Surface(4, 4, k_red_colour, k_red_colour), 4, 4);
    // An 8 x 8 green source with a red 2 x 2 block at (1, 1): resized to 4 x 4 by nearest neighbour.
    CSprite* s = FromSurface(Surface(8, 8, k_green_colour, k_red_colour), 8, 8);
    ASSERT_TRUE(d && s);
    d->AddFromSprite(s);
    ASSERT_EQ(d->frameCount, 2);
    EXPECT_EQ(d->width, 4);
    EXPECT_EQ(d->bitmapCount, 2);
    EXPECT_EQ(d->bitmaps[1]->GetWidth(), 4);
    EXPECT_EQ(d->ownedTPECount, 2) << "an entry for every frame";
    EXPECT_EQ(FramePixel(d, 0, 3, 3), draw_test::k_red);
    EXPECT_EQ(FramePixel(d, 1, 3, 3), draw_test::k_green);
    EXPECT_EQ(FramePixel(d, 1, 0, 0), draw_test::k_green);
    EXPECT_EQ(FramePixel(d, 1, 1, 1), draw_test::k_red) << "the source's block at (2, 2) lands at (1, 1) at half size";
    EXPECT_TRUE(RaisedErrors().empty());
}

TEST_F(SpriteFrames, MergeIntoAGameDataSpriteIsRefusedAndChangesNothing)
{
    CSprite* strip = StripSprite();
    CSprite* s = FromSurface(Surface(4, 4, k_green_colour, k_green_colour), 4, 4);
    ASSERT_TRUE(strip && s);
    strip->fromGameData = true;
    strip->AddFromSprite(s);
    EXPECT_EQ(strip->frameCount, 4);
    ASSERT_EQ(RaisedErrors().size(), 1u);
    EXPECT_EQ(RaisedErrors()[0],
              "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
}

TEST_F(SpriteFrames, AlphaFollowsTheSourceBrightness)
{
    struct Case {
        const char* what;
        uint32_t source_colour;
        uint32_t alpha;
    };
    const Case cases[] = {{"a white source keeps every alpha", k_white_colour, 0xFF},
                          {"a black source clears every alpha", k_black_colour, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSprite* d = FromSurface(Surface(4, 4, k_red_colour, k_red_colour), 4, 4);
        CSprite* s = FromSurface(Surface(4, 4, c.source_colour, c.source_colour), 4, 4);
        ASSERT_TRUE(d && s);
        d->SetAlphaFromSprite(s);
        EXPECT_EQ(FramePixel(d, 0, 2, 2) >> 24, c.alpha);
        EXPECT_EQ(FramePixel(d, 0, 2, 2) & 0xFFFFFFu, draw_test::k_red & 0xFFFFFFu);
    }
    // Frames from the game data on either side are refused, each with its own message.
    CSprite* strip = StripSprite();
    CSprite* own = FromSurface(Surface(4, 4, k_white_colour, k_white_colour), 4, 4);
    strip->SetAlphaFromSprite(own);
    own->SetAlphaFromSprite(strip);
    ASSERT_EQ(RaisedErrors().size(), 2u);
    EXPECT_EQ(RaisedErrors()[0], "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
    EXPECT_EQ(RaisedErrors()[1], "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
}

TEST_F(SpriteFrames, BuiltinsRefuseMissingAndGameDataSpritesAndAppendFromSurfaces)
{
    CSprite* strip = StripSprite();  // index 0, frames from the game data
    ASSERT_NE(strip, nullptr);
    const int32_t surface = Surface(4, 4, k_green_colour, k_green_colour);
    CSprite* own = FromSurface(surface, 4, 4);  // index 1
    ASSERT_NE(own, nullptr);

    Call("sprite_merge", {1, 77});
    Call("sprite_add_from_surface", {0, double(surface), 0, 0, 4, 4, 0, 0});
    Call("sprite_add_from_surface", {1, double(surface), 0, 0, 4, 4, 0, 0});
    // A strict sprite argument that names no sprite raises the reference error first; the
    // built-in's own refusal follows when that error returns.
    std::vector<std::string> expected = {
        "Unknown Function argument 2 invalid reference to (sprite) - requested 77 max is 2",
        "Cannot merge to or from non-existing sprite",
        "sprite_add_from_surface() requires the destination sprite to have been duplicated"};
    EXPECT_EQ(RaisedErrors(), expected);
    EXPECT_EQ(strip->frameCount, 4);
    ASSERT_EQ(own->frameCount, 2) << "the surface area became a second frame";
    EXPECT_EQ(FramePixel(own, 1, 0, 0), draw_test::k_green);

    // sprite_set_alpha_from_sprite with an absent sprite raises the reference error and
    // changes nothing.
    Call("sprite_set_alpha_from_sprite", {1, 55});
    expected.push_back("Unknown Function argument 2 invalid reference to (sprite) - requested 55 max is 2");
    EXPECT_EQ(RaisedErrors(), expected);
    EXPECT_EQ(FramePixel(own, 1, 0, 0), draw_test::k_green);
}

}  // namespace
