// Vector sprites: blocks written by datapack's vector writer read back (versions, gradients,
// masks), damaged blocks refused whole, subshapes pointing outside their tables skipped, and
// frames drawn on headless GL with colour transforms, nested clip masks and the vertex limit.
#include <cstring>

#include "engine/gfx/batcher.h"
#include "engine/gfx/render_state.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/vector_sprite.h"
#include "tests/sprite/sprite_fixture.h"
#include "tools/datapack/lib/vector_writer.h"

using namespace sprite_test;
using datapack::VectorObjectSpec;
using datapack::VectorShapeSpec;
using datapack::VectorSpec;
using datapack::VectorSubshapeSpec;
using draw_test::k_black;

namespace {

// A w x h rectangle at (x, y) as one subshape of fill style 0.
VectorSubshapeSpec Rect(float x, float y, float w, float h)
{
    VectorSubshapeSpec s;
    s.fill = 0;
    s.fill_verts = {x, y, x + w, y, x + w, y + h, x, y + h};
    s.fill_tris = {0, 1, 2, 0, 2, 3};
    return s;
}

VectorShapeSpec Shape(uint32_t id, uint32_t colour, std::vector<VectorSubshapeSpec> subshapes)
{
    VectorShapeSpec s;
    s.id = id;
    s.fills = {colour};
    s.subshapes = std::move(subshapes);
    return s;
}

VectorObjectSpec Object(int32_t item, int32_t depth, int32_t clip_depth = 0)
{
    VectorObjectSpec o;
    o.item = item;
    o.depth = depth;
    o.clip_depth = clip_depth;
    return o;
}

class VectorSpriteTest : public SpriteTest {
protected:
    CSprite* Load(const VectorSpec& spec)
    {
        m_block = datapack::build_vector_block(spec);
        const int32_t index = Sprite_CreateNew();
        CSprite* s = Sprite_AtIndex(index);
        if (!s->LoadVectorData(m_block.data(), uint32_t(m_block.size()), 0, 0)) return nullptr;
        s->spriteType = k_sprite_vector;
        return s;
    }
    std::vector<uint8_t> m_block;
};

TEST_F(VectorSpriteTest, BlocksOfEachVersionReadBack)
{
    for (int32_t version : {4, 5, 8}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        VectorSpec spec;
        spec.version = version;
        spec.shapes = {Shape(7, 0xFF00FF00u, {Rect(0, 0, 10, 10)})};
        spec.frames = {{Object(0, 1)}, {Object(0, 1), Object(0, 2)}};
        spec.bounds[1] = 10, spec.bounds[3] = 12;
        CSprite* s = Load(spec);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->frameCount, 2);
        EXPECT_EQ(s->width, 10);
        EXPECT_EQ(s->height, 12);
        EXPECT_EQ(s->collisionKind, k_collide_box) << "no masks: box collision";
        ASSERT_EQ(s->vectorItemCount, 1);
        const auto* shape = static_cast<const SWFShape*>(s->vectorItems[0]);
        ASSERT_EQ(shape->groups.size(), 1u);
        const SWFSubshape& sub = shape->groups[0].subshapes[0];
        EXPECT_TRUE(sub.valid);
        EXPECT_EQ(sub.fillVerts[2], 200.0f) << "10 pixels are 200 twips";
        EXPECT_EQ(s->vectorData->frames[1].objects.size(), 2u);
    }
}

TEST_F(VectorSpriteTest, MasksGivePreciseCollisionAndPaddingTakesNoRunPixels)
{
    VectorSpec spec;
    spec.shapes = {Shape(1, 0xFFFFFFFFu, {Rect(0, 0, 10, 2)})};
    spec.frames = {{Object(0, 1)}};
    spec.width = 10, spec.height = 2;
    // Row 0: 3 clear, 7 set; row 1: 10 set (the runs continue across rows).
    spec.masks = {{0x02, 0x86, 0x89}};
    CSprite* s = Load(spec);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->collisionKind, k_collide_precise);
    ASSERT_EQ(s->maskCount, 1);
    ASSERT_EQ(s->masks[0].size, 4) << "two bytes a row";
    EXPECT_EQ(s->masks[0].bits[0], 0x1F);
    EXPECT_EQ(s->masks[0].bits[1], 0xC0);
    EXPECT_EQ(s->masks[0].bits[2], 0xFF);
    EXPECT_EQ(s->masks[0].bits[3], 0xC0);
}

TEST_F(VectorSpriteTest, GradientRampsInterpolateBetweenRecords)
{
    SWFFillStyle g;
    g.type = k_fill_gradient;
    EXPECT_EQ(SWFGradient_ColourAt(&g, 10), 0u) << "no records";
    g.records = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    EXPECT_EQ(SWFGradient_ColourAt(&g, 0), 0xFF000000u);
    EXPECT_EQ(SWFGradient_ColourAt(&g, 255), 0xFFFFFFFFu);
    const uint32_t mid = SWFGradient_ColourAt(&g, 128);
    EXPECT_NEAR(double(mid & 0xFF), 128.0, 2.0);
    g.records = {{0, 0xFF123456u}};
    EXPECT_EQ(SWFGradient_ColourAt(&g, 200), 0xFF123456u) << "one record: one colour";
}

TEST_F(VectorSpriteTest, DamagedBlocksLoadNothingAndBadSubshapesAreSkipped)
{
    VectorSpec spec;
    spec.shapes = {Shape(1, 0xFFFFFFFFu, {Rect(0, 0, 4, 4)})};
    spec.frames = {{Object(0, 1)}};
    const std::vector<uint8_t> good = datapack::build_vector_block(spec);
    // Cut anywhere: nothing is kept.
    for (size_t cut : {size_t(4), size_t(20), good.size() / 2, good.size() - 4}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        CSprite s;
        EXPECT_FALSE(s.LoadVectorData(good.data(), uint32_t(cut), 0, 0));
        EXPECT_EQ(s.vectorItems, nullptr);
        EXPECT_EQ(s.vectorData, nullptr);
    }
    // A huge count is refused before anything is sized from it.
    std::vector<uint8_t> huge = good;
    const uint32_t lots = 0x7FFFFFF0u;
    std::memcpy(&huge[8], &lots, 4);  // the item count after the header and version words
    CSprite h;
    EXPECT_FALSE(h.LoadVectorData(huge.data(), uint32_t(huge.size()), 0, 0));
    // Triangles past the vertices, a style past the table, an object past the items.
    VectorSpec bad = spec;
    VectorSubshapeSpec far = Rect(0, 0, 4, 4);
    far.fill_tris = {0, 1, 9};
    VectorSubshapeSpec styled = Rect(0, 0, 4, 4);
    styled.fill = 3;
    bad.shapes[0].subshapes = {far, styled, Rect(0, 0, 2, 2)};
    bad.frames = {{Object(0, 1), Object(5, 2)}};
    m_console.clear();
    CSprite* s = Load(bad);
    ASSERT_NE(s, nullptr);
    const auto* shape = static_cast<const SWFShape*>(s->vectorItems[0]);
    EXPECT_FALSE(shape->groups[0].subshapes[0].valid);
    EXPECT_FALSE(shape->groups[0].subshapes[1].valid);
    EXPECT_TRUE(shape->groups[0].subshapes[2].valid);
    EXPECT_EQ(s->vectorData->frames[0].objects[1].item, -1);
    EXPECT_NE(m_console.find("subshape 0 points outside its fill vertices"), std::string::npos);
    EXPECT_NE(m_console.find("subshape 1 points outside its styles"), std::string::npos);
    // Bounds that are no number give a size of 0, not a conversion out of range.
    VectorSpec odd = spec;
    odd.bounds[1] = odd.bounds[3] = __builtin_nanf("");
    CSprite* n = Load(odd);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->width, 0);
    EXPECT_EQ(n->height, 0);
}

class VectorDrawTest : public VectorSpriteTest {
protected:
    void SetUp() override
    {
        VectorSpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_surface = Surface_Create(64, 48, -1, 6);
        Sprite_InstallFormHooks();  // sprites reach their vector drawing through the hooks
    }
    // Draws into the cleared surface (depth and stencil too); blending off when asked.
    void Draw(CSprite* s, int32_t frame, float x, float y, bool blend = true)
    {
        ASSERT_TRUE(Surface_SetTargetExt(0, m_surface));
        Draw_ClearAlpha(0, 0.0f);
        gfx::RenderStates().SetRenderState(gfx::k_rs_blendenable, blend ? 1 : 0);
        s->Draw(float(frame), x, y, 1, 1, 0, 0xFFFFFF, 1.0f);
        Batch_Flush();
        gfx::RenderStates().SetRenderState(gfx::k_rs_blendenable, 1);
        ASSERT_TRUE(Surface_ResetTarget());
    }
    uint32_t At(int x, int y) { return SurfaceAt(m_surface, x, y); }
    int32_t m_surface = -1;
};

TEST_F(VectorDrawTest, WhiteThroughMultiply256GivesTwoHundredFiftyFour)
{
    VectorSpec spec;
    spec.shapes = {Shape(1, 0xFFFFFFFFu, {Rect(0, 0, 10, 10)})};
    spec.frames = {{Object(0, 1)}};
    spec.bounds[1] = spec.bounds[3] = 10;
    CSprite* s = Load(spec);
    ASSERT_NE(s, nullptr);
    Draw(s, 0, 4, 4, false);
    EXPECT_EQ(At(8, 8), 0xFEFEFEFEu) << "((255 * 255 >> 8) * 256 >> 8) + 0 in every channel";
    EXPECT_EQ(At(15, 8), 0u);
    EXPECT_EQ(At(3, 8), 0u);
}

TEST_F(VectorDrawTest, NestedMasksDrawWhereBothCover)
{
    // Masks: x 0-19 and x 10-29 (both to depth 10); then a full 40 x 10 green shape at depth 3.
    VectorSpec spec;
    spec.shapes = {Shape(1, 0xFFFFFFFFu, {Rect(0, 0, 20, 10)}), Shape(2, 0xFFFFFFFFu, {Rect(10, 0, 20, 10)}),
                   Shape(3, 0xFF00FF00u, {Rect(0, 0, 40, 10)})};
    spec.frames = {{Object(0, 1, 10), Object(1, 2, 10), Object(2, 3)}, {Object(0, 1, 2), Object(2, 3)}};
    spec.bounds[1] = 40, spec.bounds[3] = 10;
    CSprite* s = Load(spec);
    ASSERT_NE(s, nullptr);
    Draw(s, 0, 0, 0, false);
    EXPECT_EQ(At(5, 5), 0u) << "inside one mask only";
    EXPECT_EQ(At(15, 5), 0xFE00FE00u) << "inside both";
    EXPECT_EQ(At(25, 5), 0u);
    EXPECT_EQ(At(35, 5), 0u) << "outside both";
    // A mask whose clip depth ends before the shape is taken out first: the shape draws whole.
    Draw(s, 1, 0, 0, false);
    EXPECT_EQ(At(35, 5), 0xFE00FE00u);
    EXPECT_EQ(gfx::RenderStates().GetRenderState(gfx::k_rs_stencilenable), 0u) << "the states are restored";
}

TEST_F(VectorDrawTest, ASubshapeOfTooManyVerticesDrawsNeitherFillNorLines)
{
    VectorSpec spec;
    VectorSubshapeSpec big = Rect(0, 0, 10, 10);
    big.fill_verts.resize(70000 * 2, 0.0f);
    big.line = 0;
    big.line_verts = {0, 0, 10, 0, 10, 10};
    big.line_tris = {0, 1, 2};
    VectorShapeSpec shape = Shape(1, 0xFFFFFFFFu, {big});
    shape.lines = {0xFFFFFFFFu};
    spec.shapes = {shape};
    spec.frames = {{Object(0, 1)}};
    spec.bounds[1] = spec.bounds[3] = 10;
    CSprite* s = Load(spec);
    ASSERT_NE(s, nullptr);
    m_console.clear();
    Draw(s, 0, 0, 0);
    EXPECT_NE(m_console.find("SWF subshape has too many verts!!"), std::string::npos);
    EXPECT_EQ(At(8, 2), 0u) << "no lines either";
    EXPECT_EQ(At(2, 8), 0u);
}

TEST_F(VectorDrawTest, TiledDrawsCoverTheRegion)
{
    VectorSpec spec;
    spec.shapes = {Shape(1, 0xFFFFFFFFu, {Rect(0, 0, 4, 4)})};
    spec.frames = {{Object(0, 1)}};
    spec.bounds[1] = 10, spec.bounds[3] = 10;
    CSprite* s = Load(spec);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(Surface_SetTargetExt(0, m_surface));
    Draw_ClearAlpha(0, 0.0f);
    s->DrawTiled(0, 0, 0, 1, 1, true, false, 0, 0, 30, 10, 0xFFFFFF, 1.0f);
    Batch_Flush();
    ASSERT_TRUE(Surface_ResetTarget());
    // Columns at 0, 10, 20 and 30 (ceil(30 / 10) + 1), one row.
    for (int x : {1, 11, 21, 31}) EXPECT_NE(At(x, 1), 0u) << x;
    EXPECT_EQ(At(1, 11), 0u);
}

}  // namespace
