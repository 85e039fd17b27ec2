// Native shaders: creation from GLSL stage objects, introspected uniforms and samplers, the
// uniform setters' rules, constant-buffer upload, input layouts and device recovery.
#include "engine/gfx/native_shader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/shader_conventions.h"
#include "engine/gfx/vertex_format.h"

using namespace platform::gpu;

namespace {

std::vector<std::unique_ptr<NativeShader>> g_shaders;
ShaderRecord* g_current = nullptr;

uint32_t ReadWord(const uint8_t* p, uint32_t at) {
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// The GLSL text of a stage object; empty when the header or the code lies outside the object.
std::string StageSource(const uint8_t* object, uint32_t size) {
    using namespace shader_conventions;
    if (!object || size < k_header_size) return {};
    const uint32_t code_size = ReadWord(object, k_code_size);
    const uint32_t offset = ReadWord(object, k_code_offset);
    if (offset == 0 || offset > size || code_size > size - offset) return {};
    return std::string(reinterpret_cast<const char*>(object + offset), code_size);
}

NativeShader* CurrentNative() {
    if (!g_current) return nullptr;
    return NativeShader_Get(g_current->native_id);
}

bool CheckedHandle(int32_t handle, NativeShader** out) {
    NativeShader* s = CurrentNative();
    if (handle < 0 || !s || handle >= int32_t(s->uniforms.size())) return false;
    *out = s;
    return true;
}

LayoutElement Element(int32_t location, int32_t dxgi, int32_t offset) {
    switch (dxgi) {
        case 41: return {location, AttributeType::Float, 1, offset};
        case 16: return {location, AttributeType::Float, 2, offset};
        case 6: return {location, AttributeType::Float, 3, offset};
        case 28: return {location, AttributeType::UByteNorm, 4, offset};
        case 30: return {location, AttributeType::UByte, 4, offset};
        default: return {location, AttributeType::Float, 4, offset};
    }
}

}  // namespace

ShaderRecord* Shader_Current() { return g_current; }
void Shader_SetCurrent(ShaderRecord* shader) { g_current = shader; }
int32_t NativeShader_Count() { return int32_t(g_shaders.size()); }

NativeShader* NativeShader_Get(int32_t id) {
    if (id < 0 || id >= int32_t(g_shaders.size())) return nullptr;
    return g_shaders[size_t(id)].get();
}

int32_t Shader_UsageOfSemantic(const char* name) {
    static const char* const names[] = {"POSITION", "COLOR", "NORMAL", "TEXCOORD", "BLENDWEIGHT", "BLENDINDICES",
                                        "PSIZE", "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT", "FOG"};
    for (int i = 0; i < 12; ++i)
        if (strcasecmp(name, names[i]) == 0) return i + 1;
    return 4;
}

bool Shader_ParseInputName(const char* name, int32_t* usage, int32_t* index) {
    const size_t prefix = std::strlen(shader_conventions::k_input_prefix);
    if (std::strncmp(name, shader_conventions::k_input_prefix, prefix) != 0) return false;
    std::string semantic = name + prefix;
    size_t digits = semantic.size();
    while (digits > 0 && semantic[digits - 1] >= '0' && semantic[digits - 1] <= '9') --digits;
    *index = digits < semantic.size() ? std::atoi(semantic.c_str() + digits) : 0;
    semantic.resize(digits);
    if (semantic.empty()) return false;
    *usage = Shader_UsageOfSemantic(semantic.c_str());
    return true;
}

int32_t NativeShader::CreateDevice() {
    IDevice* dev = gfx::Graphics_Device();
    if (!dev) return -1;
    ProgramDesc desc;
    desc.vertex_source = vertex_source;
    desc.pixel_source = pixel_source;
    std::string error;
    program = dev->CreateProgram(desc, &error);
    if (!program) {
        DebugConsole().Output("%s\n", error.c_str());
        return error.rfind("vertex: ", 0) == 0 ? -1 : -2;
    }
    ProgramReflection r;
    dev->ReflectProgram(program, &r);
    // Constant buffers keep their shadows across device loss; only a first build makes them.
    const bool first = buffers.empty();
    if (first) {
        for (const ProgramReflection::Block& b : r.blocks) {
            NativeConstantBuffer cb;
            cb.reg = b.slot;
            cb.size = b.size;
            cb.stage = b.stage == ShaderStage::Vertex ? 0 : 1;
            cb.shadow.assign(size_t(b.size), 0);
            buffers.push_back(std::move(cb));
        }
        if (r.globals_size > 0) {
            NativeConstantBuffer cb;
            cb.reg = -1;
            cb.size = r.globals_size;
            cb.shadow.assign(size_t(r.globals_size), 0);
            buffers.push_back(std::move(cb));
        }
    }
    for (NativeConstantBuffer& cb : buffers) {
        cb.dirty = true;
        if (cb.reg < 0) continue;
        cb.buffer = dev->CreateBuffer(BufferKind::Constant, uint32_t(cb.size), nullptr);
        if (!cb.buffer) gfx::Graphics_CheckResult(Result::Failed, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
    }
    samplers.clear();
    for (const ProgramReflection::Sampler& s : r.samplers) samplers.push_back({s.name, s.unit, 1});
    uniforms.clear();
    const int32_t globals_index = r.globals_size > 0 ? int32_t(r.blocks.size()) : -1;
    for (const ProgramReflection::Variable& v : r.variables) {
        const int32_t index = v.block >= 0 ? v.block : globals_index;
        if (index < 0 || index >= int32_t(buffers.size())) continue;
        NativeConstantBuffer& cb = buffers[size_t(index)];
        if (v.offset < 0 || v.offset + v.size > cb.size) continue;
        uniforms.push_back({v.name, cb.shadow.data() + v.offset, index, v.offset, v.size, v.kind, v.columns, v.rows,
                            v.array_elements});
    }
    inputs.clear();
    for (const ProgramReflection::Attribute& a : r.attributes) {
        NativeInput in;
        in.location = a.location;
        if (!Shader_ParseInputName(a.name.c_str(), &in.usage, &in.semantic_index)) {
            in.usage = Shader_UsageOfSemantic(a.name.c_str());
            in.semantic_index = 0;
        }
        inputs.push_back(in);
    }
    return 0;
}

void NativeShader::ReleaseDevice() {
    IDevice* dev = gfx::Graphics_Device();
    if (dev) {
        if (program) dev->Release(program);
        for (NativeConstantBuffer& cb : buffers)
            if (cb.buffer) dev->Release(cb.buffer);
        for (LayoutEntry& e : layouts)
            if (e.layout) dev->Release(e.layout);
    }
    program = {};
    for (NativeConstantBuffer& cb : buffers) cb.buffer = {};
    samplers.clear();
    uniforms.clear();
    inputs.clear();
    layouts.clear();
    last_layout = -1;
}

int32_t NativeShader_Create(const uint8_t* vobj, uint32_t vsize, const uint8_t* pobj, uint32_t psize, int32_t) {
    auto s = std::make_unique<NativeShader>();
    s->vertex_source = StageSource(vobj, vsize);
    s->pixel_source = StageSource(pobj, psize);
    if (s->vertex_source.empty()) return -1;
    if (s->pixel_source.empty()) return -2;
    const int32_t r = s->CreateDevice();
    if (r < 0) {
        s->ReleaseDevice();
        return r;
    }
    g_shaders.push_back(std::move(s));
    return int32_t(g_shaders.size()) - 1;
}

bool Shader_CreateNative(ShaderRecord* rec) {
    rec->native_id = -1;
    if (rec->vertex_object && rec->pixel_object) {
        const int32_t id =
            NativeShader_Create(rec->vertex_object, rec->vertex_size, rec->pixel_object, rec->pixel_size, 0);
        if (id == -1 || id == -2) {
            rec->error = id == -1 ? "Vertex shader not compatible with this device"
                                  : "Pixel shader not compatible with this device";
            rec->failing_stage = id == -1 ? 0 : 1;
            return false;
        }
        rec->native_id = id;
        rec->base_texture_stage = ShaderSampler_Find(rec, shader_conventions::k_base_texture);
        rec->u_matrices = ShaderUniform_Find(rec, "kn_Matrices");
        rec->u_lights_direction = ShaderUniform_Find(rec, "kn_Lights_Direction");
        rec->u_lights_pos_range = ShaderUniform_Find(rec, "kn_Lights_PosRange");
        rec->u_lights_colour = ShaderUniform_Find(rec, "kn_Lights_Colour");
        rec->u_ambient_colour = ShaderUniform_Find(rec, "kn_AmbientColour");
        rec->u_lighting_enabled = ShaderUniform_Find(rec, "kn_LightingEnabled");
        return true;
    }
    // A lone stage object carries the compiler's message as text at its start.
    const uint8_t* lone = rec->vertex_object ? rec->vertex_object : rec->pixel_object;
    const uint32_t size = rec->vertex_object ? rec->vertex_size : rec->pixel_size;
    if (lone) {
        const void* end = std::memchr(lone, 0, size);
        rec->error.assign(reinterpret_cast<const char*>(lone),
                          end ? size_t(static_cast<const uint8_t*>(end) - lone) : size_t(size));
        rec->failing_stage = rec->vertex_object ? 0 : 1;
    }
    return false;
}

void Shader_RaiseError(ShaderRecord* rec) {
    if (!rec || rec->error.empty()) return;
    RaiseErrorText(rec->error.c_str());
}

int32_t ShaderUniform_Find(ShaderRecord* rec, const char* name) {
    if (!rec || !name) return -1;
    NativeShader* s = NativeShader_Get(rec->native_id);
    if (!s) return -1;
    const std::string prefixed = std::string("_") + name;
    for (size_t i = 0; i < s->uniforms.size(); ++i)
        if (s->uniforms[i].name == name || s->uniforms[i].name == prefixed) return int32_t(i);
    return -1;
}

int32_t ShaderSampler_Find(ShaderRecord* rec, const char* name) {
    if (!rec || !name) return -1;
    NativeShader* s = NativeShader_Get(rec->native_id);
    if (!s) return -1;
    const std::string prefixed = std::string("sampler__") + name;
    for (const NativeSampler& smp : s->samplers)
        if (smp.name == name || smp.name == prefixed) return smp.reg;
    return -1;
}

void NativeShader_SetUniform(NativeShader* s, int32_t handle, const void* data, int32_t n) {
    if (!s || handle < 0 || handle >= int32_t(s->uniforms.size()) || n < 0) return;
    NativeUniform& u = s->uniforms[size_t(handle)];
    const uint8_t* src = static_cast<const uint8_t*>(data);
    if (u.columns != 4 && u.elements != 0 && u.rows == 1) {
        // Each element of an array of short rows sits at the start of its own 16 bytes.
        const int32_t b = 4 * u.columns;
        const int32_t d = n / b;
        if (d <= 0) {
            MainConsole().Output("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
            return;
        }
        if (u.size < 16 * d + b - 16) {
            MainConsole().Output("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return;
        }
        for (int32_t i = 0; i < d; ++i) std::memcpy(u.data + 16 * i, src + b * i, size_t(b));
        const int32_t rest = n - d * b;
        if (rest > 0 && 16 * d + rest <= u.size) std::memcpy(u.data + 16 * d, src + d * b, size_t(rest));
    } else if (g_current && g_current->kind == 1 && u.kind == 5 && u.columns == 4 && u.rows == 4) {
        const int32_t whole = std::min(n, u.size) / 64;
        for (int32_t m = 0; m < whole; ++m) {
            float in[16], out[16];
            std::memcpy(in, src + 64 * m, 64);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) out[4 * i + j] = in[4 * j + i];
            std::memcpy(u.data + 64 * m, out, 64);
        }
    } else {
        std::memcpy(u.data, src, size_t(std::min(n, u.size)));
    }
    s->buffers[size_t(u.buffer)].dirty = true;
}

bool ShaderUniform_SetFloats(int32_t handle, int count, const double v[4]) {
    NativeShader* s;
    if (!CheckedHandle(handle, &s)) return false;
    count = std::clamp(count, 1, 4);
    float f[4] = {};
    for (int i = 0; i < count; ++i) f[i] = float(v[i]);
    NativeShader_SetUniform(s, handle, f, count * 4);
    return true;
}

bool ShaderUniform_SetInts(int32_t handle, int count, const double v[4]) {
    NativeShader* s;
    if (!CheckedHandle(handle, &s)) return false;
    count = std::clamp(count, 1, 4);
    int32_t iv[4] = {};
    for (int i = 0; i < count; ++i) iv[i] = int32_t(v[i]);
    NativeShader_SetUniform(s, handle, iv, count * 4);
    return true;
}

bool ShaderUniform_SetBuiltinInts(int32_t handle, int count, const double v[4]) {
    return ShaderUniform_SetInts(handle, count, v);
}

namespace {

bool ArrayFits(const NativeUniform& u, int count) {
    return int64_t(u.rows) * u.columns * std::max(1, u.elements) >= count;
}

}  // namespace

bool ShaderUniform_SetFloatArray(int32_t handle, int count, const float* values) {
    NativeShader* s;
    if (!CheckedHandle(handle, &s)) return false;
    if (!ArrayFits(s->uniforms[size_t(handle)], count)) {
        RaiseError("shader_set_uniform_f_array: Array too large for shader");
        return false;
    }
    NativeShader_SetUniform(s, handle, values, count * 4);
    return true;
}

bool ShaderUniform_SetIntArray(int32_t handle, int count, const int32_t* values) {
    NativeShader* s;
    if (!CheckedHandle(handle, &s)) return false;
    if (!ArrayFits(s->uniforms[size_t(handle)], count)) {
        RaiseError("shader_set_uniform_i_array: Array too large for shader");
        return false;
    }
    NativeShader_SetUniform(s, handle, values, count * 4);
    return true;
}

bool ShaderUniform_SetMatrices(int32_t handle, int count, const float* matrices) {
    NativeShader* s;
    if (!CheckedHandle(handle, &s)) return false;
    NativeShader_SetUniform(s, handle, matrices, count * 64);
    return true;
}

void NativeShader::UploadConstants() {
    IDevice* dev = gfx::Graphics_Device();
    if (!dev) return;
    for (NativeConstantBuffer& cb : buffers) {
        if (cb.reg < 0) {
            // Loose uniforms go to the program itself; the device keeps them per program.
            if (cb.dirty) dev->UploadProgramGlobals(program, cb.shadow.data(), uint32_t(cb.size));
            cb.dirty = false;
            continue;
        }
        if (cb.dirty && cb.buffer) dev->UpdateBuffer(cb.buffer, 0, cb.shadow.data(), uint32_t(cb.size));
        cb.dirty = false;
        dev->BindConstantBuffer(cb.stage == 0 ? ShaderStage::Vertex : ShaderStage::Pixel, cb.reg, cb.buffer);
    }
}

InputLayoutHandle NativeShader::GetInputLayout(int32_t id) {
    if (last_layout >= 0 && layouts[size_t(last_layout)].format == id) return layouts[size_t(last_layout)].layout;
    for (size_t i = 0; i < layouts.size(); ++i) {
        if (layouts[i].format == id) {
            last_layout = int32_t(i);
            return layouts[i].layout;
        }
    }
    std::vector<LayoutElement> elements;
    bool all = true;
    int32_t stride = 0;
    const VertexFormat* f = (id & k_vertex_format_custom) ? VertexFormat_Find(id) : nullptr;
    for (const NativeInput& in : inputs) {
        bool found = false;
        if (f) {
            stride = f->stride;
            for (const VertexInputElement& e : f->input_elements) {
                if (e.usage == in.usage && e.semantic_index == in.semantic_index) {
                    elements.push_back(Element(in.location, e.dxgi_format, e.offset));
                    found = true;
                    break;
                }
            }
        } else if (in.semantic_index == 0) {
            stride = id;
            struct Fixed {
                int32_t format, usage, dxgi, offset;
            };
            static const Fixed fixed[] = {{16, 1, 6, 0},  {16, 2, 28, 12}, {24, 1, 6, 12}, {24, 2, 28, 8},
                                          {24, 4, 16, 0}, {36, 1, 6, 0},   {36, 3, 6, 12}, {36, 2, 28, 24},
                                          {36, 4, 16, 28}};
            for (const Fixed& x : fixed) {
                if (x.format == id && x.usage == in.usage) {
                    elements.push_back(Element(in.location, x.dxgi, x.offset));
                    found = true;
                }
            }
        }
        all = all && found;
    }
    InputLayoutHandle layout;
    IDevice* dev = gfx::Graphics_Device();
    if (inputs.empty()) {
        // A program that reads no vertex input (one built from gl_VertexID, or any program of a
        // device that compiles nothing) has nothing to feed: its layout is empty, not missing.
        if (dev) layout = dev->CreateInputLayout(nullptr, 0, f != nullptr ? f->stride : id);
    } else if (!elements.empty()) {
        // Like a device input layout, one that leaves a program input unfed cannot be made.
        if (all && dev) layout = dev->CreateInputLayout(elements.data(), int(elements.size()), stride);
        if (!layout)
            DebugConsole().Output(
                "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
    }
    layouts.push_back({id, layout});
    return layout;
}

void NativeShader_ReleaseAllDevice() {
    for (auto& s : g_shaders) s->ReleaseDevice();
}

void NativeShader_RecreateAllDevice() {
    for (auto& s : g_shaders) {
        if (s->CreateDevice() < 0) s->ReleaseDevice();
    }
}

void NativeShader_FreeAll() {
    NativeShader_ReleaseAllDevice();
    g_shaders.clear();
    g_current = nullptr;
}
