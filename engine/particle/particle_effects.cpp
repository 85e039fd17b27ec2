// The built-in effects. Each call sets its kind's types again (so a type carries the settings
// of its latest use) and creates the particles with the effect's colour. Speeds and increments
// are scaled by the speed factor and lives divided by it, so effects last about as long at
// any frame rate above 30.
#include "engine/particle/particle_effects.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/layer/layer_types.h"
#include "engine/object/object_world.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_internal.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/sprite/game_speed.h"

namespace {

enum Shape : int32_t { k_line = 3, k_star = 4, k_ring = 6, k_flare = 8, k_spark = 9, k_explosion = 10, k_snow = 13 };

constexpr int32_t k_EffectTypeCount = 35;
int32_t g_types[k_EffectTypeCount];
bool g_types_made = false;
int32_t g_below = -1, g_above = -1;

// Kind 0 owns types 0-5 (fragment and centre per size), kinds 1-9 three each from 6, kinds 10
// and 11 the last two.
int32_t type_of(int32_t kind, int32_t size, int32_t part = 0)
{
    if (kind == 0) return g_types[size * 2 + part];
    if (kind <= 9) return g_types[6 + (kind - 1) * 3 + size];
    return g_types[33 + (kind - 10)];
}

int32_t size_slot(int32_t size) { return size == 0 ? 0 : size == 2 ? 2 : 1; }

int32_t life(float steps, float f) { return int32_t(std::nearbyint(steps / f)); }

// A type cleared and given its shape, ready for the kind's settings.
int32_t fresh(int32_t t, int32_t shape)
{
    ParticleType_Clear(t);
    ParticleType_SetShape(t, shape);
    return t;
}

void explosion(int32_t ps, float x, float y, int32_t size, uint32_t colour, float f)
{
    static const float k_frag_size[3] = {0.1f, 0.3f, 0.4f}, k_frag_incr[3] = {0.05f, 0.1f, 0.2f};
    static const float k_speed[3] = {2, 4, 7}, k_speed_incr[3] = {-0.1f, -0.18f, -0.2f};
    static const float k_life_lo[3] = {10, 12, 15}, k_life_hi[3] = {15, 17, 20};
    static const float k_centre_incr[3] = {0.1f, 0.2f, 0.4f};
    const int32_t s = size_slot(size);
    const int32_t frag = fresh(type_of(0, s, 0), k_explosion);
    ParticleType_SetSize(frag, k_frag_size[s], k_frag_size[s], k_frag_incr[s] * f, 0);
    ParticleType_SetOrientation(frag, 0, 360, 0, 0, false);
    ParticleType_SetDirection(frag, 0, 360, 0, 0);
    ParticleType_SetSpeed(frag, k_speed[s] * f, k_speed[s] * f, k_speed_incr[s] * f, 0);
    ParticleType_SetAlpha2(frag, 0.6f, 0);
    ParticleType_SetLife(frag, life(k_life_lo[s], f), life(k_life_hi[s], f));
    const int32_t centre = fresh(type_of(0, s, 1), k_explosion);
    ParticleType_SetSize(centre, k_frag_size[s], k_frag_size[s], k_centre_incr[s] * f, 0);
    ParticleType_SetOrientation(centre, 0, 360, 0, 0, false);
    ParticleType_SetAlpha2(centre, 0.8f, 0);
    ParticleType_SetLife(centre, life(k_life_hi[s], f), life(k_life_hi[s], f));
    ParticleSystem_CreateParticlesColour(ps, x, y, frag, colour, 20);
    ParticleSystem_CreateParticlesColour(ps, x, y, centre, 0, 1);
}

void ring(int32_t ps, int32_t kind, float x, float y, int32_t s, uint32_t colour, float f)
{
    static const float k_incr[2][3] = {{0.15f, 0.25f, 0.4f}, {0.2f, 0.35f, 0.6f}};
    static const float k_lo[3] = {10, 13, 18}, k_hi[3] = {12, 15, 20};
    const int32_t t = fresh(type_of(kind, s), k_ring);
    ParticleType_SetAlpha2(t, 1, 0);
    ParticleType_SetSize(t, 0, 0, k_incr[kind - 1][s] * f, 0);
    ParticleType_SetLife(t, life(k_lo[s], f), life(k_hi[s], f));
    if (kind == 2) ParticleType_SetScale(t, 1, 0.5f);
    ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, 1);
}

void firework(int32_t ps, float x, float y, int32_t s, uint32_t colour, float f)
{
    static const float k_speed_hi[3] = {3, 6, 8}, k_lo[3] = {15, 20, 30}, k_hi[3] = {25, 30, 40};
    static const float k_gravity[3] = {0.1f, 0.15f, 0.17f};
    static const int32_t k_count[3] = {75, 150, 250};
    const int32_t t = fresh(type_of(3, s), k_flare);
    ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
    ParticleType_SetSpeed(t, 0.5f * f, k_speed_hi[s] * f, 0, 0);
    ParticleType_SetDirection(t, 0, 360, 0, 0);
    ParticleType_SetAlpha2(t, 1, 0.4f);
    ParticleType_SetLife(t, life(k_lo[s], f), life(k_hi[s], f));
    ParticleType_SetGravity(t, k_gravity[s] * f, 270);
    ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, k_count[s]);
}

void smoke(int32_t ps, int32_t kind, float x, float y, int32_t s, uint32_t colour, float f)
{
    static const float k_min[3] = {0.2f, 0.4f, 0.4f}, k_max[3] = {0.4f, 0.7f, 1.0f};
    static const float k_life[3] = {25, 30, 50}, k_speed_lo[3] = {3, 5, 6}, k_speed_hi[3] = {4, 6, 7};
    static const int32_t k_count[3] = {6, 11, 16}, k_spread[3] = {10, 30, 60};
    const int32_t t = fresh(type_of(kind, s), k_explosion);
    ParticleType_SetSize(t, k_min[s], k_max[s], -0.01f * f, 0);
    ParticleType_SetAlpha2(t, 0.4f, 0);
    ParticleType_SetLife(t, life(k_life[s], f), life(k_life[s], f));
    if (kind == 5) {
        ParticleType_SetSpeed(t, k_speed_lo[s] * f, k_speed_hi[s] * f, 0, 0);
        ParticleType_SetDirection(t, 90, 90, 0, 0);
    }
    const int32_t spread = k_spread[s];
    for (int32_t i = 0; i < k_count[s]; ++i) {
        const float ry = float(Random_Below(spread));
        const float rx = float(Random_Below(spread));
        ParticleSystem_CreateParticlesColour(ps, x - float(spread / 2) + rx, y - float(spread / 2) + ry, t, colour, 1);
    }
}

void star(int32_t ps, int32_t kind, float x, float y, int32_t s, uint32_t colour, float f)
{
    static const float k_min[3] = {0.4f, 0.75f, 1.2f}, k_incr[3] = {-0.02f, -0.03f, -0.04f};
    static const float k_life[3] = {20, 25, 30};
    const int32_t shape = kind == 6 ? k_star : kind == 7 ? k_spark : k_flare;
    const int32_t t = fresh(type_of(kind, s), shape);
    // The small star's maximum is below its minimum: every star starts at the minimum.
    const float max = kind == 6 && s == 0 ? 0.3f : k_min[s];
    ParticleType_SetSize(t, k_min[s], max, k_incr[s] * f, 0);
    ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
    ParticleType_SetLife(t, life(k_life[s], f), life(k_life[s], f));
    ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, 1);
}

void cloud(int32_t ps, float x, float y, int32_t s, uint32_t colour, float f)
{
    static const float k_size[3] = {2, 4, 8};
    const int32_t t = fresh(type_of(9, s), k_explosion);
    ParticleType_SetSize(t, k_size[s], k_size[s], 0, 0);
    ParticleType_SetScale(t, 1, 0.5f);
    ParticleType_SetAlpha3(t, 0, 0.3f, 0);
    ParticleType_SetLife(t, life(100, f), life(100, f));
    ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, 1);
}

void weather(int32_t ps, int32_t kind, int32_t s, uint32_t colour, float f)
{
    IObjectRoom* room = Room_Current();
    if (room == nullptr) return;
    const float w = float(room->room_width()), h = float(room->room_height());
    const int32_t t = fresh(type_of(kind, s), kind == 10 ? k_line : k_snow);
    int32_t count;
    float xshift;
    if (kind == 10) {
        static const int32_t k_count[3] = {2, 5, 9};
        ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
        ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
        ParticleType_SetSpeed(t, 7 * f, 7 * f, 0, 0);
        ParticleType_SetDirection(t, 260, 260, 0, 0);
        ParticleType_SetAlpha1(t, 0.4f);
        ParticleType_SetLife(t, life(h * 0.2f, f), life(h * 0.2f, f));
        count = k_count[s];
        xshift = 0;
    } else {
        static const int32_t k_count[3] = {1, 3, 7};
        ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
        ParticleType_SetAlpha1(t, 0.6f);
        ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
        ParticleType_SetSpeed(t, 2.5f * f, 3 * f, 0, 0);
        ParticleType_SetDirection(t, 240, 300, 0, 20);
        ParticleType_SetLife(t, life(h * 0.5f, f), life(h * 0.5f, f));
        count = k_count[s];
        xshift = 60;
    }
    for (int32_t i = 0; i < count; ++i) {
        const float x = w * float(Random_Real(1) * 1.2) - xshift;
        const float y = float(Random_Real(20)) - 30;
        ParticleSystem_CreateParticlesColour(ps, x, y, t, colour, 1);
    }
}

int32_t make_shared_system(float depth)
{
    const int32_t ps = ParticleSystem_CreateOnLayer(-1, true);
    ParticleSystem_SetDepth(ps, depth);
    return ps;
}

}  // namespace

void Effects_ForgetTypes() { g_types_made = false; }
void Effects_ForgetSystems() { g_below = g_above = -1; }

float Effect_SpeedFactor()
{
    const int32_t speed = int32_t(Game_Speed().GetFPS());
    const GlobalVarHooks& h = GlobalVar_Hooks();
    const int32_t measured = h.fps ? h.fps() : speed;
    if (speed <= 30 || measured <= 30) return 1;
    if (float(speed) / float(measured) < 1.2f) return 30.0f / float(speed);
    return 30.0f / float(measured);
}

void Effects_Init()
{
    if (!ParticleSystem_Exists(g_below)) g_below = make_shared_system(50);
    if (!ParticleSystem_Exists(g_above)) g_above = make_shared_system(-15000);
    if (!g_types_made) {
        for (int32_t& t : g_types) t = ParticleType_Create();
        g_types_made = true;
    }
}

void Effect_Create(int32_t ps, int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    Effects_Init();
    const float f = Effect_SpeedFactor();
    const int32_t s = size_slot(size);
    switch (kind) {
    case 0: explosion(ps, x, y, size, colour, f); break;
    case 1:
    case 2: ring(ps, kind, x, y, s, colour, f); break;
    case 3: firework(ps, x, y, s, colour, f); break;
    case 4:
    case 5: smoke(ps, kind, x, y, s, colour, f); break;
    case 6:
    case 7:
    case 8: star(ps, kind, x, y, s, colour, f); break;
    case 9: cloud(ps, x, y, s, colour, f); break;
    case 10:
    case 11: weather(ps, kind, s, colour, f); break;
    default: break;
    }
}

void Effects_Clear()
{
    ParticleSystem_ClearParticles(g_below);
    ParticleSystem_ClearParticles(g_above);
}

int32_t Effects_BelowSystem() { return g_below; }
int32_t Effects_AboveSystem() { return g_above; }

int32_t Effects_LayerSystem(CLayer* layer)
{
    if (layer == nullptr) return -1;
    if (!ParticleSystem_Exists(layer->effectParticleSystem))
        layer->effectParticleSystem = ParticleSystem_CreateOnLayer(layer->id, false);
    return layer->effectParticleSystem;
}
