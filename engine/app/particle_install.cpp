// Particles in the running game: the PSEM and PSYS readers and the shape names resolved after
// EMBI, the start-up and shutdown of the tables and shape textures, the room change, the
// step's update and deferred re-layering, the layer world's particle elements, the built-ins,
// the asset kind, the debug counts and the reference checks.
#include <cstring>

#include "engine/app/app_install.h"
#include "engine/core/reference.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/layer/layer_types.h"
#include "engine/layer/layer_world.h"
#include "engine/particle/builtins_particle.h"
#include "engine/particle/particle.h"
#include "engine/particle/particle_assets.h"
#include "engine/particle/particle_effects.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/update.h"
#include "engine/script/asset_registry.h"
#include "engine/script/builtins_misc.h"

namespace {

ChunkReaderFn g_embedded_reader = nullptr;

// The data file's embedded images, then the shape replacements found among them.
void read_embedded_images(ChunkContext& chunk)
{
    if (g_embedded_reader != nullptr) g_embedded_reader(chunk);
    Particles_ResolveShapeNames();
}

void init_particles()
{
    Particles_Init();
    ParticleAssets_Clear();
}

void free_particles()
{
    Particles_FreeAll();
    ParticleAssets_Clear();
}

int32_t instantiate(int32_t asset, CLayer* layer, CLayerElement* element)
{
    return CParticleSystemAsset::Instantiate(asset, layer != nullptr ? layer->id : -1, false, element);
}

const char* asset_name(int32_t index)
{
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(index);
    return a != nullptr && a->has_name ? a->name.c_str() : nullptr;
}

void collect_assets(std::vector<int32_t>& out)
{
    for (int32_t i = 0; i < ParticleSystemAsset_Count(); ++i)
        if (ParticleSystemAsset_Exists(i)) out.push_back(i);
}

int32_t count_existing(int32_t slots, bool (*exists)(int32_t), int32_t* max_index)
{
    int32_t n = 0;
    *max_index = -1;
    for (int32_t i = 0; i < slots; ++i)
        if (exists(i)) {
            ++n;
            *max_index = i;
        }
    return n;
}

bool (*g_next_resource_count)(const char*, int32_t*, int32_t*, int32_t*) = nullptr;
bool resource_count(const char* key, int32_t* count, int32_t* max_index, int32_t* allocated)
{
    if (std::strcmp(key, "partSystem") == 0) {
        *count = count_existing(ParticleSystem_Count(), ParticleSystem_Exists, max_index);
        *allocated = ParticleSystem_Count();
        return true;
    }
    if (std::strcmp(key, "partType") == 0) {
        *count = count_existing(ParticleType_Count(), ParticleType_Exists, max_index);
        *allocated = ParticleType_Count();
        return true;
    }
    if (std::strcmp(key, "partEmitter") == 0) {
        *count = ParticleEmitter_LiveCount();
        return true;
    }
    return g_next_resource_count != nullptr && g_next_resource_count(key, count, max_index, allocated);
}

ReferenceCheck g_next_reference_check = nullptr;
bool reference_check(int32_t type, int32_t index)
{
    if (type == k_RefParticleSystemInstance) return ParticleSystem_Exists(index);
    if (type == k_RefParticleType) return ParticleType_Exists(index);
    if (type == k_RefParticleSystemResource) return ParticleSystemAsset_Exists(index);
    return g_next_reference_check != nullptr && g_next_reference_check(type, index);
}

}  // namespace

void App_InstallParticles()
{
    ParticleAssets_RegisterReaders();
    uint32_t embi = 0;
    std::memcpy(&embi, "EMBI", 4);
    ChunkReaderFn found = FindChunkReader(embi, ChunkPass::Second);
    if (found != read_embedded_images) {
        g_embedded_reader = found;
        ReplaceChunkReader("EMBI", ChunkPass::Second, read_embedded_images);
    }
    Particle_SupplyBuiltins();
    Particle_Hooks().queue_relayer = Deferred_AddParticleSystem;

    RunnerHookTable& runner = RunnerHooks();
    runner.particles_init = init_particles;
    runner.particles_create_shape_textures = Particles_CreateShapeTextures;
    runner.particles_free_all = free_particles;

    RoomWorldHooks& rooms = RoomHooks();
    rooms.particles_room_end = ParticleSystems_RoomEnd;
    rooms.particles_room_start = [](CRoom*) { Room_CreateParticleSystems(); };
    rooms.effects_clear = Effects_Clear;

    UpdateHooks& update = Update_Hooks();
    update.particles_update_all = ParticleSystems_UpdateAll;
    update.particle_process_deferred = ParticleSystem_ProcessDeferred;

    LayerWorld w = Layer_World();
    w.particle_asset_exists = ParticleSystemAsset_Exists;
    w.particle_instantiate = instantiate;
    w.particle_draw = ParticleSystem_DrawElement;
    Layer_SetWorld(w);

    Asset_RegisterKind(k_AssetParticleSystem, {ParticleSystemAsset_Count, ParticleSystemAsset_Exists, asset_name,
                                               ParticleSystemAsset_Find, collect_assets});

    MiscBuiltinHooks& misc = Misc_Hooks();
    if (misc.resource_count != resource_count) {
        g_next_resource_count = misc.resource_count;
        misc.resource_count = resource_count;
    }
    if (Reference_Check() != reference_check) {
        g_next_reference_check = Reference_Check();
        Reference_SetCheck(reference_check);
    }
}
