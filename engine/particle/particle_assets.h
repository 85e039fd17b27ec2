// Particle-system assets of the game data file: the emitter assets of "PSEM" (each with the
// particle type made for it at load time), the systems of "PSYS" that list them, and the
// instantiation of an asset into a live particle system on a room layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/particle/particle.h"

struct ChunkContext;
struct CLayerElement;

struct CParticleSystemAsset {
    std::string name;
    bool has_name = false;
    int32_t xorigin = 0, yorigin = 0;
    int32_t draw_order = 0;  // 0 old to new, anything else new to old
    bool global_space = false;
    int32_t index = 0;
    std::vector<int32_t> emitters;  // indices in the emitter-asset table, in file order

    // A live system made from the asset; element: a room element to show it (the layer id is
    // then ignored); else a new element on the layer (-1: depth 0 of the current room). -1 on failure.
    static int32_t Instantiate(int32_t asset, int32_t layer_id, bool persistent, CLayerElement* element);
};

// The chunk readers. A count or offset that leads outside the file fails the load with a
// message; a zero entry offset in "PSEM" leaves the entry empty, in "PSYS" makes an asset
// without name or emitters.
void ParticleEmitter_ReadChunk(ChunkContext& chunk);
void ParticleSystemAsset_ReadChunk(ChunkContext& chunk);
// Registers both readers with the data-file loader.
void ParticleAssets_RegisterReaders();
// Empties both tables (before another data file is read, and at shutdown).
void ParticleAssets_Clear();

bool ParticleSystemAsset_Exists(int32_t index);
int32_t ParticleSystemAsset_Count();
const CParticleSystemAsset* ParticleSystemAsset_Get(int32_t index);
int32_t ParticleSystemAsset_Find(const char* name);  // -1 when none
// An emitter asset (its name owned by the table); null for an empty or invalid entry.
const ParticleEmitter* ParticleEmitterAsset_Get(int32_t index);
int32_t ParticleEmitterAsset_Count();
