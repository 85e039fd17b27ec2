// The built-in effects: twelve ready-made kinds in three sizes, created in a shared "below" or
// "above" system or in a layer's own effect system.
#pragma once

#include <cstdint>

class CLayer;

// Makes the below and above systems when they do not exist and the effect types when they
// have not been made.
void Effects_Init();
// Effects_Init, then the kind (0-11; others make nothing) at (x, y) in the system.
void Effect_Create(int32_t ps, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Clears the particles of the below and the above system.
void Effects_Clear();
float Effect_SpeedFactor();
int32_t Effects_BelowSystem();
int32_t Effects_AboveSystem();
// The layer's own effect system, made (not persistent) when its slot names none; -1 on failure.
int32_t Effects_LayerSystem(CLayer* layer);
