// The shader table from the "SHDR" chunk and the pending/current shader with the upload of the
// engine's own uniforms whenever a shader becomes current.
#include "engine/draw/shader_record.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/console.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/shader_conventions.h"
#include "engine/gfx/state_cache.h"

namespace {

std::vector<std::unique_ptr<Shader>> g_table;
Shader* g_pending = nullptr;
bool g_changed = false;
int32_t g_base_stage = 0;

// The byte size of a stage object at a file offset: its header plus its code. A lone object
// that carries a compiler message instead of a header runs to the end of the file (its text is
// read only up to its terminator).
uint32_t StageObjectSize(DataReader& payload, uint32_t offset)
{
    using namespace shader_conventions;
    const uint32_t file_size = payload.file_size();
    if (offset >= file_size) return 0;
    const uint32_t available = file_size - offset;
    if (available >= k_header_size) {
        DataReader header = payload.window(offset, k_header_size);
        const uint32_t code_size = header.u32_at(k_code_size);
        const uint32_t code_offset = header.u32_at(k_code_offset);
        if (header.ok() && code_offset >= k_header_size && code_offset <= available &&
            code_size <= available - code_offset)
            return code_offset + code_size;
    }
    return available;
}

void CreateNative(Shader* s)
{
    if (!Shader_CreateNative(s) && s->error.empty()) {
        DebugConsole().Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                              s->name.c_str());
        s->error = "Invalid shader";
    }
}

// The floats a uniform of the current native shader holds. GLSL linkers shorten an array to
// the elements the program reads, so the engine's light arrays are sent only as far as they fit
// (a script's array that does not fit is still refused by the setter with its message).
int UniformFloats(const Shader* s, int32_t handle, int wanted)
{
    const NativeShader* n = NativeShader_Get(s->native_id);
    if (!n || handle < 0 || handle >= int32_t(n->uniforms.size())) return 0;
    const NativeUniform& u = n->uniforms[size_t(handle)];
    const int64_t holds = int64_t(u.rows) * u.columns * std::max(1, u.elements);
    return int(std::min<int64_t>(wanted, holds));
}

void UploadEngineUniforms(Shader* s)
{
    if (s->u_matrices >= 0) {
        float m[gfx::k_matrix_count * 16];
        for (int i = 0; i < gfx::k_matrix_count; ++i) {
            const gfx::Matrix mat = gfx::Matrix_Get(i);
            std::memcpy(m + 16 * i, mat.m, 64);
        }
        ShaderUniform_SetMatrices(s->u_matrices, gfx::k_matrix_count, m);
    }
    // A shader with no light uniforms (the text shaders, drawn hundreds of times a frame) is
    // given none, so the lights are not gathered for it.
    if (s->u_ambient_colour < 0 && s->u_lights_direction < 0 && s->u_lights_colour < 0 &&
        s->u_lights_pos_range < 0 && s->u_lighting_enabled < 0)
        return;
    // The state cache keeps the lights as the built-in shaders' constant block: ambient, then
    // the directional slots, then the point slots; a light fills the slot of its kind while it
    // is enabled.
    uint8_t block[gfx::k_light_constants_size];
    gfx::StateCache().BuildLightConstants(block);
    auto slot = [&](int kind, int light) { return reinterpret_cast<const float*>(block + 16 + kind * 256 + light * 32); };
    if (s->u_ambient_colour >= 0)
        ShaderUniform_SetFloatArray(s->u_ambient_colour, UniformFloats(s, s->u_ambient_colour, 4),
                                    reinterpret_cast<const float*>(block));
    float direction[32], colour[32], pos_range[32];
    for (int i = 0; i < 8; ++i) {
        const float* d = slot(0, i);
        const float* p = slot(1, i);
        // An unlit slot has a zero colour; the enabled light's slot gives its colour.
        const bool point = p[4] != 0 || p[5] != 0 || p[6] != 0 || p[7] != 0;
        std::memcpy(direction + 4 * i, d, 16);
        std::memcpy(pos_range + 4 * i, p, 16);
        std::memcpy(colour + 4 * i, point ? p + 4 : d + 4, 16);
    }
    if (s->u_lights_direction >= 0)
        ShaderUniform_SetFloatArray(s->u_lights_direction, UniformFloats(s, s->u_lights_direction, 32), direction);
    if (s->u_lights_colour >= 0)
        ShaderUniform_SetFloatArray(s->u_lights_colour, UniformFloats(s, s->u_lights_colour, 32), colour);
    if (s->u_lights_pos_range >= 0)
        ShaderUniform_SetFloatArray(s->u_lights_pos_range, UniformFloats(s, s->u_lights_pos_range, 32), pos_range);
    if (s->u_lighting_enabled >= 0) {
        const double on[4] = {gfx::StateCache().LightingEnabled() ? 1.0 : 0.0, 0, 0, 0};
        ShaderUniform_SetBuiltinInts(s->u_lighting_enabled, 1, on);
    }
}

void ShaderChunkReader(ChunkContext& chunk) { Shader_Load(chunk.payload); }

}  // namespace

bool Shader_Load(DataReader& r)
{
    Shader_FreeAll();
    const uint32_t count = r.u32();
    if (!r.fits(count, 4)) return false;
    g_table.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = r.u32();
        if (at == 0) continue;
        DataReader rec = r.from(at);
        auto s = std::make_unique<Shader>();
        s->index = int32_t(i);
        const char* name = rec.string_at(rec.u32());
        s->name = name ? name : "";
        const uint32_t kind = rec.u32();
        s->kind = int32_t(kind & 0x7FFFFFFFu);
        for (const uint8_t*& block : s->further_blocks) {
            const uint32_t o = rec.u32();
            block = o ? rec.mutable_at(o, 1) : nullptr;
        }
        const uint32_t vo = rec.u32(), po = rec.u32();
        if (vo) {
            s->vertex_size = StageObjectSize(r, vo);
            s->vertex_object = r.mutable_at(vo, s->vertex_size);
        }
        if (po) {
            s->pixel_size = StageObjectSize(r, po);
            s->pixel_object = r.mutable_at(po, s->pixel_size);
        }
        const int32_t attributes = rec.i32();
        if (attributes < 0 || !rec.fits(uint32_t(attributes), 4)) return false;
        for (int32_t a = 0; a < attributes; ++a) s->attribute_names.push_back(rec.string_at(rec.u32()));
        if (kind & 0x80000000u) {
            const int32_t version = rec.i32();
            if (version >= 1) {
                for (int b = 0; b < 4; ++b) {
                    const uint32_t o = rec.u32();
                    const int32_t size = rec.i32();
                    s->extension_sizes[b] = size;
                    s->extension_blocks[b] = o && size > 0 ? rec.mutable_at(o, uint32_t(size)) : nullptr;
                }
            }
        }
        if (!r.ok() || !rec.ok()) return false;
        CreateNative(s.get());
        g_table[i] = std::move(s);
    }
    return r.ok();
}

void Shader_RegisterReader() { RegisterChunkReader("SHDR", ChunkPass::Second, ShaderChunkReader); }

void Shader_FreeAll()
{
    if (Shader_Current() || g_pending) Batch_Flush();
    g_pending = nullptr;
    g_changed = false;
    g_base_stage = 0;
    Shader_SetCurrent(nullptr);
    g_table.clear();
}

int32_t Shader_Count() { return int32_t(g_table.size()); }

Shader* Shader_Get(int32_t index)
{
    if (index < 0 || index >= int32_t(g_table.size())) return nullptr;
    return g_table[size_t(index)].get();
}

bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }

int32_t Shader_Find(const char* name)
{
    if (!name) return -1;
    for (const auto& s : g_table)
        if (s && s->name == name) return s->index;
    return -1;
}

const char* Shader_GetName(int32_t index)
{
    const Shader* s = Shader_Get(index);
    return s ? s->name.c_str() : "<undefined>";
}

void Shader_ListIds(std::vector<int32_t>* out)
{
    for (const auto& s : g_table)
        if (s) out->push_back(s->index);
}

void Shader_SetPending(Shader* shader)
{
    if (shader == g_pending) return;
    g_pending = shader;
    g_changed = shader != static_cast<Shader*>(Shader_Current());
}

Shader* Shader_GetPending() { return g_pending; }
bool Shader_Changed() { return g_changed; }

void Shader_ApplyPending()
{
    Batch_Flush();
    Shader_SetCurrent(g_pending);
    g_changed = false;
    Shader* s = g_pending;
    // A shader the device could not make stays current (the batcher then draws with the
    // built-in shaders, as it has no native shader) and reports its error text.
    if (s && !s->error.empty()) Shader_RaiseError(s);
    if (!s) {
        g_base_stage = 0;
        return;
    }
    g_base_stage = s->base_texture_stage >= 0 ? s->base_texture_stage : 0;
    UploadEngineUniforms(s);
}

int32_t Shader_GetCurrentIndex() { return g_pending ? g_pending->index : -1; }
int32_t Shader_BaseTextureStage() { return g_base_stage; }
