// Particle tables and the per-step update on a seeded generator: type and emitter slots,
// setters, delays, motion with gravity, emission counts, colour and alpha over life, timed
// emission, ageing with death and step spawning, and the mended faults (ranges under one frame,
// numbers between -1 and 0, a type that spawns itself, spawning that moves the array).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/random.h"
#include "engine/particle/particle.h"

namespace {

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Particles_Init();
        Random_Seed(12345);
    }
    void TearDown() override { Particles_FreeAll(); }

    // A system without a room element and one emitter in it.
    int32_t system_with_emitter(int32_t* em)
    {
        const int32_t ps = ParticleSystem_Create(-1, true, nullptr);
        *em = ParticleEmitter_Create(ps);
        return ps;
    }
    static const Particle& particle(int32_t ps, int32_t em, int32_t i)
    {
        return ParticleEmitter_Get(ps, em)->particles[i];
    }
    static int32_t count(int32_t ps, int32_t em) { return ParticleEmitter_Get(ps, em)->count; }
};

TEST_F(ParticleTest, TypeSlotsAreReusedBeforeTheTableGrows)
{
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 2);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(1));
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Count(), 3);
    EXPECT_EQ(ParticleType_Create(), 3);
}

TEST_F(ParticleTest, SettersAndClearKeepWhatTheyShould)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetAlpha2(t, 1, 0);
    const ParticleType* p = ParticleType_Get(t);
    EXPECT_FLOAT_EQ(p->alpha1, 1);
    EXPECT_FLOAT_EQ(p->alpha2, 0.5f);
    EXPECT_FLOAT_EQ(p->alpha3, 0);

    ParticleType_SetSprite(t, 4, false, true, true);
    ParticleType_SetShape(t, 7);
    EXPECT_EQ(p->sprite, -1) << "a shape replaces the sprite";
    EXPECT_EQ(p->shape, 7);

    ParticleType_SetBlend(t, true);
    ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_SetLife(t, 5, 9);
    ParticleType_Clear(t);
    EXPECT_TRUE(p->additive) << "the blend survives a clear";
    EXPECT_EQ(p->colour[3], 4u) << "range words 4-6 survive a clear";
    EXPECT_EQ(p->colour[5], 6u);
    EXPECT_EQ(p->colour[0], 0xFFFFFFu);
    EXPECT_EQ(p->colour_mode, 0);
    EXPECT_EQ(p->life_min, 100);
}

TEST_F(ParticleTest, DelaysAreWholeFramesInTheirRangeAndSecondsAreReal)
{
    int32_t em;
    const int32_t ps = system_with_emitter(&em);
    for (int i = 0; i < 200; ++i) {
        ParticleEmitter_SetDelay(ps, em, 5, 2, k_ParticleUnitFrames);
        const double d = ParticleEmitter_Get(ps, em)->delay_remaining;
        ASSERT_GE(d, 2);
        ASSERT_LT(d, 5);
        ASSERT_EQ(d, std::floor(d));
    }
    ParticleEmitter_SetDelay(ps, em, 3, 3, k_ParticleUnitFrames);
    EXPECT_EQ(ParticleEmitter_Get(ps, em)->delay_remaining, 3);
    // A frame range under one frame has nothing whole to draw from: its lower bound.
    ParticleEmitter_SetDelay(ps, em, 2, 2.5, k_ParticleUnitFrames);
    EXPECT_EQ(ParticleEmitter_Get(ps, em)->delay_remaining, 2);
    ParticleEmitter_SetInterval(ps, em, 0.25, 0, k_ParticleUnitFrames);
    EXPECT_EQ(ParticleEmitter_Get(ps, em)->interval_remaining, 0);
    bool fraction = false;
    for (int i = 0; i < 20; ++i) {
        ParticleEmitter_SetInterval(ps, em, 1, 1.5, k_ParticleUnitSeconds);
        const double d = ParticleEmitter_Get(ps, em)->interval_remaining;
        ASSERT_GE(d, 1);
        ASSERT_LT(d, 1.5);
        fraction = fraction || d != std::floor(d);
    }
    EXPECT_TRUE(fraction) << "seconds are drawn as reals";
}

TEST_F(ParticleTest, EmittersDrainBeforeTheirSlotIsReused)
{
    int32_t em;
    const int32_t ps = system_with_emitter(&em);
    const int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, 3, 3);
    ParticleEmitter_CreateParticles(ps, em, 0, 0, t, 4, false, 0);
    ParticleEmitter_Destroy(ps, em);
    EXPECT_FALSE(ParticleEmitter_Exists(ps, em));
    EXPECT_EQ(ParticleEmitter_LiveCount(), 0);
    EXPECT_EQ(ParticleEmitter_Create(ps), 1) << "a draining emitter keeps its slot";
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 4) << "a draining emitter's particles live on";
    ParticleSystem_Update(ps);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    EXPECT_EQ(ParticleEmitter_Create(ps), 0) << "the drained slot is free again";

    ParticleSystem_Clear(ps, false);
    EXPECT_FALSE(ParticleEmitter_Exists(ps, 0)) << "clearing removes every emitter";
    EXPECT_EQ(ParticleEmitter_LiveCount(), 0);
}

TEST_F(ParticleTest, GravityTurnsAndSpeedsUpTheMotion)
{
    int32_t em;
    const int32_t ps = system_with_emitter(&em);
    const int32_t t = ParticleType_Create();
    ParticleType_SetSpeed(t, 2, 2, 0, 0);
    ParticleType_SetDirection(t, 0, 0, 0, 0);
    ParticleType_SetGravity(t, 0.5f, 270);
    ParticleEmitter_CreateParticles(ps, em, 100, 100, t, 1, false, 0);
    const int32_t seed = particle(ps, em, 0).seed;
    ParticleSystem_Update(ps);
    const Particle& p = particle(ps, em, 0);
    EXPECT_NEAR(p.direction, 345.9638, 1e-3);
    EXPECT_NEAR(p.speed, std::sqrt(4.25), 1e-5);
    // The step moves by the new motion (plus no wiggle: the type has none).
    EXPECT_NEAR(p.x, 100 + 2.0, 1e-4);
    EXPECT_NEAR(p.y, 100 + 0.5, 1e-4);
    EXPECT_EQ(p.seed, seed);
    EXPECT_EQ(p.xprevious, 100);
}

TEST_F(ParticleTest, EmissionCountsFollowTheNumberRules)
{
    int32_t em;
    const int32_t ps = system_with_emitter(&em);
    const int32_t t = ParticleType_Create();
    struct Case {
        const char* what;
        bool relative;
        float w, h, number;
        int trials;
        double mean_low, mean_high;
    };
    const Case cases[] = {
        {"relative 100 x 100, number 10", true, 100, 100, 10, 20, 3, 3},
        {"number 2.25", false, 10, 10, 2.25f, 2000, 2.2, 2.3},
        {"number -3", false, 10, 10, -3, 3000, 0.30, 0.37},
        {"number -0.5 (nothing to draw a chance from)", false, 10, 10, -0.5f, 50, 0, 0},
        {"relative 50 x 40, number 1", true, 50, 40, 1, 40000, 0.055, 0.065},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleEmitter_SetRelative(ps, em, c.relative);
        int total = 0;
        for (int i = 0; i < c.trials; ++i) {
            ParticleSystem_ClearParticles(ps);
            ParticleEmitter_EmitInRegion(ps, em, 0, 0, c.w, c.h, 0, 0, t, c.number);
            total += count(ps, em);
        }
        const double mean = double(total) / c.trials;
        EXPECT_GE(mean, c.mean_low);
        EXPECT_LE(mean, c.mean_high);
    }
}

TEST_F(ParticleTest, RegionShapesKeepTheirParticlesInside)
{
    int32_t em;
    const int32_t ps = system_with_emitter(&em);
    const int32_t t = ParticleType_Create();
    for (int32_t shape : {0, 1, 2, 3}) {
        for (int32_t distribution : {0, 1, 2}) {
            SCOPED_TRACE("shape " + std::to_string(shape) + " distribution " + std::to_string(distribution));
            ParticleSystem_ClearParticles(ps);
            ParticleEmitter_SetRegion(ps, em, 10, 50, 20, 100, shape, distribution);
            ParticleEmitter_Burst(ps, em, t, 200);
            ASSERT_EQ(count(ps, em), 200);
            for (int32_t i = 0; i < 200; ++i) {
                const Particle& p = particle(ps, em, i);
                const float u = (p.x - 10) / 40, v = (p.y - 20) / 80;
                ASSERT_GE(u, 0);
                ASSERT_LE(u, 1);
                ASSERT_GE(v, 0);
                ASSERT_LE(v, 1);
                if (shape == 1) { ASSERT_LE((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f), 0.2501f); }
                if (shape == 2) { ASSERT_LE(std::fabs(u - 0.5f) + std::fabs(v - 0.5f), 0.5001f); }
                if (shape == 3) { ASSERT_NEAR(u, v, 1e-4) << "the line runs corner to corner"; }
            }
        }
    }
}

TEST_F(ParticleTest, ColourAndAlphaFollowTheLife)
{
    int32_t em;
    const int32_t ps = system_with_emitter(&em);
    const int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, 100, 100);
    ParticleType_SetColour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleType_SetAlpha3(t, 1, 0.5f, 0);
    ParticleEmitter_CreateParticles(ps, em, 0, 0, t, 1, false, 0);
    EXPECT_EQ(particle(ps, em, 0).colour, 0x0000FFu);
    for (int i = 0; i < 50; ++i) ParticleSystem_Update(ps);
    EXPECT_EQ(particle(ps, em, 0).colour, 0x00FF00u) << "color2 at half life";
    EXPECT_FLOAT_EQ(particle(ps, em, 0).alpha, 0.5f);
    for (int i = 0; i < 25; ++i) ParticleSystem_Update(ps);
    EXPECT_EQ(particle(ps, em, 0).colour, 0x808000u) << "halfway from color2 to color3 (rounded to even)";
    EXPECT_FLOAT_EQ(particle(ps, em, 0).alpha, 0.25f);

    // The random modes keep each particle's colour within its ranges.
    ParticleType_SetColourRGB(t, 10, 20, 100, 101, 200, 200);
    ParticleSystem_ClearParticles(ps);
    ParticleEmitter_CreateParticles(ps, em, 0, 0, t, 50, false, 0);
    for (int32_t i = 0; i < 50; ++i) {
        const uint32_t c = particle(ps, em, i).colour;
        ASSERT_GE(c & 0xFF, 10u);
        ASSERT_LT(c & 0xFF, 20u);
        ASSERT_EQ((c >> 8) & 0xFF, 100u);
        ASSERT_EQ(c >> 16, 200u);
    }
}

TEST_F(ParticleTest, DelayedStreamsAndBurstsEmitOnTheirSteps)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, 1000, 1000);
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode == 1 ? "burst" : "stream");
        int32_t em;
        const int32_t ps = system_with_emitter(&em);
        ParticleEmitter_SetStream(ps, em, t, 1);
        ParticleEmitter_Get(ps, em)->mode = mode;
        ParticleEmitter_SetDelay(ps, em, 10, 10, k_ParticleUnitFrames);
        ParticleEmitter_SetInterval(ps, em, 5, 5, k_ParticleUnitFrames);
        std::vector<int> steps;
        for (int step = 1; step <= 22; ++step) {
            const int32_t before = count(ps, em);
            ParticleSystem_Update(ps);
            if (count(ps, em) > before) steps.push_back(step);
        }
        EXPECT_EQ(steps, mode == 1 ? std::vector<int>{10} : std::vector<int>({10, 15, 20}));
    }
}

TEST_F(ParticleTest, ParticlesDieWhenTheirAgeReachesTheirLife)
{
    int32_t em;
    const int32_t ps = system_with_emitter(&em);
    const int32_t t = ParticleType_Create();
    ParticleType_SetLife(t, 1, 1);
    ParticleEmitter_CreateParticles(ps, em, 0, 0, t, 5, false, 0);
    ParticleSystem_Update(ps);
    EXPECT_EQ(count(ps, em), 0);
}

TEST_F(ParticleTest, DeathSpawnsAreAppendedWhileTheArrayMoves)
{
    int32_t em;
    const int32_t ps = system_with_emitter(&em);
    const int32_t child = ParticleType_Create();
    const int32_t parent = ParticleType_Create();
    ParticleType_SetLife(parent, 1, 1);
    ParticleType_SetLife(child, 50, 50);
    ParticleType_SetDeath(parent, 3, child);
    ParticleEmitter_CreateParticles(ps, em, 7, 9, parent, 400, false, 0);
    const int32_t capacity = ParticleEmitter_Get(ps, em)->capacity;
    ParticleSystem_Update(ps);
    EXPECT_GT(ParticleEmitter_Get(ps, em)->capacity, capacity) << "the spawns grew the array during the walk";
    ASSERT_EQ(count(ps, em), 1200);
    for (int32_t i = 0; i < 1200; ++i) {
        ASSERT_EQ(particle(ps, em, i).type, child);
        // The spawned particles were visited in the same walk: they aged once.
        ASSERT_EQ(particle(ps, em, i).age, 1);
    }
    // One death in four spawns one particle for -4.
    ParticleType_SetDeath(parent, -4, child);
    ParticleSystem_ClearParticles(ps);
    ParticleEmitter_CreateParticles(ps, em, 0, 0, parent, 4000, false, 0);
    ParticleSystem_Update(ps);
    EXPECT_GT(count(ps, em), 850);
    EXPECT_LT(count(ps, em), 1150);
}

TEST_F(ParticleTest, ATypeThatSpawnsItselfIsReportedOnceAndSpawnsNothing)
{
    int32_t em;
    const int32_t ps = system_with_emitter(&em);
    const int32_t t = ParticleType_Create();
    ParticleType_SetStep(t, 2, t);
    ParticleEmitter_CreateParticles(ps, em, 0, 0, t, 3, false, 0);
    std::string console;
    DebugConsole().SetCapture(&console);
    for (int i = 0; i < 4; ++i) ParticleSystem_Update(ps);
    DebugConsole().SetCapture(nullptr);
    EXPECT_EQ(count(ps, em), 3);
    const std::string line = "Error: a particle cannot spawn another of the same type\n";
    ASSERT_NE(console.find(line), std::string::npos) << console;
    EXPECT_EQ(console.find(line, console.find(line) + 1), std::string::npos) << "said once per type";
}

TEST_F(ParticleTest, SystemCreationWithoutSystemOrTypeSaysSo)
{
    std::string console;
    DebugConsole().SetCapture(&console);
    ParticleSystem_CreateParticles(3, 0, 0, 0, 1);
    const int32_t ps = ParticleSystem_Create(-1, true, nullptr);
    ParticleSystem_CreateParticles(ps, 0, 0, 9, 1);
    ParticleEmitter_SetStream(ps, 4, 0, 1);
    DebugConsole().SetCapture(nullptr);
    EXPECT_NE(console.find("part_particles_create :: particle system does not exist!"), std::string::npos);
    EXPECT_NE(console.find("part_particles_create :: particle type does not exist!"), std::string::npos);
    EXPECT_NE(console.find("part_emitter_stream :: specified emitter does not exist"), std::string::npos);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    // A valid call makes an emitter when the system has none.
    const int32_t t = ParticleType_Create();
    ParticleSystem_CreateParticlesColour(ps, 4, 5, t, 0x123456, 2);
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 2);
    EXPECT_EQ(ParticleEmitter_Get(ps, 0)->particles[1].colour, 0x123456u);
}

}  // namespace
