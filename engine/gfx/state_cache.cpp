// The device state cache: value tables, descriptions, device objects and built-in shader constants.
#include "engine/gfx/state_cache.h"

#include <cstring>

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"

namespace gfx {

using namespace platform::gpu;

BlendFactor MapColourBlendFactor(uint32_t v) {
    if ((v >= 2 && v <= 11) || v == 14 || v == 15) return static_cast<BlendFactor>(v);
    return BlendFactor::Zero;
}

BlendFactor MapAlphaBlendFactor(uint32_t v) {
    switch (v) {
        case 3: case 5: return BlendFactor::SrcAlpha;
        case 4: case 6: return BlendFactor::InvSrcAlpha;
        case 7: case 9: return BlendFactor::DestAlpha;
        case 8: case 10: return BlendFactor::InvDestAlpha;
        case 2: case 11: case 14: case 15: return static_cast<BlendFactor>(v);
        default: return BlendFactor::Zero;
    }
}

BlendOp MapBlendEquation(uint32_t v) {
    switch (v) {
        case 1: return BlendOp::RevSubtract;
        case 2: return BlendOp::Subtract;
        case 3: return BlendOp::Min;
        case 4: return BlendOp::Max;
        default: return BlendOp::Add;
    }
}

Comparison MapComparison(uint32_t v) {
    return (v >= 1 && v <= 7) ? static_cast<Comparison>(v) : Comparison::Always;
}

StencilOp MapStencilOp(uint32_t v) { return (v >= 2 && v <= 8) ? static_cast<StencilOp>(v) : StencilOp::Keep; }

FillMode MapFillMode(uint32_t v) { return (v == 1 || v == 2) ? FillMode::Wireframe : FillMode::Solid; }

CullMode MapCullMode(uint32_t v) {
    return v == 1 ? CullMode::Front : v == 2 ? CullMode::Back : CullMode::None;
}

TextureAddress MapAddress(uint32_t v) { return v == 0 ? TextureAddress::Wrap : TextureAddress::Clamp; }

uint32_t MapSamplerFilter(uint32_t mag, uint32_t min, uint32_t mip) {
    if (mip == 2) return k_filter_anisotropic;
    return (mag == 1 ? k_filter_mag_linear : 0) | (min == 1 ? k_filter_min_linear : 0) |
           (mip == 1 ? k_filter_mip_linear : 0);
}

void D3DStateCache::Init() {
    Descriptions& d = m_desc;
    d.blend_enable = true;
    d.src = d.src_alpha = 5;
    d.dest = d.dest_alpha = 6;
    d.op = d.op_alpha = 0;
    d.write_mask = 15;
    d.depth_enable = false;
    d.depth_write = true;
    d.depth_func = 4;
    d.stencil_enable = false;
    d.stencil_fail = d.stencil_depth_fail = d.stencil_pass = 1;
    d.stencil_func = 8;
    d.stencil_ref = 0;
    d.stencil_read_mask = d.stencil_write_mask = 0xFF;
    d.fill = 3;
    d.cull = 0;
    for (SamplerValues& s : d.samplers) s = SamplerValues{1, 1, 1, 1, 1, 0.0f, 16.0f, 0.0f, 16};
    d.alpha_test = false;
    d.alpha_ref = 0;
    d.fog = false;
    d.fog_colour = 0;
    d.fog_start = 0.0f;
    d.fog_end = 1.0f;
    d.lighting = false;
    m_flags |= 0x3FFE;
}

void D3DStateCache::SetRenderState(int index, uint32_t v) {
    Descriptions& d = m_desc;
    switch (index) {
        case k_rs_ztestenable: d.depth_enable = v != 0; m_flags |= k_cache_depth_stencil; break;
        case k_rs_fillmode: d.fill = v; m_flags |= k_cache_rasterizer; break;
        case k_rs_zwriteenable: d.depth_write = v != 0; m_flags |= k_cache_depth_stencil; break;
        case k_rs_alphatestenable: d.alpha_test = v != 0; m_flags |= k_cache_pixel; break;
        case k_rs_srcblend: d.src = v; m_flags |= k_cache_blend; break;
        case k_rs_destblend: d.dest = v; m_flags |= k_cache_blend; break;
        case k_rs_cullmode: d.cull = v; m_flags |= k_cache_rasterizer; break;
        case k_rs_zfunc: d.depth_func = v; m_flags |= k_cache_depth_stencil; break;
        case k_rs_alphatestref: d.alpha_ref = v; m_flags |= k_cache_pixel; break;
        case k_rs_blendenable: d.blend_enable = v != 0; m_flags |= k_cache_blend; break;
        case k_rs_fogenable: d.fog = v != 0; m_flags |= k_cache_pixel | k_cache_lighting_fog; break;
        case k_rs_fogcolor: d.fog_colour = v; m_flags |= k_cache_pixel; break;
        case k_rs_fogstart: d.fog_start = BitsFloat(v); m_flags |= k_cache_lighting_fog; break;
        case k_rs_fogend: d.fog_end = BitsFloat(v); m_flags |= k_cache_lighting_fog; break;
        case k_rs_lighting: d.lighting = v != 0; m_flags |= k_cache_lighting_fog; break;
        case k_rs_colorwriteenable: d.write_mask = v; m_flags |= k_cache_blend; break;
        case k_rs_stencilenable: d.stencil_enable = v != 0; m_flags |= k_cache_depth_stencil; break;
        case k_rs_stencilfail: d.stencil_fail = v; m_flags |= k_cache_depth_stencil; break;
        case k_rs_stencilzfail: d.stencil_depth_fail = v; m_flags |= k_cache_depth_stencil; break;
        case k_rs_stencilpass: d.stencil_pass = v; m_flags |= k_cache_depth_stencil; break;
        case k_rs_stencilfunc: d.stencil_func = v; m_flags |= k_cache_depth_stencil; break;
        case k_rs_stencilref: d.stencil_ref = v; m_flags |= k_cache_depth_stencil; break;
        case k_rs_stencilreadmask: d.stencil_read_mask = v; m_flags |= k_cache_depth_stencil; break;
        case k_rs_stencilwritemask: d.stencil_write_mask = v; m_flags |= k_cache_depth_stencil; break;
        case k_rs_srcblendalpha: d.src_alpha = v; m_flags |= k_cache_blend; break;
        case k_rs_destblendalpha: d.dest_alpha = v; m_flags |= k_cache_blend; break;
        case k_rs_blendop: d.op = v; m_flags |= k_cache_blend; break;
        case k_rs_blendopalpha: d.op_alpha = v; m_flags |= k_cache_blend; break;
        default: break;  // stored and stacked by the manager, never sent
    }
}

void D3DStateCache::SetSamplerState(int sampler, int state, uint32_t v) {
    if (sampler < 0 || sampler >= 8) return;
    SamplerValues& s = m_desc.samplers[sampler];
    switch (state) {
        case k_ss_magfilter: s.mag = v; break;
        case k_ss_minfilter: s.min = v; break;
        case k_ss_addressu: s.address_u = v; break;
        case k_ss_addressv: s.address_v = v; break;
        case k_ss_mipfilter: s.mip = v; break;
        case k_ss_mipmip: s.min_lod = BitsFloat(v); break;
        case k_ss_maxmip: s.max_lod = BitsFloat(v); break;
        case k_ss_mipbias: s.bias = BitsFloat(v); break;
        case k_ss_maxaniso: s.max_aniso = v; break;
        default: return;  // mipenable is read by texture binding, not part of the sampler
    }
    // An empty stage needs no sampler object; binding a texture there marks it later.
    if (RenderStates().StageTexture(sampler)) m_flags |= k_cache_sampler0 << sampler;
}

void D3DStateCache::MarkStageBound(int stage) {
    if (stage >= 0 && stage < 8) m_flags |= k_cache_sampler0 << stage;
}

BlendDesc D3DStateCache::BlendDescription() const {
    BlendDesc b;
    b.enable = m_desc.blend_enable;
    b.src = MapColourBlendFactor(m_desc.src);
    b.dest = MapColourBlendFactor(m_desc.dest);
    b.op = MapBlendEquation(m_desc.op);
    b.src_alpha = MapAlphaBlendFactor(m_desc.src_alpha);
    b.dest_alpha = MapAlphaBlendFactor(m_desc.dest_alpha);
    b.op_alpha = MapBlendEquation(m_desc.op_alpha);
    b.write_mask = uint8_t(m_desc.write_mask & 15);
    return b;
}

bool D3DStateCache::OpaqueColourOverwrites() const {
    const Descriptions& d = m_desc;
    // A quad culled by its facing draws nothing, so culling must be off.
    if (d.write_mask != 15 || d.alpha_test || d.fog || d.depth_enable || d.stencil_enable || d.fill != 3 || d.cull != 0)
        return false;
    if (!d.blend_enable) return true;
    const BlendDesc b = BlendDescription();
    auto whole = [](BlendFactor f) { return f == BlendFactor::One || f == BlendFactor::SrcAlpha; };
    auto none = [](BlendFactor f) { return f == BlendFactor::Zero || f == BlendFactor::InvSrcAlpha; };
    return b.op == BlendOp::Add && b.op_alpha == BlendOp::Add && whole(b.src) && none(b.dest) && whole(b.src_alpha) &&
           none(b.dest_alpha);
}

DepthStencilDesc D3DStateCache::DepthStencilDescription() const {
    DepthStencilDesc d;
    d.depth_enable = m_desc.depth_enable;
    d.depth_write = m_desc.depth_write;
    d.depth_func = MapComparison(m_desc.depth_func);
    d.stencil_enable = m_desc.stencil_enable;
    d.stencil_read_mask = uint8_t(m_desc.stencil_read_mask);
    d.stencil_write_mask = uint8_t(m_desc.stencil_write_mask);
    d.front.fail = MapStencilOp(m_desc.stencil_fail);
    d.front.depth_fail = MapStencilOp(m_desc.stencil_depth_fail);
    d.front.pass = MapStencilOp(m_desc.stencil_pass);
    d.front.func = MapComparison(m_desc.stencil_func);
    d.back = d.front;
    return d;
}

RasterizerDesc D3DStateCache::RasterizerDescription() const {
    RasterizerDesc r;
    r.fill = MapFillMode(m_desc.fill);
    r.cull = MapCullMode(m_desc.cull);
    r.front_ccw = false;
    r.depth_clip = true;
    r.scissor = true;
    return r;
}

SamplerDesc D3DStateCache::SamplerDescription(int stage) const {
    const SamplerValues& v = m_desc.samplers[stage & 7];
    SamplerDesc s;
    s.filter = MapSamplerFilter(v.mag, v.min, v.mip);
    s.address_u = MapAddress(v.address_u);
    s.address_v = MapAddress(v.address_v);
    s.address_w = TextureAddress::Clamp;
    s.mip_bias = v.bias;
    s.max_anisotropy = v.max_aniso;
    s.comparison = Comparison::Never;
    s.min_lod = v.min_lod;
    // Feature levels at or below 9_3 would force an unlimited MaxLOD; an OpenGL 3.3 device is
    // always above them.
    s.max_lod = v.max_lod;
    return s;
}

namespace {

void Put(uint8_t* out, int offset, const void* value) { std::memcpy(out + offset, value, 4); }
void PutF(uint8_t* out, int offset, float f) { Put(out, offset, &f); }
void PutU(uint8_t* out, int offset, uint32_t u) { Put(out, offset, &u); }

}  // namespace

void D3DStateCache::BuildMatrixConstants(uint8_t out[k_matrix_constants_size]) const {
    const Matrix world = Matrix_Get(k_matrix_world);
    const Matrix world_view = Matrix_Get(k_matrix_world_view);
    // The matrix state keeps world-view times projection, made as it changes.
    const Matrix wvp = Matrix_Get(k_matrix_world_view_projection);
    std::memcpy(out, world.m, 64);
    std::memcpy(out + 64, world_view.m, 64);
    std::memcpy(out + 128, wvp.m, 64);
}

void D3DStateCache::BuildLightingFogConstants(uint8_t out[k_lighting_fog_constants_size]) const {
    const float span = m_desc.fog_end - m_desc.fog_start;
    PutU(out, 0, m_desc.lighting ? 1 : 0);
    PutU(out, 4, m_desc.fog ? 1 : 0);
    PutF(out, 8, m_desc.fog_start);
    PutF(out, 12, span > 0.0f ? 1.0f / span : 1.0f);
}

void D3DStateCache::BuildLightConstants(uint8_t out[k_light_constants_size]) const {
    std::memcpy(out, m_ambient, 16);
    // Slot i of the directional array (offset 16) and of the point array (offset 16 + 8 * 32).
    for (int i = 0; i < 8; ++i) {
        for (int kind = 0; kind < 2; ++kind) {
            uint8_t* slot = out + 16 + kind * 256 + i * 32;
            const Light& l = m_lights[i];
            if (l.enabled && l.kind == kind) {
                const float a[8] = {l.x, l.y, l.z, l.range, l.colour[0], l.colour[1], l.colour[2], l.colour[3]};
                std::memcpy(slot, a, 32);
            } else {
                const float a[8] = {0, 1, 0, 1, 0, 0, 0, 0};
                std::memcpy(slot, a, 32);
            }
        }
    }
}

void D3DStateCache::BuildPixelConstants(uint8_t out[k_pixel_constants_size]) const {
    std::memset(out, 0, k_pixel_constants_size);
    PutU(out, 0, m_desc.fog ? 1 : 0);
    PutF(out, 4, float(m_desc.fog_colour & 0xFF) / 255.0f);
    PutF(out, 8, float((m_desc.fog_colour >> 8) & 0xFF) / 255.0f);
    PutF(out, 12, float((m_desc.fog_colour >> 16) & 0xFF) / 255.0f);
    PutU(out, 16, m_desc.alpha_test ? 1 : 0);
    PutF(out, 20, float(m_desc.alpha_ref) / 255.0f);
}

void D3DStateCache::Upload(BufferHandle* buffer, ShaderStage stage, int slot, const void* data, uint32_t size) {
    if (!*buffer) {
        *buffer = m_device->CreateBuffer(BufferKind::Constant, size, data);
        if (!*buffer) {
            Graphics_CheckResult(Result::Failed, "GR_D3D_Device->CreateBuffer", __FILE__, __LINE__);
            return;
        }
    } else {
        m_device->UpdateBuffer(*buffer, 0, data, size);
    }
    m_device->BindConstantBuffer(stage, slot, *buffer);
}

int D3DStateCache::RebuildSamplers() {
    int count = 0;
    for (int s = 0; s < 8; ++s) {
        if (!(m_flags & (k_cache_sampler0 << s))) continue;
        // A stage is marked at every frame's state restore and texture bind, mostly with the
        // description it already has: its sampler object is kept then, since a fresh one makes
        // the driver validate the stage again at the next draw.
        const platform::gpu::SamplerDesc desc = SamplerDescription(s);
        if (!m_samplers[s] || !(desc == m_sampler_descs[s])) {
            if (m_samplers[s]) m_device->Release(m_samplers[s]);
            m_samplers[s] = m_device->CreateSampler(desc);
            if (!m_samplers[s]) Graphics_CheckResult(Result::Failed, "", "", 0);
            m_sampler_descs[s] = desc;
        }
        m_flags &= ~(k_cache_sampler0 << s);
        count = s + 1;
    }
    return count;
}

void D3DStateCache::Apply(bool builtin_shader) {
    if ((!m_flags && !(builtin_shader && m_unbound)) || !m_device) return;
    if (builtin_shader) {
        // A buffer whose values still stand but whose slot another program took is only bound
        // again: its contents are what the values give. One not made yet is made.
        const auto rebuild = [&](uint32_t flag, BufferHandle buffer) {
            return (m_flags & flag) || ((m_unbound & flag) && !buffer);
        };
        const auto rebind = [&](uint32_t flag, BufferHandle buffer, ShaderStage stage, int slot) {
            if (m_unbound & flag) m_device->BindConstantBuffer(stage, slot, buffer);
        };
        if (rebuild(k_cache_matrices, m_matrix_buffer)) {
            // A world set and put back (each drawn text does so) gives the matrices the buffer
            // holds already: it is bound, not written again.
            uint8_t b[k_matrix_constants_size];
            BuildMatrixConstants(b);
            if (m_matrix_buffer && m_matrix_held_by == m_matrix_buffer && std::memcmp(b, m_matrix_held, sizeof b) == 0) {
                m_device->BindConstantBuffer(ShaderStage::Vertex, 0, m_matrix_buffer);
            } else {
                Upload(&m_matrix_buffer, ShaderStage::Vertex, 0, b, sizeof b);
                std::memcpy(m_matrix_held, b, sizeof b);
                m_matrix_held_by = m_matrix_buffer;
            }
        } else {
            rebind(k_cache_matrices, m_matrix_buffer, ShaderStage::Vertex, 0);
        }
        if (rebuild(k_cache_lighting_fog, m_fog_buffer)) {
            uint8_t b[k_lighting_fog_constants_size];
            BuildLightingFogConstants(b);
            Upload(&m_fog_buffer, ShaderStage::Vertex, 1, b, sizeof b);
        } else {
            rebind(k_cache_lighting_fog, m_fog_buffer, ShaderStage::Vertex, 1);
        }
        if (rebuild(k_cache_lights, m_light_buffer)) {
            uint8_t b[k_light_constants_size];
            BuildLightConstants(b);
            Upload(&m_light_buffer, ShaderStage::Vertex, 2, b, sizeof b);
        } else {
            rebind(k_cache_lights, m_light_buffer, ShaderStage::Vertex, 2);
        }
        if (rebuild(k_cache_pixel, m_pixel_buffer)) {
            uint8_t b[k_pixel_constants_size];
            BuildPixelConstants(b);
            Upload(&m_pixel_buffer, ShaderStage::Pixel, 0, b, sizeof b);
        } else {
            rebind(k_cache_pixel, m_pixel_buffer, ShaderStage::Pixel, 0);
        }
        m_unbound = 0;
    }
    if (m_flags & k_cache_blend) {
        if (m_blend) m_device->Release(m_blend);
        m_blend = m_device->CreateBlendState(BlendDescription());
        if (!m_blend) Graphics_CheckResult(Result::Failed, "GR_D3D_Device->CreateBlendState", __FILE__, __LINE__);
        const float factor[4] = {0, 0, 0, 0};
        m_device->BindBlendState(m_blend, factor, 0xFFFFFFFFu);
    }
    if (m_flags & k_cache_depth_stencil) {
        if (m_depth) m_device->Release(m_depth);
        m_depth = m_device->CreateDepthStencilState(DepthStencilDescription());
        if (!m_depth)
            Graphics_CheckResult(Result::Failed, "GR_D3D_Device->CreateDepthStencilState", __FILE__, __LINE__);
        m_device->BindDepthStencilState(m_depth, m_desc.stencil_ref);
    }
    if (m_flags & k_cache_rasterizer) {
        if (m_raster) m_device->Release(m_raster);
        m_raster = m_device->CreateRasterizerState(RasterizerDescription());
        if (!m_raster)
            Graphics_CheckResult(Result::Failed, "GR_D3D_Device->CreateRasterizerState", __FILE__, __LINE__);
        m_device->BindRasterizerState(m_raster);
    }
    if (m_flags & k_cache_samplers) {
        const int count = RebuildSamplers();
        if (count > 0) m_device->BindSamplers(0, count, m_samplers);
    }
    // Without a built-in shader the built-in constants stay pending until one draws again.
    m_flags &= builtin_shader ? k_cache_samplers
                              : (k_cache_matrices | k_cache_pixel | k_cache_lighting_fog | k_cache_lights);
}

void D3DStateCache::Save() { m_saved.push_back(m_desc); }

void D3DStateCache::Restore() {
    if (!m_saved.empty()) {
        m_desc = m_saved.back();
        m_saved.pop_back();
    }
    m_flags |= 0x3FFE;
}

void D3DStateCache::Release() {
    if (!m_device) return;
    if (m_blend) m_device->Release(m_blend);
    if (m_depth) m_device->Release(m_depth);
    if (m_raster) m_device->Release(m_raster);
    for (SamplerHandle& s : m_samplers) {
        if (s) m_device->Release(s);
        s = {};
    }
    for (BufferHandle* b : {&m_matrix_buffer, &m_fog_buffer, &m_light_buffer, &m_pixel_buffer}) {
        if (*b) m_device->Release(*b);
        *b = {};
    }
    m_blend = {};
    m_depth = {};
    m_raster = {};
}

namespace {

void ColourFloats(uint32_t colour, float out[4]) {
    out[0] = float(colour & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float((colour >> 16) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

}  // namespace

void D3DStateCache::SetDirectionalLight(int index, float dx, float dy, float dz, uint32_t colour) {
    if (index < 0 || index > 7) return;
    Light& l = m_lights[index];
    l.kind = 0;
    l.x = dx;
    l.y = dy;
    l.z = dz;
    ColourFloats(colour, l.colour);
    m_flags |= k_cache_lights;
}

void D3DStateCache::SetPointLight(int index, float x, float y, float z, float range, uint32_t colour) {
    if (index < 0 || index > 7) return;
    Light& l = m_lights[index];
    l.kind = 1;
    l.x = x;
    l.y = y;
    l.z = z;
    l.range = range;
    ColourFloats(colour, l.colour);
    m_flags |= k_cache_lights;
}

void D3DStateCache::EnableLight(int index, bool enabled) {
    // Callers pass 0..7; anything else would write outside the table, so it is dropped.
    if (index < 0 || index > 7) return;
    m_lights[index].enabled = enabled;
    m_flags |= k_cache_lights;
}

void D3DStateCache::SetAmbientLight(uint32_t colour) {
    ColourFloats(colour, m_ambient);
    m_flags |= k_cache_lights;
}

D3DStateCache& StateCache() {
    static D3DStateCache cache;
    return cache;
}

}  // namespace gfx
