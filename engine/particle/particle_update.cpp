// The per-step life of particles: ageing with death and step spawning, compaction, motion with
// gravity and wiggles, size, colour and alpha over life, timed emission, emission into a
// region and the creation of single particles. The order of the random draws is part of the
// behaviour: a seeded generator gives the same particles every run.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/random.h"
#include "engine/draw/colour.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_assets.h"
#include "engine/particle/particle_internal.h"
#include "engine/script/builtin_vars_services.h"

namespace {

constexpr double k_DegToRad = 3.14159265358979323846 / 180.0;

// Makes room for n more particles when count + n reaches the capacity: at least count + n + 100
// slots from the first particle. The particles move back to the start of their block when it
// has the room; otherwise to a new block, at least half as large again as the old one, so an
// emitter whose count climbs step after step copies its particles a few times, not every
// step. Slots past the count are written whole when a particle is made there, so they start
// unset.
void reserve(ParticleEmitter* e, int32_t n)
{
    if (e->count + n < e->capacity) return;
    const int64_t need = int64_t(e->count) + std::max(n, 0) + 100;
    if (need <= e->block_capacity) {
        std::memmove(e->block, e->particles, sizeof(Particle) * size_t(e->count));
    } else {
        const int64_t grown_capacity = std::min<int64_t>(INT32_MAX, std::max(need, int64_t(e->block_capacity) * 3 / 2));
        auto* grown = new Particle[size_t(grown_capacity)];
        if (e->count > 0) std::memcpy(grown, e->particles, sizeof(Particle) * size_t(e->count));
        delete[] e->block;
        e->block = grown;
        e->block_capacity = int32_t(grown_capacity);
    }
    e->particles = e->block;
    e->capacity = e->block_capacity;
}

float range_draw(float min, float max)
{
    return max > min ? min + float(Random_Real(1)) * (max - min) : min;
}

// The chance rule of spawn numbers: n < 0 gives one particle with a chance of 1 in -n.
int32_t spawn_count(int32_t n)
{
    if (n >= 0) return n;
    return int32_t(Random_Real(1) * -double(n)) == 0 ? 1 : 0;
}

// A triangle wave in [-1, 1] from a phase in [0, 4).
float fold(float w)
{
    if (w > 2) w = 4 - w;
    return w - 1;
}

float step_of(int32_t unit)
{
    if (unit == k_ParticleUnitFrames) return 1.0f;
    const InstanceVarHooks& h = InstanceVar_Hooks();
    const int64_t micros = h.delta_time ? h.delta_time() : 0;
    return float(double(micros) * 0.000001);
}

}  // namespace

float Particle_RandomByDistribution(float min, float max, int32_t distribution)
{
    const float range = max - min;
    if (range <= 0) return min;
    if (distribution == 1 || distribution == 2) {
        float x;
        do {
            x = float((Random_Real(1) - 0.5) * 6);
        } while (!(std::exp(-x * x * 0.5f) > Random_Real(1)));
        if (distribution == 1) x += 3;
        else if (x < 0) x += 6;
        return min + x * 0.16666667f * range;
    }
    return min + float(Random_Real(1)) * range;
}

namespace {

void compute_colour(Particle& p, const ParticleType* t)
{
    const uint32_t* c = t->colour;
    if (p.age > 0 && p.life > 0) {
        if (t->colour_mode == 1) {
            p.colour = Colour_Merge(c[0], c[1], std::min(1.0f, float(p.age) / float(p.life)));
        } else if (t->colour_mode == 2) {
            const float k = std::min(2.0f, 2.0f * float(p.age) / float(p.life));
            p.colour = k < 1 ? Colour_Merge(c[0], c[1], k) : Colour_Merge(c[1], c[2], k - 1);
        }
        return;
    }
    switch (t->colour_mode) {
    case 0:
    case 1:
    case 2: p.colour = c[0]; break;
    case 3: {
        uint32_t ch[3];
        for (int i = 0; i < 3; ++i)
            ch[i] = uint32_t(int32_t(Particle_RandomByDistribution(float(c[2 * i]), float(c[2 * i + 1]), 0))) & 0xFF;
        p.colour = ch[0] + 256 * ch[1] + 65536 * ch[2];
        break;
    }
    case 4: {
        float hsv[3];
        for (int i = 0; i < 3; ++i) {
            const float v = float(int32_t(Particle_RandomByDistribution(float(c[2 * i]), float(c[2 * i + 1]), 0)));
            hsv[i] = std::clamp(v, 0.0f, 255.0f);
        }
        p.colour = Colour_FromHSV(hsv[0] >= 255 ? 0 : hsv[0], hsv[1], hsv[2]);
        break;
    }
    case 5: p.colour = Colour_Merge(c[0], c[1], float(Random_Real(1))); break;
    default: break;
    }
}

}  // namespace

void Particle_ComputeColour(Particle& p)
{
    if (const ParticleType* t = ParticleType_Get(p.type)) compute_colour(p, t);
}

void ParticleEmitter_CreateParticles(int32_t ps, int32_t em, float x, float y, int32_t type, int32_t n,
                                     bool use_colour, uint32_t colour)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    ParticleEmitter* e = ParticleEmitter_Get(ps, em);
    if (s == nullptr || e == nullptr) return;
    reserve(e, n);
    const ParticleType* t = ParticleType_Get(type);
    if (n <= 0 || t == nullptr) return;
    for (int32_t i = 0; i < n; ++i) {
        Particle& p = e->particles[e->count];
        p = Particle{};
        p.alive = true;
        p.type = type;
        p.x = p.xprevious = x;
        p.y = p.yprevious = y;
        p.speed = range_draw(t->speed_min, t->speed_max);
        p.direction = range_draw(t->dir_min, t->dir_max);
        p.angle = range_draw(t->ang_min, t->ang_max);
        p.life = int32_t(range_draw(float(t->life_min), float(t->life_max)));
        p.age = 0;
        Particle_ComputeColour(p);
        p.alpha = t->alpha1;
        const float r = float(Random_Real(1));
        p.xsize = t->size_xmin + r * (t->size_xmax - t->size_xmin);
        p.ysize = t->size_ymin + r * (t->size_ymax - t->size_ymin);
        p.start_image = t->random ? int32_t(Random_Below(10000)) : t->frame;
        p.image = float(p.start_image);
        if (s->global_space) p.direction += float(std::atan2(s->matrix[4], s->matrix[0]) * 57.295776);
        p.seed = int32_t(Random_Below(100000));
        if (use_colour) p.colour = colour;
        ++e->count;
    }
}

void ParticleEmitter_EmitInRegion(int32_t ps, int32_t em, float x, float y, float w, float h, int32_t shape,
                                  int32_t distribution, int32_t type, float number)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    ParticleEmitter* e = ParticleEmitter_Get(ps, em);
    if (s == nullptr || e == nullptr) return;
    float n = number;
    if (e->relative) n = w * h * number * 2.9999999e-05f;
    if (n < 0) {
        // One particle with a chance of 1 in -n; between -1 and 0 there is no whole chance to
        // draw from, so nothing is emitted.
        const int32_t chance = int32_t(-n);
        if (chance < 1 || Random_Below(chance) != 0) return;
        n = 1;
    }
    int32_t k = int32_t(n);
    const float fraction = n - float(k);
    if (fraction > 0 && Random_Real(1) <= fraction) ++k;
    if (k <= 0) return;
    reserve(e, k);
    float ox = x, oy = y, ux = w, uy = 0, vx = 0, vy = h;
    if (s->global_space) {
        const float* m = s->matrix;
        const float gx = x + s->xorigin, gy = y + s->yorigin;
        ox = gx * m[0] + gy * m[4] + m[12];
        oy = gx * m[1] + gy * m[5] + m[13];
        ux = w * m[0];
        uy = w * m[1];
        vx = h * m[4];
        vy = h * m[5];
    }
    for (int32_t i = 0; i < k; ++i) {
        float u, v;
        for (;;) {
            u = Particle_RandomByDistribution(0, 1, distribution);
            v = Particle_RandomByDistribution(0, 1, distribution);
            if (distribution == 2 && shape != 3) {
                if (Random_Real(1) < 0.5) u = float(Random_Real(1));
                else v = float(Random_Real(1));
            }
            if (shape == 1 && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
            if (shape == 2 && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
            if (shape == 3) v = u;
            break;
        }
        ParticleEmitter_CreateParticles(ps, em, ox + u * ux + v * vx, oy + u * uy + v * vy, type, 1, false, 0);
    }
}

void ParticleEmitter_Burst(int32_t ps, int32_t em, int32_t type, float number)
{
    ParticleEmitter* e = ParticleEmitter_Get(ps, em);
    if (e == nullptr || !e->in_use || !e->enabled) return;
    ParticleEmitter_EmitInRegion(ps, em, e->xmin, e->ymin, e->xmax - e->xmin, e->ymax - e->ymin, e->shape,
                                 e->distribution, type, number);
}

namespace {

// The first emitter that is enabled and in use, else a new one; -1 without a system.
int32_t emitter_for_creation(int32_t ps)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return -1;
    for (size_t i = 0; i < s->emitters.size(); ++i)
        if (s->emitters[i]->enabled && s->emitters[i]->in_use) return int32_t(i);
    return ParticleEmitter_Create(ps);
}

void create_particles(int32_t ps, float x, float y, int32_t type, int32_t n, bool use_colour, uint32_t colour)
{
    if (!ParticleSystem_Exists(ps)) {
        Particle_Console("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!ParticleType_Exists(type)) {
        Particle_Console("part_particles_create :: particle type does not exist!\n");
        return;
    }
    ParticleEmitter_CreateParticles(ps, emitter_for_creation(ps), x, y, type, n, use_colour, colour);
}

}  // namespace

void ParticleSystem_CreateParticles(int32_t ps, float x, float y, int32_t type, int32_t n)
{
    create_particles(ps, x, y, type, n, false, 0);
}

void ParticleSystem_CreateParticlesColour(int32_t ps, float x, float y, int32_t type, uint32_t colour, int32_t n)
{
    create_particles(ps, x, y, type, n, true, colour);
}

void ParticleSystem_BurstAsset(int32_t ps, float x, float y, int32_t asset)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) {
        Particle_Console("part_particles_burst :: particle system does not exist!\n");
        return;
    }
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    if (a == nullptr) {
        Particle_Console("part_particles_burst :: particle system asset does not exist!\n");
        return;
    }
    std::vector<int32_t> listed;
    for (size_t i = 0; i < s->emitters.size(); ++i)
        if (s->emitters[i]->enabled) listed.push_back(int32_t(i));
    const size_t count = a->emitters.size();
    while (listed.size() < count) listed.push_back(ParticleEmitter_Create(ps));
    for (size_t k = 0; k < count; ++k) {
        const ParticleEmitter* src = ParticleEmitterAsset_Get(a->emitters[count - 1 - k]);
        if (src == nullptr || !src->enabled) continue;
        ParticleEmitter_EmitInRegion(ps, listed[k], src->xmin + x, src->ymin + y, src->xmax - src->xmin,
                                     src->ymax - src->ymin, src->shape, src->distribution, src->type, src->number);
    }
}

namespace {

// Ages every particle, marking the dead and spawning on death and on step; particles spawned
// here are appended and aged in the same walk. The dead stay in the array until compacted.
void age_walk(int32_t ps, int32_t em)
{
    ParticleEmitter* e = ParticleEmitter_Get(ps, em);
    if (e == nullptr) return;
    // Spawning appends to the array being walked and may move it: the particle is looked up
    // afresh through the emitter on every pass and after every spawn.
    for (int32_t i = 0; i < e->count; ++i) {
        Particle* p = &e->particles[i];
        ParticleType* t = ParticleType_Get(p->type);
        ++p->age;
        if (p->age >= p->life) {
            p->alive = false;
            if (t != nullptr) {
                const int32_t n = spawn_count(t->death_number);
                if (n > 0) ParticleEmitter_CreateParticles(ps, em, p->x, p->y, t->death_type, n, false, 0);
            }
            continue;
        }
        if (t == nullptr) continue;
        const int32_t n = spawn_count(t->step_number);
        if (n <= 0) continue;
        if (t->step_type == p->type) {
            // A type that spawns itself would grow without end: said once, and nothing spawns.
            if (!t->reported_self_spawn) {
                t->reported_self_spawn = true;
                Particle_Console("Error: a particle cannot spawn another of the same type\n");
            }
            continue;
        }
        ParticleEmitter_CreateParticles(ps, em, p->x, p->y, t->step_type, n, false, 0);
    }
}

// Moves the live particles up over the dead, keeping their order, and calls `visit` on each
// kept particle in its new slot.
template <typename Visit>
void compact(ParticleEmitter* e, Visit&& visit)
{
    // The dead at the front (the oldest, whose lives ended together) are passed over by moving
    // the start up, so the survivors behind them stay where they are.
    int32_t first = 0;
    while (first < e->count && !e->particles[first].alive) ++first;
    e->particles += first;
    e->capacity -= first;
    e->count -= first;
    int32_t kept = 0;
    for (int32_t i = 0; i < e->count; ++i) {
        if (!e->particles[i].alive) continue;
        if (kept != i) e->particles[kept] = e->particles[i];
        visit(e->particles[kept]);
        ++kept;
    }
    e->count = kept;
}

// The type of the particles being walked, looked up again only when it changes (particles of
// one emitter mostly share a type), with the gravity vector the motion uses.
struct TypeMemo {
    bool ready = false;
    int32_t index = 0;
    const ParticleType* type = nullptr;
    float gx = 0, gy = 0;

    const ParticleType* get(int32_t t)
    {
        if (ready && t == index) return type;
        ready = true;
        index = t;
        type = ParticleType_Get(t);
        if (type != nullptr) {
            gx = std::cos(type->grav_dir * float(k_DegToRad)) * type->grav_amount;
            gy = std::sin(type->grav_dir * float(k_DegToRad)) * type->grav_amount;
        }
        return type;
    }
};

// One step of motion: previous position, speed, direction and angle increments, gravity, then
// the move with this step's wiggles. Angles are worked in single precision, as the particle's
// own fields are.
void move_particle(Particle& p, const ParticleType* t, float gx, float gy)
{
    constexpr float k_Rad = float(k_DegToRad);
    p.xprevious = p.x;
    p.yprevious = p.y;
    p.speed = std::max(0.0f, p.speed + t->speed_incr);
    p.direction += t->dir_incr;
    p.angle += t->ang_incr;
    if (t->grav_amount != 0) {
        const float d = p.direction * k_Rad;
        const float vx = std::cos(d) * p.speed + gx;
        const float vy = -std::sin(d) * p.speed - gy;
        if (vx != 0) {
            const float a = std::atan2(vy, vx) / k_Rad;
            p.direction = a <= 0 ? -a : 360 - a;
        } else if (vy > 0) {
            p.direction = 270;
        } else if (vy < 0) {
            p.direction = 90;
        }
        p.direction -= std::floor(p.direction / 360) * 360;
        p.speed = std::sqrt(vx * vx + vy * vy);
    }
    const float w1 = fold(float((p.age + 3 * p.seed) % 24) / 6);
    const float w2 = fold(float((p.age + 4 * p.seed) % 20) / 5);
    const float dir = (p.direction + w1 * t->dir_wiggle) * k_Rad;
    const float sp = p.speed + w2 * t->speed_wiggle;
    p.x += std::cos(dir) * sp;
    p.y -= std::sin(dir) * sp;
}

// Colours over life depend only on the type, the age and the life: particles born in the same
// step share them, so the last one worked out is kept.
struct ColourMemo {
    const ParticleType* type = nullptr;
    int32_t age = 0, life = 0;
    uint32_t colour = 0;
};

// Size, colour and alpha over life after the particle moved.
void grow_particle(Particle& p, const ParticleType* t, ColourMemo& memo)
{
    p.xsize = std::max(0.0f, p.xsize + t->size_xincr);
    p.ysize = std::max(0.0f, p.ysize + t->size_yincr);
    const bool over_life = p.age > 0 && p.life > 0 && (t->colour_mode == 1 || t->colour_mode == 2);
    if (over_life && memo.type == t && memo.age == p.age && memo.life == p.life) {
        p.colour = memo.colour;
    } else {
        compute_colour(p, t);
        if (over_life) memo = ColourMemo{t, p.age, p.life, p.colour};
    }
    const float k = p.life <= 0 ? 1.0f : 2.0f * float(p.age) / float(p.life);
    p.alpha = k < 1 ? (1 - k) * t->alpha1 + k * t->alpha2 : (k - 1) * t->alpha3 + (2 - k) * t->alpha2;
}

}  // namespace

void ParticleEmitter_AgeParticles(int32_t ps, int32_t em)
{
    age_walk(ps, em);
    if (ParticleEmitter* e = ParticleEmitter_Get(ps, em)) compact(e, [](Particle&) {});
}

void ParticleEmitter_MoveParticles(int32_t ps, int32_t em)
{
    ParticleEmitter* e = ParticleEmitter_Get(ps, em);
    if (e == nullptr) return;
    TypeMemo types;
    for (int32_t i = 0; i < e->count; ++i) {
        Particle& p = e->particles[i];
        if (const ParticleType* t = types.get(p.type)) move_particle(p, t, types.gx, types.gy);
    }
}

void ParticleSystem_Update(int32_t ps)
{
    for (int32_t em = 0;; ++em) {
        ParticleSystem* s = ParticleSystem_Get(ps);
        if (s == nullptr || size_t(em) >= s->emitters.size()) return;
        ParticleEmitter* e = s->emitters[size_t(em)];
        if (!e->enabled || !(e->in_use || e->draining)) continue;
        age_walk(ps, em);
        // Compaction, motion and the changes over life in one walk: none of them depends on
        // another particle, and only the colour of a newborn particle draws random numbers,
        // in the same particle order as separate walks would.
        TypeMemo types;
        ColourMemo colours;
        compact(e, [&](Particle& p) {
            const ParticleType* t = types.get(p.type);
            if (t == nullptr) return;
            move_particle(p, t, types.gx, types.gy);
            grow_particle(p, t, colours);
        });
        if (e->delay_remaining > 0) {
            e->delay_remaining -= step_of(e->delay_unit);
            if (e->delay_remaining <= 0) ParticleEmitter_Burst(ps, em, e->type, e->number);
            continue;
        }
        if (e->mode != 1) {
            e->interval_remaining -= step_of(e->interval_unit);
            if (e->interval_remaining <= 0) {
                ParticleEmitter_Burst(ps, em, e->type, e->number);
                ParticleEmitter_ResetInterval(e);
            }
        }
        if (e->count == 0) e->draining = false;
    }
}

void ParticleSystems_UpdateAll()
{
    for (int32_t i = 0; i < ParticleSystem_Count(); ++i) {
        ParticleSystem* s = ParticleSystem_Get(i);
        if (s != nullptr && s->automatic_update) ParticleSystem_Update(i);
    }
}

void Particle_Console(const char* text) { DebugConsole().Output("%s", text); }
