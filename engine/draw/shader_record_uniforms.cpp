// The typed forms of the shader built-ins: selecting shaders, the uniform setters (each applies
// a pending change first so values reach the shader that draws next), stage textures and texel
// sizes, and the direct calls of compiled scripts.
#include <algorithm>
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/texture.h"

namespace {

// Flush and apply a pending change so the values go to the shader that will draw next.
void PrepareUniforms()
{
    Batch_Flush();
    if (Shader_Changed()) Shader_ApplyPending();
}

// A page that can be drawn now, or null.
GRTexture* DrawablePage(int32_t page)
{
    if (!TexturePage_EnsureLoaded(page, false, false, false, true)) return nullptr;
    return TexturePage_GetTexture(page);
}

const TexturePage* PageOfValue(int64_t value)
{
    const TextureRef ref = Texture_Resolve(value);
    if (ref.kind != TextureValueKind::Page && ref.kind != TextureValueKind::Entry) return nullptr;
    return TexturePage_Lookup(ref.page);
}

}  // namespace

void Shader_Set(int32_t index)
{
    if (index == -1) {
        Shader_SetPending(nullptr);
    } else if (index < 0 || index >= Shader_Count()) {
        RaiseError("Illegal shader handle");
        return;
    } else {
        // An empty index inside the table selects no shader.
        Shader_SetPending(Shader_Get(index));
    }
    if (Shader_Changed()) Shader_ApplyPending();
}

void Shader_Reset()
{
    Batch_Flush();
    Shader_SetPending(nullptr);
    if (Shader_Changed()) Shader_ApplyPending();
}

void Shader_SetUniformFloats(int32_t handle, int count, const double values[4])
{
    PrepareUniforms();
    if (count <= 0) return;
    ShaderUniform_SetFloats(handle, std::min(count, 4), values);
}

void Shader_SetUniformInts(int32_t handle, int count, const double values[4])
{
    PrepareUniforms();
    if (count <= 0) return;
    ShaderUniform_SetInts(handle, std::min(count, 4), values);
}

void Shader_SetUniformFloatArray(int32_t handle, const std::vector<float>& values)
{
    PrepareUniforms();
    // The values travel in a block of count + 4 floats whose last four are zero, so a setter
    // that reads a whole row past the last value reads zeros. Uniforms are set on the main
    // thread only: one block, grown as needed, serves every call.
    static std::vector<float> block;
    block.assign(values.begin(), values.end());
    block.resize(values.size() + 4, 0.0f);
    ShaderUniform_SetFloatArray(handle, int(values.size()), block.data());
}

void Shader_SetUniformIntArray(int32_t handle, const std::vector<int32_t>& values)
{
    PrepareUniforms();
    std::vector<int32_t> block(values);
    block.resize(values.size() + 4, 0);
    ShaderUniform_SetIntArray(handle, int(values.size()), block.data());
}

void Shader_SetUniformMatrices(int32_t handle, const float* matrices, int32_t count)
{
    PrepareUniforms();
    if (count > 0) ShaderUniform_SetMatrices(handle, count, matrices);
}

void Shader_SetUniformWorldMatrix(int32_t handle)
{
    const gfx::Matrix world = gfx::Matrix_Get(gfx::k_matrix_world);
    Shader_SetUniformMatrices(handle, world.m, 1);
}

void Shader_SetStageTexture(int32_t stage, int64_t value)
{
    Batch_Flush();
    const int32_t pages = TexturePage_Count();
    if (value >= 0 && value < pages) {
        if (GRTexture* t = DrawablePage(int32_t(value))) {
            Graphics_SetTexture(stage, t);
            return;
        }
    }
    if (value == -1 || value < pages) {
        Graphics_SetTexture(stage, nullptr);
        return;
    }
    const TextureRef ref = Texture_Resolve(value);
    if (ref.kind != TextureValueKind::Entry) return;
    if (GRTexture* t = DrawablePage(ref.page)) Graphics_SetTexture(stage, t);
}

float Texture_TexelWidth(int64_t value)
{
    const TexturePage* p = PageOfValue(value);
    return p ? p->texelWidth : 1.0f;
}

float Texture_TexelHeight(int64_t value)
{
    const TexturePage* p = PageOfValue(value);
    return p ? p->texelHeight : 1.0f;
}

// ---- direct calls ----

void Shader_Set(int argc, RValue** args) { Shader_Set(argc > 0 ? RValue_ToInt32(args[0]) : -1); }

void Shader_Reset(int, RValue**) { Shader_Reset(); }

namespace {

void DirectUniform(int argc, RValue** args, bool floats)
{
    if (argc < 1) return;
    const int32_t handle = RValue_ToInt32(args[0]);
    double v[4] = {};
    const int count = std::min(argc - 1, 4);
    for (int i = 0; i < count; ++i) v[i] = RValue_ToReal(args[i + 1]);
    if (floats) Shader_SetUniformFloats(handle, count, v);
    else Shader_SetUniformInts(handle, count, v);
}

}  // namespace

void Shader_SetUniformF(int argc, RValue** args) { DirectUniform(argc, args, true); }
void Shader_SetUniformI(int argc, RValue** args) { DirectUniform(argc, args, false); }
