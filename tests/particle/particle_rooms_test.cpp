// Particle systems as layer elements of a room: placement on dynamic and named layers,
// deferred re-layering by depth, moving between layers, what the room change keeps, and the
// built-in effects' shared and per-layer systems with their speed factor.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/random.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_effects.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/sprite/game_speed.h"
#include "tests/layer/layer_test_support.h"

namespace {

class ParticleRoomTest : public layer_test::LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        Particles_Init();
        Random_Seed(99);
    }
    void TearDown() override
    {
        Particles_FreeAll();
        LayerTest::TearDown();
    }
    CLayer* layer_of(int32_t ps) { return CLayerManager::GetLayerFromID(m_room, ParticleSystem_GetLayer(ps)); }
};

TEST_F(ParticleRoomTest, NewSystemsSitOnADynamicLayerAndMoveWithTheirDepth)
{
    const int32_t ps = ParticleSystem_CreateOnLayer(-1, true);
    ASSERT_GE(ps, 0);
    CLayer* first = layer_of(ps);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->dynamic);
    EXPECT_EQ(first->depth, 0);

    ParticleSystem_SetDepth(ps, 40);
    ParticleSystem_SetDepth(ps, 50);
    EXPECT_EQ(layer_of(ps), first) << "the move waits for the deferred pass";
    ParticleSystem_ProcessDeferred(ps);
    CLayer* moved = layer_of(ps);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->depth, 50);
    EXPECT_TRUE(moved->dynamic);
    EXPECT_EQ(depths(), std::vector<int32_t>{50}) << "the emptied dynamic layer went away";

    // A layer that does not exist sends the system to a dynamic layer at its depth.
    ParticleSystem_SetLayer(ps, 999);
    EXPECT_EQ(layer_of(ps)->depth, 50);
    CLayer* named = CLayerManager::AddLayer(m_room, 70, "Sparks");
    ParticleSystem_SetLayer(ps, named->id);
    EXPECT_EQ(layer_of(ps), named);
    EXPECT_EQ(ParticleSystem_Get(ps)->depth, 70);

    ParticleSystem_Destroy(ps);
    EXPECT_EQ(named->elements.count, 0);
    EXPECT_FALSE(ParticleSystem_Exists(ps));
}

TEST_F(ParticleRoomTest, TheRoomChangeKeepsPersistentSystemsOnLayersOfTheSameName)
{
    CLayer* sparks = CLayerManager::AddLayer(m_room, 30, "Sparks");
    const int32_t kept = ParticleSystem_CreateOnLayer(sparks->id, true);
    const int32_t dynamic_kept = ParticleSystem_CreateOnLayer(-1, true);
    const int32_t dropped = ParticleSystem_CreateOnLayer(sparks->id, false);
    // A room's own element (as a data file places it) survives its system.
    auto* own = CLayerManager::NewParticleSystemElement();
    CLayerManager::AddElement(m_room, sparks, own, false);
    const int32_t placed = ParticleSystem_Create(sparks->id, false, own);
    ASSERT_EQ(own->systemId, placed);

    ParticleSystems_RoomEnd();
    EXPECT_TRUE(ParticleSystem_Exists(kept));
    EXPECT_TRUE(ParticleSystem_Exists(dynamic_kept));
    EXPECT_FALSE(ParticleSystem_Exists(dropped));
    EXPECT_FALSE(ParticleSystem_Exists(placed));
    EXPECT_EQ(own->systemId, -1);
    EXPECT_EQ(CLayerManager::GetElementFromID(m_room, own->id), own) << "the room's element stays in place";

    // The next room has a "Sparks" layer at another depth.
    CRoom* next = new CRoom();
    layer_test::CurrentRoom() = next;
    CLayer* next_sparks = CLayerManager::AddLayer(next, 80, "sparks");
    Room_CreateParticleSystems();
    CLayer* layer = nullptr;
    ASSERT_NE(CLayerManager::GetElementFromID(next, ParticleSystem_Get(kept)->element_id, &layer), nullptr);
    EXPECT_EQ(layer, next_sparks);
    ASSERT_NE(CLayerManager::GetElementFromID(next, ParticleSystem_Get(dynamic_kept)->element_id, &layer), nullptr);
    EXPECT_TRUE(layer->dynamic);

    // A room without such a layer gets one at the system's depth.
    ParticleSystems_RoomEnd();
    CRoom* third = new CRoom();
    layer_test::CurrentRoom() = third;
    Room_CreateParticleSystems();
    ASSERT_NE(CLayerManager::GetElementFromID(third, ParticleSystem_Get(kept)->element_id, &layer), nullptr);
    EXPECT_STREQ(layer->name, "sparks") << "named after the layer it last sat on";
    EXPECT_EQ(layer->depth, 30);
    EXPECT_FALSE(layer->dynamic);

    Particles_FreeAll();
    for (CRoom* r : {next, third}) {
        CLayerManager::FreeRoomLayers(r);
        delete r;
    }
    layer_test::CurrentRoom() = m_room;
}

TEST_F(ParticleRoomTest, EffectsUseTheSharedSystemsAndTheirLayersOwn)
{
    GlobalVarHooks saved = GlobalVar_Hooks();
    struct Rate {
        double speed;
        int32_t measured;
        float f;
    };
    const Rate rates[] = {{30, 30, 1}, {60, 20, 1}, {60, 60, 0.5f}, {60, 40, 0.75f}, {60, 55, 0.5f}};
    static int32_t measured = 0;
    GlobalVar_Hooks().fps = [] { return measured; };
    for (const Rate& r : rates) {
        SCOPED_TRACE(r.speed);
        Game_Speed().SetFPS(r.speed);
        measured = r.measured;
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), r.f);
    }
    // At f = 0.5 the small explosion's fragments move 1 a step, slowing by 0.05, for 20 to 30 steps.
    Game_Speed().SetFPS(60);
    measured = 60;
    Effects_Init();
    const int32_t below = Effects_BelowSystem(), above = Effects_AboveSystem();
    Effect_Create(below, 0, 10, 10, 0, 0xFF);
    const ParticleEmitter* e = ParticleEmitter_Get(below, 0);
    ASSERT_EQ(e->count, 21);
    const ParticleType* frag = ParticleType_Get(e->particles[0].type);
    EXPECT_FLOAT_EQ(frag->speed_min, 1);
    EXPECT_FLOAT_EQ(frag->speed_incr, -0.05f);
    EXPECT_EQ(frag->life_min, 20);
    EXPECT_EQ(frag->life_max, 30);
    EXPECT_EQ(e->particles[20].colour, 0u) << "the centre is black";

    Effect_Create(above, 3, 0, 0, 2, 0xFFFFFF);
    EXPECT_EQ(ParticleSystem_CountParticles(above), 250);
    EXPECT_EQ(ParticleSystem_Get(above)->depth, -15000);
    // Two rings of one size share a type; another size has its own.
    Effect_Create(below, 1, 0, 0, 1, 0xFF);
    Effect_Create(below, 1, 5, 5, 1, 0xFF);
    Effect_Create(below, 1, 5, 5, 2, 0xFF);
    const Particle* p = ParticleEmitter_Get(below, 0)->particles;
    EXPECT_EQ(p[21].type, p[22].type);
    EXPECT_NE(p[22].type, p[23].type);
    EXPECT_EQ(ParticleType_Count(), 35 + 0) << "the 35 effect types were made once";

    CLayer* layer = CLayerManager::AddLayer(m_room, 5, "Fx");
    const int32_t own = Effects_LayerSystem(layer);
    Effect_Create(own, 7, 1, 1, 0, 0xFF);
    EXPECT_EQ(Effects_LayerSystem(layer), own);
    Effects_Clear();
    EXPECT_EQ(ParticleSystem_CountParticles(below), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(above), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(own), 1) << "layer effect systems are left alone";
    GlobalVar_Hooks() = saved;
}

}  // namespace
