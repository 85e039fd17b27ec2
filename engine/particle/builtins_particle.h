// The particle built-ins (part_type_*, particle_*, part_system_*, part_particles_*,
// part_emitter_*, effect_*) and the information structs of systems and assets.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"

class CLayer;

// Supplies the 78 rows of the particle registrar; the number taken.
int32_t Particle_SupplyBuiltins();
// result = a new struct describing the system (its emitters in index order, free ones included).
void Particle_BuildSystemInfo(RValue& result, int32_t ps);
// result = a new struct describing the asset (its emitters in file order, absent ones skipped).
void Particle_BuildAssetInfo(RValue& result, int32_t asset);
// A layer argument by name or id in the room the layer functions act on; raises "%s invalid
// argument %d layer name (%s) does not exist" or "... layer ID (%d) ..." and gives null.
CLayer* Particle_GetArgLayer(RValue* args, int i);
