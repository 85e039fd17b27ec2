// Native shaders: stage objects carrying GLSL turned into device programs, their constant
// buffers with CPU shadows, uniforms and samplers found by name, and input layouts by format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"

struct VertexFormat;

struct NativeConstantBuffer {
    int32_t reg = 0;   // device slot; -1 for the block of loose uniforms
    int32_t size = 0;
    int32_t stage = 0; // 0 vertex, 1 pixel
    std::vector<uint8_t> shadow;
    platform::gpu::BufferHandle buffer;
    bool dirty = true;
};
struct NativeSampler {
    std::string name;
    int32_t reg = 0, stage = 1;
};
struct NativeUniform {
    std::string name;
    uint8_t* data = nullptr;
    int32_t buffer = 0, start = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
};
struct NativeInput {
    int32_t usage = 0, semantic_index = 0, location = 0;
};

class NativeShader {
public:
    // Sends dirty constant buffers and binds every buffer at its slot.
    void UploadConstants();
    // The input layout for a vertex format id, made once and cached (null ones too).
    platform::gpu::InputLayoutHandle GetInputLayout(int32_t format_id);

    std::string vertex_source, pixel_source;
    platform::gpu::ProgramHandle program;
    std::vector<NativeConstantBuffer> buffers;
    std::vector<NativeSampler> samplers;
    std::vector<NativeUniform> uniforms;
    std::vector<NativeInput> inputs;
    struct LayoutEntry {
        int32_t format;
        platform::gpu::InputLayoutHandle layout;
    };
    std::vector<LayoutEntry> layouts;
    int32_t last_layout = -1;

    // Makes the device objects from the kept sources; false (objects released) on failure,
    // with the failing stage's code (-1 vertex, -2 pixel).
    int32_t CreateDevice();
    void ReleaseDevice();
};

// The part of a shader asset this layer fills and reads; the asset record itself (Shader, in
// engine/draw/shader_record.h) derives from it and owns the pending/current selection.
struct ShaderRecord {
    std::string name;
    int32_t kind = 0;
    const uint8_t* vertex_object = nullptr;
    uint32_t vertex_size = 0;
    const uint8_t* pixel_object = nullptr;
    uint32_t pixel_size = 0;
    int32_t native_id = -1;
    std::string error;
    int32_t failing_stage = -1;
    int32_t base_texture_stage = -1;
    int32_t u_matrices = -1, u_lights_direction = -1, u_lights_pos_range = -1, u_lights_colour = -1,
            u_ambient_colour = -1, u_lighting_enabled = -1;
};

// The script shader in use; none selects the built-in shaders. Shader_ApplyPending (the shader
// records) makes a shader current; the clear only saves and restores it around its own draw.
ShaderRecord* Shader_Current();
void Shader_SetCurrent(ShaderRecord* shader);

// -1 when the vertex stage fails to build, -2 for the pixel stage, else the new id.
int32_t NativeShader_Create(const uint8_t* vertex_object, uint32_t vertex_size, const uint8_t* pixel_object,
                            uint32_t pixel_size, int32_t flags);
NativeShader* NativeShader_Get(int32_t id);
int32_t NativeShader_Count();
bool Shader_CreateNative(ShaderRecord* record);
void Shader_RaiseError(ShaderRecord* record);
int32_t ShaderUniform_Find(ShaderRecord* record, const char* name);
int32_t ShaderSampler_Find(ShaderRecord* record, const char* name);
bool ShaderUniform_SetFloats(int32_t handle, int count, const double v[4]);
bool ShaderUniform_SetInts(int32_t handle, int count, const double v[4]);
bool ShaderUniform_SetBuiltinInts(int32_t handle, int count, const double v[4]);
bool ShaderUniform_SetFloatArray(int32_t handle, int count, const float* values);
bool ShaderUniform_SetIntArray(int32_t handle, int count, const int32_t* values);
bool ShaderUniform_SetMatrices(int32_t handle, int count, const float* matrices);
void NativeShader_SetUniform(NativeShader* shader, int32_t handle, const void* data, int32_t bytes);
void NativeShader_ReleaseAllDevice();
void NativeShader_RecreateAllDevice();
// Drops every native shader (tests and shutdown).
void NativeShader_FreeAll();
// The usage of a vertex input by its semantic name (4 for unknown names).
int32_t Shader_UsageOfSemantic(const char* name);
// Splits an input name of the "in_" convention into usage and index; false when it is not one.
bool Shader_ParseInputName(const char* name, int32_t* usage, int32_t* index);
