// The particle-type and particle-system tables, the emitters of a system, their setters, the
// deferred re-layering of systems and what happens to systems when the room changes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/random.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_types.h"
#include "engine/layer/layer_world.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_internal.h"

namespace {

std::vector<ParticleType*> g_types;
std::vector<ParticleSystem*> g_systems;
int32_t g_live_emitters = 0;
// Layer names saved at room end for persistent systems, one per system slot.
std::vector<std::string> g_saved_layer_names;
std::vector<bool> g_has_saved_name;
ParticleHooks g_hooks;

CLayerParticleSystemElement* element_of(CRoom* room, int32_t element_id, CLayer** layer = nullptr)
{
    if (room == nullptr || element_id < 0) return nullptr;
    CLayerElement* e = CLayerManager::GetElementFromID(room, element_id, layer);
    if (e == nullptr || e->type != LayerElementKind::ParticleSystem) return nullptr;
    return static_cast<CLayerParticleSystemElement*>(e);
}

// A new element carrying the system index at the depth of the current room, on a dynamic layer.
void place_at_depth(int32_t index, ParticleSystem* s, int32_t depth)
{
    CRoom* room = Layer_CurrentRoom();
    s->element_id = -1;
    if (room == nullptr) return;
    CLayerParticleSystemElement* e = CLayerManager::NewParticleSystemElement();
    e->systemId = index;
    const int32_t id = CLayerManager::AddElementAtDepth(room, depth, e, false, true);
    if (id < 0) {
        ElementPool::Release(e);
        return;
    }
    s->element_id = id;
}

void remove_element(ParticleSystem* s)
{
    if (s->element_id >= 0) CLayerManager::RemoveElement(Layer_CurrentRoom(), s->element_id, true, false);
    s->element_id = -1;
}

void reset_system_fields(ParticleSystem* s)
{
    const int32_t element = s->element_id;
    const bool destroy = s->destroy_at_room_end;
    *s = ParticleSystem{};
    s->element_id = element;
    s->destroy_at_room_end = destroy;
}

void free_particles(ParticleEmitter* e)
{
    delete[] e->block;
    e->block = e->particles = nullptr;
    e->block_capacity = e->capacity = e->count = 0;
}

}  // namespace

ParticleHooks& Particle_Hooks() { return g_hooks; }

// ---------------------------------------------------------------------------- types

int32_t ParticleType_Create()
{
    auto slot = std::find(g_types.begin(), g_types.end(), nullptr);
    int32_t index;
    if (slot == g_types.end()) {
        g_types.push_back(nullptr);
        index = int32_t(g_types.size()) - 1;
    } else {
        index = int32_t(slot - g_types.begin());
    }
    g_types[size_t(index)] = new ParticleType();
    ParticleType_Clear(index);
    return index;
}

ParticleType* ParticleType_Get(int32_t t)
{
    if (t < 0 || size_t(t) >= g_types.size()) return nullptr;
    return g_types[size_t(t)];
}

bool ParticleType_Exists(int32_t t) { return ParticleType_Get(t) != nullptr; }
int32_t ParticleType_Count() { return int32_t(g_types.size()); }

void ParticleType_Clear(int32_t t)
{
    ParticleType* p = ParticleType_Get(t);
    if (p == nullptr) return;
    // The RGB/HSV range words 4-6 and the blend survive a clear.
    uint32_t kept[3] = {p->colour[3], p->colour[4], p->colour[5]};
    const bool additive = p->additive;
    *p = ParticleType{};
    std::copy(kept, kept + 3, p->colour + 3);
    p->additive = additive;
}

void ParticleType_Destroy(int32_t t)
{
    ParticleType* p = ParticleType_Get(t);
    if (p == nullptr) return;
    delete p;
    g_types[size_t(t)] = nullptr;
}

void ParticleTypes_DestroyAll()
{
    for (ParticleType* p : g_types) delete p;
    g_types.clear();
    g_types.shrink_to_fit();
    Effects_ForgetTypes();
}

#define WITH_TYPE(t)                  \
    ParticleType* p = ParticleType_Get(t); \
    if (p == nullptr) return

void ParticleType_SetShape(int32_t t, int32_t shape)
{
    WITH_TYPE(t);
    p->shape = shape;
    p->sprite = -1;
}
void ParticleType_SetSprite(int32_t t, int32_t sprite, bool animate, bool stretch, bool random)
{
    WITH_TYPE(t);
    p->sprite = sprite;
    p->animate = animate;
    p->stretch = stretch;
    p->random = random;
}
void ParticleType_SetSubimage(int32_t t, int32_t frame)
{
    WITH_TYPE(t);
    p->frame = frame;
}
void ParticleType_SetSizeX(int32_t t, float min, float max, float incr, float wiggle)
{
    WITH_TYPE(t);
    p->size_xmin = min;
    p->size_xmax = max;
    p->size_xincr = incr;
    p->size_xwiggle = wiggle;
}
void ParticleType_SetSizeY(int32_t t, float min, float max, float incr, float wiggle)
{
    WITH_TYPE(t);
    p->size_ymin = min;
    p->size_ymax = max;
    p->size_yincr = incr;
    p->size_ywiggle = wiggle;
}
void ParticleType_SetSize(int32_t t, float min, float max, float incr, float wiggle)
{
    ParticleType_SetSizeX(t, min, max, incr, wiggle);
    ParticleType_SetSizeY(t, min, max, incr, wiggle);
}
void ParticleType_SetScale(int32_t t, float xscale, float yscale)
{
    WITH_TYPE(t);
    p->xscale = xscale;
    p->yscale = yscale;
}
void ParticleType_SetLife(int32_t t, int32_t min, int32_t max)
{
    WITH_TYPE(t);
    p->life_min = min;
    p->life_max = max;
}
void ParticleType_SetStep(int32_t t, int32_t number, int32_t type)
{
    WITH_TYPE(t);
    p->step_number = number;
    p->step_type = type;
    p->reported_self_spawn = false;
}
void ParticleType_SetDeath(int32_t t, int32_t number, int32_t type)
{
    WITH_TYPE(t);
    p->death_number = number;
    p->death_type = type;
}
void ParticleType_SetSpeed(int32_t t, float min, float max, float incr, float wiggle)
{
    WITH_TYPE(t);
    p->speed_min = min;
    p->speed_max = max;
    p->speed_incr = incr;
    p->speed_wiggle = wiggle;
}
void ParticleType_SetDirection(int32_t t, float min, float max, float incr, float wiggle)
{
    WITH_TYPE(t);
    p->dir_min = min;
    p->dir_max = max;
    p->dir_incr = incr;
    p->dir_wiggle = wiggle;
}
void ParticleType_SetOrientation(int32_t t, float min, float max, float incr, float wiggle, bool relative)
{
    WITH_TYPE(t);
    p->ang_min = min;
    p->ang_max = max;
    p->ang_incr = incr;
    p->ang_wiggle = wiggle;
    p->ang_relative = relative;
}
void ParticleType_SetGravity(int32_t t, float amount, float direction)
{
    WITH_TYPE(t);
    p->grav_amount = amount;
    p->grav_dir = direction;
}
void ParticleType_SetColour1(int32_t t, uint32_t c1)
{
    WITH_TYPE(t);
    p->colour_mode = 0;
    p->colour[0] = c1;
}
void ParticleType_SetColour2(int32_t t, uint32_t c1, uint32_t c2)
{
    WITH_TYPE(t);
    p->colour_mode = 1;
    p->colour[0] = c1;
    p->colour[1] = c2;
}
void ParticleType_SetColour3(int32_t t, uint32_t c1, uint32_t c2, uint32_t c3)
{
    WITH_TYPE(t);
    p->colour_mode = 2;
    p->colour[0] = c1;
    p->colour[1] = c2;
    p->colour[2] = c3;
}
void ParticleType_SetColourMix(int32_t t, uint32_t c1, uint32_t c2)
{
    WITH_TYPE(t);
    p->colour_mode = 5;
    p->colour[0] = c1;
    p->colour[1] = c2;
}
void ParticleType_SetColourRGB(int32_t t, uint32_t rmin, uint32_t rmax, uint32_t gmin, uint32_t gmax, uint32_t bmin,
                               uint32_t bmax)
{
    WITH_TYPE(t);
    p->colour_mode = 3;
    const uint32_t words[6] = {rmin, rmax, gmin, gmax, bmin, bmax};
    std::copy(words, words + 6, p->colour);
}
void ParticleType_SetColourHSV(int32_t t, uint32_t hmin, uint32_t hmax, uint32_t smin, uint32_t smax, uint32_t vmin,
                               uint32_t vmax)
{
    WITH_TYPE(t);
    p->colour_mode = 4;
    const uint32_t words[6] = {hmin, hmax, smin, smax, vmin, vmax};
    std::copy(words, words + 6, p->colour);
}
void ParticleType_SetAlpha1(int32_t t, float a)
{
    WITH_TYPE(t);
    p->alpha1 = p->alpha2 = p->alpha3 = a;
}
void ParticleType_SetAlpha2(int32_t t, float a1, float a3)
{
    WITH_TYPE(t);
    p->alpha1 = a1;
    p->alpha2 = (a1 + a3) / 2;
    p->alpha3 = a3;
}
void ParticleType_SetAlpha3(int32_t t, float a1, float a2, float a3)
{
    WITH_TYPE(t);
    p->alpha1 = a1;
    p->alpha2 = a2;
    p->alpha3 = a3;
}
void ParticleType_SetBlend(int32_t t, bool additive)
{
    WITH_TYPE(t);
    p->additive = additive;
}

#undef WITH_TYPE

// ---------------------------------------------------------------------------- systems

ParticleSystem* ParticleSystem_Get(int32_t ps)
{
    if (ps < 0 || size_t(ps) >= g_systems.size()) return nullptr;
    return g_systems[size_t(ps)];
}
bool ParticleSystem_Exists(int32_t ps) { return ParticleSystem_Get(ps) != nullptr; }
int32_t ParticleSystem_Count() { return int32_t(g_systems.size()); }

int32_t ParticleSystem_Create(int32_t layer_id, bool persistent, CLayerElement* element)
{
    auto slot = std::find(g_systems.begin(), g_systems.end(), nullptr);
    int32_t index;
    if (slot == g_systems.end()) {
        g_systems.push_back(nullptr);
        index = int32_t(g_systems.size()) - 1;
    } else {
        index = int32_t(slot - g_systems.begin());
    }
    auto* s = new ParticleSystem();
    g_systems[size_t(index)] = s;
    ParticleSystem_Clear(index, false);
    if (element != nullptr) {
        s->element_id = element->id;
        if (element->type == LayerElementKind::ParticleSystem)
            static_cast<CLayerParticleSystemElement*>(element)->systemId = index;
        if (layer_id != -1 && element->layer != nullptr) s->depth = float(element->layer->depth);
    }
    s->destroy_at_room_end = !persistent;
    return index;
}

// Places a new particle-system element as a layer argument asks: -1 puts it at depth 0 of the
// current room on a dynamic layer; a layer of the target room takes it when that room is the
// current one; a layer of another room sends it to depth 0 of the current room. Null when the
// layer is not found or the element cannot be added.
CLayerParticleSystemElement* Particle_PlaceNewElement(int32_t layer_id)
{
    CRoom* current = Layer_CurrentRoom();
    CLayerParticleSystemElement* e = CLayerManager::NewParticleSystemElement();
    if (layer_id == -1) {
        if (CLayerManager::AddElementAtDepth(current, 0, e, false, true) < 0) {
            ElementPool::Release(e);
            return nullptr;
        }
        return e;
    }
    CRoom* target = CLayerManager::GetTargetRoom();
    CLayer* layer = target != nullptr ? CLayerManager::GetLayerFromID(target, layer_id) : nullptr;
    if (layer == nullptr) {
        ElementPool::Release(e);
        return nullptr;
    }
    const int32_t id = target == current ? CLayerManager::AddElement(current, layer, e, false)
                                         : CLayerManager::AddElementAtDepth(current, 0, e, false, true);
    if (id < 0) {
        if (e->layer != nullptr) CLayerManager::RemoveElement(current, e->id, true, false);
        else ElementPool::Release(e);
        return nullptr;
    }
    return e;
}

int32_t ParticleSystem_CreateOnLayer(int32_t layer_id, bool persistent)
{
    CLayerParticleSystemElement* e = Particle_PlaceNewElement(layer_id);
    if (e == nullptr) return -1;
    return ParticleSystem_Create(layer_id, persistent, e);
}

void ParticleSystem_Clear(int32_t ps, bool relayer)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    ParticleSystem_ClearParticles(ps);
    ParticleSystem_FreeEmitters(ps);
    reset_system_fields(s);
    if (!relayer) return;
    CRoom* room = Layer_CurrentRoom();
    CLayer* layer = nullptr;
    CLayerParticleSystemElement* e = element_of(room, s->element_id, &layer);
    if (e != nullptr && layer != nullptr && layer->depth == 0) return;
    remove_element(s);
    place_at_depth(ps, s, 0);
}

void ParticleSystem_Destroy(int32_t ps)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    ParticleSystem_Clear(ps, false);
    remove_element(s);
    delete s;
    g_systems[size_t(ps)] = nullptr;
}

void ParticleSystems_DestroyAll()
{
    for (int32_t i = 0; i < int32_t(g_systems.size()); ++i) ParticleSystem_Destroy(i);
    g_systems.clear();
    g_systems.shrink_to_fit();
    Effects_ForgetSystems();
}

void ParticleSystem_ClearParticles(int32_t ps)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    for (ParticleEmitter* e : s->emitters) free_particles(e);
}

void ParticleSystem_FreeEmitters(int32_t ps)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    for (ParticleEmitter* e : s->emitters) {
        if (e->in_use) --g_live_emitters;
        free_particles(e);
        delete e;
    }
    s->emitters.clear();
    s->emitters.shrink_to_fit();
}

int32_t ParticleSystem_CountParticles(int32_t ps)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return 0;
    int32_t n = 0;
    for (ParticleEmitter* e : s->emitters) n += e->count;
    return n;
}

#define WITH_SYSTEM(ps)                      \
    ParticleSystem* s = ParticleSystem_Get(ps); \
    if (s == nullptr) return

void ParticleSystem_SetPosition(int32_t ps, float x, float y)
{
    WITH_SYSTEM(ps);
    s->xorigin = x;
    s->yorigin = y;
}
void ParticleSystem_SetAngle(int32_t ps, float angle)
{
    WITH_SYSTEM(ps);
    s->angle = angle;
}
void ParticleSystem_SetColour(int32_t ps, uint32_t colour, float alpha)
{
    WITH_SYSTEM(ps);
    s->colour = colour;
    s->alpha = alpha;
}
void ParticleSystem_SetDrawOrder(int32_t ps, bool old_to_new)
{
    WITH_SYSTEM(ps);
    s->old_to_new = old_to_new;
}
void ParticleSystem_SetAutomaticUpdate(int32_t ps, bool on)
{
    WITH_SYSTEM(ps);
    s->automatic_update = on;
}
void ParticleSystem_SetAutomaticDraw(int32_t ps, bool on)
{
    WITH_SYSTEM(ps);
    s->automatic_draw = on;
}
void ParticleSystem_SetGlobalSpace(int32_t ps, bool on)
{
    WITH_SYSTEM(ps);
    s->global_space = on;
}
void ParticleSystem_SetMatrix(int32_t ps, const float matrix[16])
{
    WITH_SYSTEM(ps);
    std::memcpy(s->matrix, matrix, sizeof(s->matrix));
}

void ParticleSystem_SetDepth(int32_t ps, float depth)
{
    WITH_SYSTEM(ps);
    s->depth = depth;
    if (Particle_QueueRelayer(ps) && g_hooks.queue_relayer) g_hooks.queue_relayer(ps);
}

void ParticleSystem_ProcessDeferred(int32_t ps)
{
    Particle_DequeueRelayer(ps);
    WITH_SYSTEM(ps);
    remove_element(s);
    place_at_depth(ps, s, int32_t(s->depth));
}

void ParticleSystem_SetLayer(int32_t ps, int32_t layer_id)
{
    WITH_SYSTEM(ps);
    remove_element(s);
    CRoom* current = Layer_CurrentRoom();
    CRoom* target = CLayerManager::GetTargetRoom();
    CLayer* layer = target != nullptr ? CLayerManager::GetLayerFromID(target, layer_id) : nullptr;
    if (layer != nullptr && target == current) {
        CLayerParticleSystemElement* e = CLayerManager::NewParticleSystemElement();
        e->systemId = ps;
        if (CLayerManager::AddElement(current, layer, e, false) < 0) {
            ElementPool::Release(e);
            return;
        }
        s->element_id = e->id;
        s->depth = float(layer->depth);
        return;
    }
    place_at_depth(ps, s, int32_t(s->depth));
}

int32_t ParticleSystem_GetLayer(int32_t ps)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return -1;
    CLayer* layer = nullptr;
    if (element_of(Layer_CurrentRoom(), s->element_id, &layer) == nullptr || layer == nullptr) return -1;
    return layer->id;
}

#undef WITH_SYSTEM

// ---------------------------------------------------------------------------- emitters

ParticleEmitter* ParticleEmitter_Get(int32_t ps, int32_t em)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr || em < 0 || size_t(em) >= s->emitters.size()) return nullptr;
    return s->emitters[size_t(em)];
}

namespace {
ParticleEmitter* live_emitter(int32_t ps, int32_t em)
{
    ParticleEmitter* e = ParticleEmitter_Get(ps, em);
    return e != nullptr && e->in_use ? e : nullptr;
}
}  // namespace

int32_t ParticleEmitter_Create(int32_t ps)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return -1;
    int32_t index = -1;
    for (size_t i = 0; i < s->emitters.size(); ++i)
        if (!s->emitters[i]->in_use && !s->emitters[i]->draining) {
            index = int32_t(i);
            break;
        }
    if (index < 0) {
        s->emitters.push_back(new ParticleEmitter());
        index = int32_t(s->emitters.size()) - 1;
    }
    s->emitters[size_t(index)]->in_use = true;
    ParticleEmitter_Clear(ps, index);
    ++g_live_emitters;
    return index;
}

void ParticleEmitter_Clear(int32_t ps, int32_t em)
{
    ParticleEmitter* e = live_emitter(ps, em);
    if (e == nullptr) return;
    e->draining = false;
    e->name = nullptr;
    e->enabled = true;
    e->number = 0;
    e->relative = false;
    e->delay_min = e->delay_max = e->delay_remaining = 0;
    e->interval_min = e->interval_max = e->interval_remaining = 0;
    e->delay_unit = e->interval_unit = k_ParticleUnitFrames;
    e->xmin = e->xmax = e->ymin = e->ymax = 0;
    e->shape = 0;
    e->distribution = 0;
    e->type = 0;
    e->mode = -1;
}

void ParticleEmitter_Destroy(int32_t ps, int32_t em)
{
    ParticleEmitter* e = live_emitter(ps, em);
    if (e == nullptr) return;
    e->in_use = false;
    e->draining = true;
    --g_live_emitters;
}

void ParticleEmitter_DestroyAll(int32_t ps)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    for (int32_t i = int32_t(s->emitters.size()) - 1; i >= 0; --i) ParticleEmitter_Destroy(ps, i);
}

bool ParticleEmitter_Exists(int32_t ps, int32_t em) { return live_emitter(ps, em) != nullptr; }
int32_t ParticleEmitter_LiveCount() { return g_live_emitters; }

void ParticleEmitter_SetRegion(int32_t ps, int32_t em, float xmin, float xmax, float ymin, float ymax, int32_t shape,
                               int32_t distribution)
{
    ParticleEmitter* e = live_emitter(ps, em);
    if (e == nullptr) return;
    e->xmin = xmin;
    e->xmax = xmax;
    e->ymin = ymin;
    e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleEmitter_SetStream(int32_t ps, int32_t em, int32_t type, float number)
{
    ParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) {
        Particle_Console("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    if (em < 0 || size_t(em) >= s->emitters.size()) {
        Particle_Console("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    ParticleEmitter* e = s->emitters[size_t(em)];
    e->type = type;
    e->number = number;
}

void ParticleEmitter_SetEnabled(int32_t ps, int32_t em, bool on)
{
    if (ParticleEmitter* e = live_emitter(ps, em)) e->enabled = on;
}
void ParticleEmitter_SetRelative(int32_t ps, int32_t em, bool on)
{
    if (ParticleEmitter* e = live_emitter(ps, em)) e->relative = on;
}

double Particle_DrawTime(double min, double max, int32_t unit)
{
    const double lo = std::min(min, max);
    const double range = std::max(min, max) - lo;
    if (range == 0) return lo;
    if (unit == k_ParticleUnitFrames) {
        // A range under one frame has no whole frame to draw from: it gives its lower bound.
        const double whole = std::trunc(range);
        if (whole < 1) return lo;
        return lo + double(Random_Below(int32_t(std::min(whole, 2147483647.0))));
    }
    return lo + Random_Real(range);
}

void ParticleTrack_RandomInRange(ParticleEmitter* e)
{
    if (e != nullptr) e->delay_remaining = Particle_DrawTime(e->delay_min, e->delay_max, e->delay_unit);
}

void ParticleEmitter_ResetInterval(ParticleEmitter* e)
{
    if (e != nullptr) e->interval_remaining = Particle_DrawTime(e->interval_min, e->interval_max, e->interval_unit);
}

void ParticleEmitter_SetDelay(int32_t ps, int32_t em, double min, double max, int32_t unit)
{
    ParticleEmitter* e = live_emitter(ps, em);
    if (e == nullptr) return;
    e->delay_unit = unit;
    e->delay_min = min;
    e->delay_max = max;
    ParticleTrack_RandomInRange(e);
}

void ParticleEmitter_SetInterval(int32_t ps, int32_t em, double min, double max, int32_t unit)
{
    ParticleEmitter* e = live_emitter(ps, em);
    if (e == nullptr) return;
    e->interval_unit = unit;
    e->interval_min = min;
    e->interval_max = max;
    ParticleEmitter_ResetInterval(e);
}

// ---------------------------------------------------------------------------- module

void Particles_Init()
{
    ParticleTypes_DestroyAll();
    ParticleSystems_DestroyAll();
    Particle_ClearRelayerQueue();
    Particle_ForgetReplacements();
}

void Particles_FreeAll()
{
    for (int32_t i = 0; i < int32_t(g_systems.size()); ++i) {
        ParticleSystem_ClearParticles(i);
        ParticleSystem_FreeEmitters(i);
    }
    ParticleTypes_DestroyAll();
    ParticleSystems_DestroyAll();
    Particles_FreeShapeTextures();
    Particle_ClearRelayerQueue();
    Particle_ForgetReplacements();
    g_live_emitters = 0;
}

void ParticleSystems_RoomEnd()
{
    CRoom* room = Layer_CurrentRoom();
    g_saved_layer_names.assign(g_systems.size(), std::string());
    g_has_saved_name.assign(g_systems.size(), false);
    for (int32_t i = 0; i < int32_t(g_systems.size()); ++i) {
        ParticleSystem* s = g_systems[size_t(i)];
        if (s == nullptr) continue;
        CLayer* layer = nullptr;
        CLayerParticleSystemElement* e = element_of(room, s->element_id, &layer);
        if (s->destroy_at_room_end) {
            // An element of the room's own layers stays with the room.
            if (e != nullptr && layer != nullptr && !layer->dynamic) {
                e->systemId = -1;
                s->element_id = -1;
            }
            ParticleSystem_Destroy(i);
            continue;
        }
        if (e != nullptr && layer != nullptr && !layer->dynamic && layer->name != nullptr) {
            g_saved_layer_names[size_t(i)] = layer->name;
            g_has_saved_name[size_t(i)] = true;
        }
        remove_element(s);
    }
}

void Room_CreateParticleSystems()
{
    CRoom* room = Layer_CurrentRoom();
    for (int32_t i = 0; i < int32_t(g_systems.size()); ++i) {
        ParticleSystem* s = g_systems[size_t(i)];
        if (s == nullptr || s->element_id != -1) continue;
        if (room != nullptr && size_t(i) < g_has_saved_name.size() && g_has_saved_name[size_t(i)]) {
            const char* name = g_saved_layer_names[size_t(i)].c_str();
            CLayer* layer = CLayerManager::GetLayerFromName(room, name);
            if (layer == nullptr) layer = CLayerManager::AddLayer(room, int32_t(s->depth), name);
            if (layer != nullptr) {
                CLayerParticleSystemElement* e = CLayerManager::NewParticleSystemElement();
                e->systemId = i;
                if (CLayerManager::AddElement(room, layer, e, false) >= 0) {
                    s->element_id = e->id;
                    continue;
                }
                ElementPool::Release(e);
            }
        }
        place_at_depth(i, s, int32_t(s->depth));
    }
    g_saved_layer_names.clear();
    g_has_saved_name.clear();
}

// ---------------------------------------------------------------------------- re-layer queue

namespace {
std::vector<int32_t> g_relayer_queue;
}

bool Particle_QueueRelayer(int32_t ps)
{
    if (std::find(g_relayer_queue.begin(), g_relayer_queue.end(), ps) != g_relayer_queue.end()) return false;
    g_relayer_queue.push_back(ps);
    return true;
}

void Particle_DequeueRelayer(int32_t ps)
{
    g_relayer_queue.erase(std::remove(g_relayer_queue.begin(), g_relayer_queue.end(), ps), g_relayer_queue.end());
}

void Particle_ClearRelayerQueue() { g_relayer_queue.clear(); }
