// The shader built-ins: thin adapters that read and check arguments with the exact messages,
// call the typed shader functions and wrap their results, and the shader group's registrar.
#include <cstring>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/script/builtin_registry.h"

namespace {

// A shader argument that must name an index of the table; false after "Illegal shader handle".
bool ShaderArg(RValue* args, int i, int32_t* index)
{
    *index = QJGI32(args, i);
    if (*index < 0 || *index >= Shader_Count()) {
        RaiseError("Illegal shader handle");
        return false;
    }
    return true;
}

void F_ShaderSet(RValue&, CInstance*, CInstance*, int, RValue* args) { Shader_Set(QJGI32(args, 0)); }
void F_ShaderReset(RValue&, CInstance*, CInstance*, int, RValue*) { Shader_Reset(); }

void F_ShaderCurrent(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    value_from_real(&result, Shader_GetCurrentIndex());
}

void F_ShaderGetName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t index = QJGI32(args, 0);
    if (index < 0 || index >= Shader_Count()) {
        RaiseError("Illegal shader index %d", index);
        return;
    }
    RValue_AssignString(&result, Shader_GetName(index));
}

void F_ShaderGetUniform(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    value_from_real(&result, -1);
    int32_t index;
    if (!ShaderArg(args, 0, &index)) return;
    value_from_real(&result, ShaderUniform_Find(Shader_Get(index), QJGS(args, 1)));
}

void F_ShaderGetSamplerIndex(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    value_from_real(&result, -1);
    int32_t index;
    if (!ShaderArg(args, 0, &index)) return;
    value_from_real(&result, ShaderSampler_Find(Shader_Get(index), QJGS(args, 1)));
}

void F_ShaderIsCompiled(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    value_from_bool(&result, 0);
    int32_t index;
    if (!ShaderArg(args, 0, &index)) return;
    // An empty index has no shader to have compiled.
    const Shader* s = Shader_Get(index);
    value_from_bool(&result, s && s->error.empty() ? 1 : 0);
}

// Registered for any count: a call without the handle sets nothing.
void UniformValues(int argc, RValue* args, bool floats)
{
    if (argc < 1) return;
    const int32_t handle = QJGI32(args, 0);
    double v[4] = {};
    const int count = argc - 1 < 4 ? argc - 1 : 4;
    for (int i = 0; i < count; ++i) v[i] = floats ? double(QJGF(args, i + 1)) : double(QJGI32(args, i + 1));
    if (floats) Shader_SetUniformFloats(handle, count, v);
    else Shader_SetUniformInts(handle, count, v);
}

void F_ShaderSetUniformF(RValue&, CInstance*, CInstance*, int argc, RValue* args) { UniformValues(argc, args, true); }
void F_ShaderSetUniformI(RValue&, CInstance*, CInstance*, int argc, RValue* args) { UniformValues(argc, args, false); }

// The array argument of the array setters; null after "Illegal argument type" or "Illegal
// array count".
RefArray* UniformArray(RValue* args, int i, int32_t minimum)
{
    if (!args[i].Is(RValueKind::Array) || !args[i].arr) {
        RaiseError("Illegal argument type");
        return nullptr;
    }
    RefArray* a = args[i].arr;
    if (a->m_length < minimum) {
        RaiseError("Illegal array count");
        return nullptr;
    }
    return a;
}

void F_ShaderSetUniformFArray(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QJGI32(args, 0);
    RefArray* a = UniformArray(args, 1, 1);
    if (!a) return;
    std::vector<float> values(size_t(a->m_length));
    for (int32_t i = 0; i < a->m_length; ++i) values[size_t(i)] = float(RValue_ToReal(&a->m_items[i]));
    Shader_SetUniformFloatArray(handle, values);
}

void F_ShaderSetUniformIArray(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QJGI32(args, 0);
    RefArray* a = UniformArray(args, 1, 1);
    if (!a) return;
    std::vector<int32_t> values(size_t(a->m_length));
    for (int32_t i = 0; i < a->m_length; ++i) values[size_t(i)] = RValue_ToInt32(&a->m_items[i]);
    Shader_SetUniformIntArray(handle, values);
}

void F_ShaderSetUniformFBuffer(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QJGI32(args, 0);
    const int32_t buffer = int32_t(RValue_ToRefIndex(args, 1, k_RefBuffer, false));
    const int32_t offset = QJGI32(args, 2);
    const int32_t count = QJGI32(args, 3);
    ScriptByteBuffer b;
    if (!ScriptByteBuffer_Get(buffer, &b)) {
        RaiseError("Illegal Buffer Index %d", buffer);
        return;
    }
    if (offset < 0) {
        RaiseError("Illegal Buffer Offset %d", offset);
        return;
    }
    if (count <= 0 || int64_t(offset) + 4 * int64_t(count) > int64_t(b.size)) {
        RaiseError("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
        return;
    }
    std::vector<float> values(static_cast<size_t>(count));
    std::memcpy(values.data(), b.data + offset, size_t(count) * 4);
    Shader_SetUniformFloatArray(handle, values);
}

void F_ShaderSetUniformMatrix(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Shader_SetUniformWorldMatrix(QJGI32(args, 0));
}

void F_ShaderSetUniformMatrixArray(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t handle = QJGI32(args, 0);
    RefArray* a = UniformArray(args, 1, 16);
    if (!a) return;
    const int32_t matrices = a->m_length / 16;
    std::vector<float> values(size_t(matrices) * 16);
    for (size_t i = 0; i < values.size(); ++i) values[i] = float(RValue_ToReal(&a->m_items[i]));
    Shader_SetUniformMatrices(handle, values.data(), matrices);
}

void F_ShadersAreSupported(RValue& result, CInstance*, CInstance*, int, RValue*) { value_from_bool(&result, 1); }

void F_TextureSetStage(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t stage = QJGI32(args, 0);
    Shader_SetStageTexture(stage, GetArgPtrOrNumber(args, 1));
}

void F_TextureGetTexelWidth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    value_from_real(&result, Texture_TexelWidth(GetArgPtrOrNumber(args, 0)));
}

void F_TextureGetTexelHeight(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    value_from_real(&result, Texture_TexelHeight(GetArgPtrOrNumber(args, 0)));
}

struct Row {
    const char* name;
    BuiltinFn fn;
    int32_t argc;
};

// In the order of the shader interface's table.
const Row k_rows[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_reset", F_ShaderReset, 1},
    {"shader_current", F_ShaderCurrent, 0},
    {"shader_get_name", F_ShaderGetName, 1},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};

}  // namespace

void Shader_RegisterBuiltins()
{
    for (const Row& r : k_rows) Builtin_Register(r.name, r.fn, r.argc);
}
