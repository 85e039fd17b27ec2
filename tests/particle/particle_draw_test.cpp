// Drawing of built-in particle shapes on the headless GL device, read back by pixel: rotation
// of the two triangles, additive runs and the restored blend, and the particles that end an
// emitter's drawing or are skipped, with nothing left behind in the batch.
#include <string>
#include <vector>

#include "engine/draw/draw_state.h"
#include "engine/gfx/image/embedded_images.h"
#include "engine/particle/particle.h"
#include "tests/gfx/backend_fixture.h"

namespace {

using namespace gfx_test;

constexpr uint32_t k_black = 0xFF000000u, k_white = 0xFFFFFFFFu;

class ParticleDrawTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped()) return;
        Particles_Init();
        EmbeddedImage_SetTable(EmbeddedImage_BuiltinTable());
        Particles_CreateShapeTextures();
        m_system = ParticleSystem_Create(-1, true, nullptr);
        m_emitter = ParticleEmitter_Create(m_system);
    }
    void TearDown() override
    {
        Particles_FreeAll();
        BackendTest::TearDown();
    }

    // A type of the opaque square shape, 16 pixels wide, in the given colour.
    static int32_t square(uint32_t colour, bool additive = false)
    {
        const int32_t t = ParticleType_Create();
        ParticleType_SetShape(t, 0);
        ParticleType_SetSize(t, 0.25f, 0.25f, 0, 0);
        ParticleType_SetColour1(t, colour);
        ParticleType_SetBlend(t, additive);
        return t;
    }
    void add(int32_t type, float x, float y)
    {
        ParticleEmitter_CreateParticles(m_system, m_emitter, x, y, type, 1, false, 0);
    }
    Particle& particle(int32_t i) { return ParticleEmitter_Get(m_system, m_emitter)->particles[i]; }
    void draw() { ParticleSystem_Draw(m_system, 0xFFFFFF, 1); }
    void clear() { Graphics_Clear(k_black, 1.0f, 3); }

    int32_t m_system = -1, m_emitter = -1;
};

TEST_F(ParticleDrawTest, ARotatedSquareIsDrawnAsADiamond)
{
    const int32_t t = square(0xFFFFFF);
    ParticleType_SetOrientation(t, 45, 45, 0, 0, false);
    add(t, 32.7f, 24.2f);  // centred on the whole pixel (32, 24)
    draw();
    EXPECT_EQ(Pixel(32, 24), k_white);
    // Half-width 8 turned by 45 degrees reaches 11.3 pixels along the axes and leaves the
    // corners of the unturned square empty.
    EXPECT_EQ(Pixel(32 + 10, 24), k_white);
    EXPECT_EQ(Pixel(32, 24 - 10), k_white);
    EXPECT_EQ(Pixel(32 + 6, 24 + 6), k_black);
    EXPECT_EQ(Pixel(32 - 7, 24 - 7), k_black);
}

TEST_F(ParticleDrawTest, AdditiveRunsAddAndTheSavedBlendComesBack)
{
    const int32_t red = square(0x000064, true), green = square(0x00FF00);
    const uint32_t src = gfx::RenderStates().GetRenderState(gfx::k_rs_srcblend);
    const uint32_t dest = gfx::RenderStates().GetRenderState(gfx::k_rs_destblend);
    // Oldest first: two additive reds on each spot, then a plain green over the first spot.
    add(red, 16, 24);
    add(red, 16, 24);
    add(red, 48, 24);
    add(red, 48, 24);
    add(green, 16, 24);
    draw();
    ExpectNear(Pixel(48, 24), 0xFF0000C8u, 2, "two additive reds");
    EXPECT_EQ(Pixel(16, 24), 0xFF00FF00u) << "the plain particle after the run blends normally";
    EXPECT_EQ(gfx::RenderStates().GetRenderState(gfx::k_rs_srcblend), src);
    EXPECT_EQ(gfx::RenderStates().GetRenderState(gfx::k_rs_destblend), dest);

    // A run of additive particles at the end of the emitter is closed too.
    clear();
    ParticleSystem_ClearParticles(m_system);
    add(red, 48, 24);
    draw();
    EXPECT_EQ(gfx::RenderStates().GetRenderState(gfx::k_rs_srcblend), src);
    EXPECT_EQ(gfx::RenderStates().GetRenderState(gfx::k_rs_destblend), dest);
    ExpectNear(Pixel(48, 24), 0xFF000064u, 2, "one additive red");
}

// Three squares at x 8, 32 and 56; the middle one is changed. After a first drawing of all
// three has filled the batch, a particle without life ends the emitter's drawing and one of a
// missing type is skipped; a bad shape ends the drawing too. Nothing the first drawing left in
// the batch may show.
TEST_F(ParticleDrawTest, ParticlesThatEndTheDrawingOrAreSkippedLeaveNothingBehind)
{
    enum class Change { None, NoLife, TypeGone, BadShape };
    struct Case {
        const char* name;
        Change change;
        bool old_to_new;
        bool lit[3];
    };
    const Case cases[] = {
        {"all drawn", Change::None, true, {true, true, true}},
        {"no life, oldest first", Change::NoLife, true, {true, false, false}},
        {"no life, newest first", Change::NoLife, false, {false, false, true}},
        {"missing type", Change::TypeGone, true, {true, false, true}},
        {"bad shape", Change::BadShape, true, {true, false, false}},
    };
    const int32_t xs[3] = {8, 32, 56};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem_ClearParticles(m_system);
        ParticleSystem_SetDrawOrder(m_system, c.old_to_new);
        const int32_t plain = square(0xFFFFFF), other = square(0xFFFFFF);
        add(plain, float(xs[0]), 24);
        add(other, float(xs[1]), 24);
        add(plain, float(xs[2]), 24);
        draw();
        for (int32_t x : xs) EXPECT_EQ(Pixel(x, 24), k_white);
        clear();
        switch (c.change) {
        case Change::None: break;
        case Change::NoLife: particle(1).life = 0; break;
        case Change::TypeGone: ParticleType_Destroy(other); break;
        case Change::BadShape: ParticleType_Get(other)->shape = k_ParticleShapeCount; break;
        }
        draw();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Pixel(xs[i], 24), c.lit[i] ? k_white : k_black) << "square " << i;
        clear();
    }
}

}  // namespace
