// Typed operations behind the GPU-state and light built-ins: blend presets and equations, fog,
// colour writes, sampler states for one or all stages, the keyed states of state maps, and the
// fixed-function light table. Each only changes the render-state manager (and the device state
// cache for lights); nothing reaches the device before the next draw.
#pragma once

#include <cstdint>

namespace gfx {

// ---- blending ----
// The preset of gpu_set_blendmode: 1 additive, 2 (source alpha, inverse source colour),
// 3 (zero, inverse source colour), 4 max-like (one, one, min), 5 subtract, anything else normal.
// Colour and alpha get the same factors and equation; separate alpha goes off.
void GpuState_SetBlendMode(int32_t mode);
// The preset the current factors match (the equation is not looked at), -1 for none.
int32_t GpuState_GetBlendMode();
void GpuState_SetBlendModeExt(uint32_t src, uint32_t dest);
void GpuState_SetBlendModeExtSepAlpha(uint32_t src, uint32_t dest, uint32_t src_alpha, uint32_t dest_alpha);
// A script's equation number (1 add, 2 max, 3 reverse subtract, 4 min, 5 subtract) as the
// stored state value; any other number is add.
uint32_t GpuState_MapBlendEquation(int32_t equation);
void GpuState_SetBlendEquation(int32_t equation);
void GpuState_SetBlendEquationSepAlpha(int32_t colour, int32_t alpha);

// ---- other render states ----
void GpuState_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
// Enable always; colour (alpha forced to 0xFF), start and end only when enabling.
void GpuState_SetFog(bool enable, uint32_t colour, float start, float end);

// ---- sampler states: a stage of -1 means all eight; a stage above 7 is ignored ----
void GpuState_SetSampler(int32_t stage, int state, uint32_t value);
void GpuState_SetTexFilter(int32_t stage, bool linear);
void GpuState_SetTexRepeat(int32_t stage, bool repeat);
// Accepts 1..16; any other value prints its line on the debug console and changes nothing.
bool GpuState_SetMaxAniso(int32_t stage, int32_t value);
// A sampler state of a stage as a script number (float states as their float); the fallback
// for a stage outside 0..7.
double GpuState_GetSampler(int32_t stage, int state, double fallback);

// ---- keyed states of the state maps ----
// Calls visit(key, value) for the 18 keyed render states in their fixed order, then for each
// sampler key and stage 0..7 ("magfilter3").
void GpuState_VisitKeyed(void (*visit)(const char* key, double value, void* context), void* context);
// Sets the state a map key names (a render-state key, or a sampler key followed by a decimal
// stage); keys that match nothing and stages above 7 are ignored. True when a state was set.
bool GpuState_ApplyKeyed(const char* key, double value);

// ---- lights ----
struct GpuLight {
    float enabled;        // 0.0 or 1.0
    int32_t kind;         // 0 directional, 1 point
    float direction[4];   // directional: (-dx, -dy, -dz, 1) of the normalised direction
    float position[4];    // point: (x, y, z, range)
    float colour[4];      // red, green, blue / 255, alpha 1
};
constexpr int32_t k_light_count = 8;
// False for an index outside 0..7 (nothing changes).
bool GpuLight_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
bool GpuLight_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
bool GpuLight_Enable(int32_t index, bool enabled);
// Null for an index outside 0..7.
const GpuLight* GpuLight_Get(int32_t index);
// The colour of a light rebuilt from its stored components, alpha in the top byte.
double GpuLight_Colour(const GpuLight& light);
void GpuLight_SetLighting(bool on);
bool GpuLight_Lighting();
void GpuLight_SetAmbient(uint32_t colour);
uint32_t GpuLight_Ambient();
// Back to the start: every light zeroed, lighting off, ambient 0 (tests).
void GpuLight_Reset();

}  // namespace gfx
