// Shader assets of the data file: the shader table read from "SHDR", the pending and current
// shader every shader change goes through, and the typed work behind the shader built-ins.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gfx/native_shader.h"

class DataReader;

// One shader asset. The graphics layer's part (native shader, uniform handles, error text)
// is the ShaderRecord base; this adds what the asset table keeps beside it.
struct Shader : ShaderRecord {
    int32_t index = -1;
    const uint8_t* further_blocks[6] = {};
    const uint8_t* extension_blocks[4] = {};
    int32_t extension_sizes[4] = {};
    std::vector<const char*> attribute_names;
};

// ---- the table ----
// Reads the chunk payload (count, record offsets); the previous table is freed first. False
// when the chunk is malformed (the reader's error sink says why).
bool Shader_Load(DataReader& payload);
// Registers the "SHDR" reader of the second pass.
void Shader_RegisterReader();
// Empties the table and forgets the pending and current shader (shutdown and tests).
void Shader_FreeAll();
int32_t Shader_Count();
Shader* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
int32_t Shader_Find(const char* name);
// "<undefined>" outside the table or for an empty index.
const char* Shader_GetName(int32_t index);
void Shader_ListIds(std::vector<int32_t>* out);

// ---- pending and current ----
// The shader the next draw must use; no index check and no flush.
void Shader_SetPending(Shader* shader);
Shader* Shader_GetPending();
bool Shader_Changed();
// Flushes the batch, makes the pending shader current, raises its error text when it has one
// and uploads the engine's uniforms (matrices, ambient colour, lights, lighting switch).
void Shader_ApplyPending();
// Index of the pending shader; -1 with none.
int32_t Shader_GetCurrentIndex();
// The sampler stage the batcher binds the base texture at: 0 without a shader.
int32_t Shader_BaseTextureStage();

// ---- the built-ins' typed forms (also the direct calls of compiled code) ----
// shader_set: -1 selects none; an index outside the table raises "Illegal shader handle".
void Shader_Set(int32_t index);
void Shader_Reset();
// Uniform setters: flush, apply a pending change, then set; nothing without a current shader
// or for a handle the current shader does not have. count is clamped to 0..4.
void Shader_SetUniformFloats(int32_t handle, int count, const double values[4]);
void Shader_SetUniformInts(int32_t handle, int count, const double values[4]);
void Shader_SetUniformFloatArray(int32_t handle, const std::vector<float>& values);
void Shader_SetUniformIntArray(int32_t handle, const std::vector<int32_t>& values);
void Shader_SetUniformMatrices(int32_t handle, const float* matrices, int32_t count);
// The current world matrix as one matrix.
void Shader_SetUniformWorldMatrix(int32_t handle);
// texture_set_stage with a script texture value.
void Shader_SetStageTexture(int32_t stage, int64_t texture_value);
// The page's texel size for a texture value; 1 when it cannot be resolved.
float Texture_TexelWidth(int64_t texture_value);
float Texture_TexelHeight(int64_t texture_value);

// The direct-call forms of compiled scripts (argument pointers as compiled code passes them).
struct RValue;
void Shader_Set(int argc, RValue** args);
void Shader_Reset(int argc, RValue** args);
void Shader_SetUniformF(int argc, RValue** args);
void Shader_SetUniformI(int argc, RValue** args);

// Registers the shader built-ins (the shader group's registrar).
void Shader_RegisterBuiltins();
