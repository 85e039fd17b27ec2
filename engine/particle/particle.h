// Particle types, systems, emitters and particles: the tables that hold them and the operations
// that create, reset, change, update, emit, draw and destroy them. Types and systems are
// addressed by their index in their table, emitters by their index inside their system; every
// operation checks its indices and does nothing (or answers -1, 0 or false) for an invalid one.
// Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <vector>

class CLayer;
struct CLayerElement;

constexpr int32_t k_ParticleShapeCount = 14;
// Time units of delays and intervals.
constexpr int32_t k_ParticleUnitSeconds = 0;
constexpr int32_t k_ParticleUnitFrames = 1;

// How a particle looks, moves and lives. Field order and defaults follow ParticleType_Clear.
struct ParticleType {
    int32_t sprite = -1;
    int32_t frame = 0;
    bool animate = true;
    bool stretch = false;
    bool random = false;
    int32_t shape = 0;
    float size_xmin = 1, size_xmax = 1, size_ymin = 1, size_ymax = 1;
    float size_xincr = 0, size_yincr = 0, size_xwiggle = 0, size_ywiggle = 0;
    float xscale = 1, yscale = 1;
    int32_t life_min = 100, life_max = 100;
    int32_t death_type = 0, death_number = 0;
    int32_t step_type = 0, step_number = 0;
    float speed_min = 0, speed_max = 0, speed_incr = 0, speed_wiggle = 0;
    float dir_min = 0, dir_max = 0, dir_incr = 0, dir_wiggle = 0;
    float grav_amount = 0, grav_dir = 270;
    float ang_min = 0, ang_max = 0, ang_incr = 0, ang_wiggle = 0;
    bool ang_relative = false;
    int32_t colour_mode = 0;
    // color1..color3, then the three range words that only the RGB and HSV modes use.
    uint32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alpha1 = 1, alpha2 = 1, alpha3 = 1;
    bool additive = false;
    // Set once the step-spawn refusal of this type was reported (reset by a clear).
    bool reported_self_spawn = false;
};

struct Particle {
    bool alive;
    int32_t type;
    int32_t age;
    int32_t life;
    float x, y;
    float xprevious, yprevious;
    float speed;
    float direction;
    float angle;
    uint32_t colour;
    float alpha;
    float xsize, ysize;
    int32_t start_image;
    float image;
    int32_t seed;
};

struct ParticleEmitter {
    // Live particles, oldest first, somewhere inside block: the oldest die first, so a step
    // that ends their lives moves the start up past them instead of moving every survivor
    // down. capacity counts the slots from particles to the end of the block; when count + n
    // reaches it the particles move back to the block's start, or to a new block of at least
    // count + n + 100 slots and at least half as many again as the old one had.
    Particle* particles = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    Particle* block = nullptr;
    int32_t block_capacity = 0;
    bool in_use = false;
    bool draining = false;
    const char* name = nullptr;  // shared with the emitter asset it came from
    bool enabled = true;
    int32_t mode = -1;           // 1 burst, anything else stream
    float number = 0;
    bool relative = false;
    double delay_min = 0, delay_max = 0, delay_remaining = 0;
    int32_t delay_unit = k_ParticleUnitFrames;
    double interval_min = 0, interval_max = 0, interval_remaining = 0;
    int32_t interval_unit = k_ParticleUnitFrames;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t distribution = 0;    // 0 linear, 1 gaussian, 2 inverse gaussian
    int32_t shape = 0;           // 0 rectangle, 1 ellipse, 2 diamond, 3 line
    int32_t type = 0;
};

struct ParticleSystem {
    int32_t asset = -1;
    std::vector<ParticleEmitter*> emitters;
    bool old_to_new = true;
    float depth = 0;
    float xorigin = 0, yorigin = 0;
    bool automatic_update = true;
    bool automatic_draw = true;
    uint32_t colour = 0xFFFFFF;
    float alpha = 1;
    float angle = 0;
    bool global_space = false;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t element_id = -1;
    bool destroy_at_room_end = true;
};

// What the particle module needs of the areas above it; engine/app fills it.
struct ParticleHooks {
    // Queues a system on the main loop's deferred list, whose pass calls ParticleSystem_ProcessDeferred.
    void (*queue_relayer)(int32_t system) = nullptr;
};
ParticleHooks& Particle_Hooks();

// ---- types ----
int32_t ParticleType_Create();
void ParticleType_Clear(int32_t t);
void ParticleType_Destroy(int32_t t);
bool ParticleType_Exists(int32_t t);
int32_t ParticleType_Count();
ParticleType* ParticleType_Get(int32_t t);  // null for an invalid index
void ParticleTypes_DestroyAll();
void ParticleType_SetShape(int32_t t, int32_t shape);
void ParticleType_SetSprite(int32_t t, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSubimage(int32_t t, int32_t frame);
void ParticleType_SetSize(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeX(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeY(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SetScale(int32_t t, float xscale, float yscale);
void ParticleType_SetLife(int32_t t, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t t, int32_t number, int32_t type);
void ParticleType_SetDeath(int32_t t, int32_t number, int32_t type);
void ParticleType_SetSpeed(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SetDirection(int32_t t, float min, float max, float incr, float wiggle);
void ParticleType_SetOrientation(int32_t t, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t t, float amount, float direction);
void ParticleType_SetColour1(int32_t t, uint32_t c1);
void ParticleType_SetColour2(int32_t t, uint32_t c1, uint32_t c2);
void ParticleType_SetColour3(int32_t t, uint32_t c1, uint32_t c2, uint32_t c3);
void ParticleType_SetColourMix(int32_t t, uint32_t c1, uint32_t c2);
void ParticleType_SetColourRGB(int32_t t, uint32_t rmin, uint32_t rmax, uint32_t gmin, uint32_t gmax, uint32_t bmin,
                               uint32_t bmax);
void ParticleType_SetColourHSV(int32_t t, uint32_t hmin, uint32_t hmax, uint32_t smin, uint32_t smax, uint32_t vmin,
                               uint32_t vmax);
void ParticleType_SetAlpha1(int32_t t, float a);
void ParticleType_SetAlpha2(int32_t t, float a1, float a3);
void ParticleType_SetAlpha3(int32_t t, float a1, float a2, float a3);
void ParticleType_SetBlend(int32_t t, bool additive);

// ---- systems ----
// Makes a system for an element of kind 6 already placed in the room.
int32_t ParticleSystem_Create(int32_t layer_id, bool persistent, CLayerElement* element);
// A new element on the layer (-1: depth 0 of the current room on a dynamic layer) and its system; -1 on failure.
int32_t ParticleSystem_CreateOnLayer(int32_t layer_id, bool persistent);
void ParticleSystem_Clear(int32_t ps, bool relayer);
void ParticleSystem_Destroy(int32_t ps);
void ParticleSystems_DestroyAll();
bool ParticleSystem_Exists(int32_t ps);
int32_t ParticleSystem_Count();
ParticleSystem* ParticleSystem_Get(int32_t ps);
void ParticleSystem_ClearParticles(int32_t ps);
void ParticleSystem_FreeEmitters(int32_t ps);
int32_t ParticleSystem_CountParticles(int32_t ps);
void ParticleSystem_SetPosition(int32_t ps, float x, float y);
void ParticleSystem_SetAngle(int32_t ps, float angle);
void ParticleSystem_SetColour(int32_t ps, uint32_t colour, float alpha);
void ParticleSystem_SetDrawOrder(int32_t ps, bool old_to_new);
void ParticleSystem_SetAutomaticUpdate(int32_t ps, bool on);
void ParticleSystem_SetAutomaticDraw(int32_t ps, bool on);
void ParticleSystem_SetGlobalSpace(int32_t ps, bool on);
void ParticleSystem_SetMatrix(int32_t ps, const float matrix[16]);
void ParticleSystem_SetDepth(int32_t ps, float depth);
void ParticleSystem_ProcessDeferred(int32_t ps);
void ParticleSystem_SetLayer(int32_t ps, int32_t layer_id);
int32_t ParticleSystem_GetLayer(int32_t ps);

// ---- emitters ----
int32_t ParticleEmitter_Create(int32_t ps);
void ParticleEmitter_Clear(int32_t ps, int32_t em);
void ParticleEmitter_Destroy(int32_t ps, int32_t em);
void ParticleEmitter_DestroyAll(int32_t ps);
bool ParticleEmitter_Exists(int32_t ps, int32_t em);
ParticleEmitter* ParticleEmitter_Get(int32_t ps, int32_t em);  // any slot, in use or not
int32_t ParticleEmitter_LiveCount();
void ParticleEmitter_SetRegion(int32_t ps, int32_t em, float xmin, float xmax, float ymin, float ymax, int32_t shape,
                               int32_t distribution);
void ParticleEmitter_SetStream(int32_t ps, int32_t em, int32_t type, float number);
void ParticleEmitter_SetEnabled(int32_t ps, int32_t em, bool on);
void ParticleEmitter_SetRelative(int32_t ps, int32_t em, bool on);
void ParticleEmitter_SetDelay(int32_t ps, int32_t em, double min, double max, int32_t unit);
void ParticleEmitter_SetInterval(int32_t ps, int32_t em, double min, double max, int32_t unit);
void ParticleEmitter_ResetInterval(ParticleEmitter* e);
// Draws the delay remaining again from the stored range.
void ParticleTrack_RandomInRange(ParticleEmitter* e);
// A delay or interval from a range (either order) in a unit: whole frames in [lo, lo + range)
// for frames; a frame range under one frame gives its lower bound.
double Particle_DrawTime(double min, double max, int32_t unit);

// ---- update and emission ----
void ParticleSystems_UpdateAll();
void ParticleSystem_Update(int32_t ps);
void ParticleEmitter_AgeParticles(int32_t ps, int32_t em);
void ParticleEmitter_MoveParticles(int32_t ps, int32_t em);
void Particle_ComputeColour(Particle& p);
float Particle_RandomByDistribution(float min, float max, int32_t distribution);
void ParticleEmitter_CreateParticles(int32_t ps, int32_t em, float x, float y, int32_t type, int32_t n,
                                     bool use_colour, uint32_t colour);
void ParticleEmitter_EmitInRegion(int32_t ps, int32_t em, float x, float y, float w, float h, int32_t shape,
                                  int32_t distribution, int32_t type, float number);
void ParticleEmitter_Burst(int32_t ps, int32_t em, int32_t type, float number);
void ParticleSystem_CreateParticles(int32_t ps, float x, float y, int32_t type, int32_t n);
void ParticleSystem_CreateParticlesColour(int32_t ps, float x, float y, int32_t type, uint32_t colour, int32_t n);
void ParticleSystem_BurstAsset(int32_t ps, float x, float y, int32_t asset);

// ---- drawing ----
void ParticleSystem_Draw(int32_t ps, uint32_t colour, float alpha);
// The layer drawing of an element of kind 6: the transform of the world matrix, the system's
// angle and the element's placement, then the draw with the element's colour and alpha.
bool ParticleSystem_DrawElement(int32_t ps, const CLayerElement* element);
void Particles_CreateShapeTextures();
void Particles_FreeShapeTextures();
void Particles_ResolveShapeNames();
// The name under which a data file supplies shape i's replacement image ("pt_shape_pixel"...).
const char* Particle_ShapeName(int32_t shape);

// ---- module and room changes ----
void Particles_Init();
void Particles_FreeAll();
void ParticleSystems_RoomEnd();
void Room_CreateParticleSystems();
