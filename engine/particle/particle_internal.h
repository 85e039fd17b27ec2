// What the particle module's files share and nobody else uses.
#pragma once

#include <cstdint>

struct CLayerParticleSystemElement;

// Prints a line on the debug console.
void Particle_Console(const char* text);

// The deferred re-layer list keeps each system once: true when the system was not queued yet.
bool Particle_QueueRelayer(int32_t ps);
void Particle_DequeueRelayer(int32_t ps);
void Particle_ClearRelayerQueue();

// A new particle-system element placed as a layer argument asks (see particle_tables.cpp);
// null when the layer is missing or the element cannot be added.
CLayerParticleSystemElement* Particle_PlaceNewElement(int32_t layer_id);

// The built-in effects' records of their types and systems, forgotten with the tables.
void Effects_ForgetTypes();
void Effects_ForgetSystems();

// Forgets the replacement shape images (their entries go with the data file).
void Particle_ForgetReplacements();
