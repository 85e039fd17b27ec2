// The device state cache: render and sampler values turned into device state objects and the
// constant buffers of the built-in shaders, rebuilt only when their description changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu.h"

namespace gfx {

// Dirty flags of the cache.
constexpr uint32_t k_cache_matrices = 0x1;
constexpr uint32_t k_cache_blend = 0x2;
constexpr uint32_t k_cache_depth_stencil = 0x4;
constexpr uint32_t k_cache_rasterizer = 0x8;
constexpr uint32_t k_cache_sampler0 = 0x10;  // << stage, for stages 0..7
constexpr uint32_t k_cache_samplers = 0xFF0;
constexpr uint32_t k_cache_pixel = 0x1000;
constexpr uint32_t k_cache_lighting_fog = 0x2000;
constexpr uint32_t k_cache_lights = 0x4000;
constexpr uint32_t k_cache_all = 0x7FFF;

// Sizes of the built-in shaders' constant buffers.
constexpr int k_matrix_constants_size = 192;
constexpr int k_lighting_fog_constants_size = 16;
constexpr int k_light_constants_size = 528;
constexpr int k_pixel_constants_size = 32;

// The value tables: engine state values to device enumerations.
platform::gpu::BlendFactor MapColourBlendFactor(uint32_t v);
platform::gpu::BlendFactor MapAlphaBlendFactor(uint32_t v);
platform::gpu::BlendOp MapBlendEquation(uint32_t v);
platform::gpu::Comparison MapComparison(uint32_t v);
platform::gpu::StencilOp MapStencilOp(uint32_t v);
platform::gpu::FillMode MapFillMode(uint32_t v);
platform::gpu::CullMode MapCullMode(uint32_t v);
platform::gpu::TextureAddress MapAddress(uint32_t v);
uint32_t MapSamplerFilter(uint32_t magfilter, uint32_t minfilter, uint32_t mipfilter);

class D3DStateCache {
public:
    // The device the objects are made on; null drops nothing (call Release first).
    void SetDevice(platform::gpu::IDevice* device) { m_device = device; }

    void Init();
    void SetRenderState(int index, uint32_t value);
    void SetSamplerState(int sampler, int state, uint32_t value);
    // Rebuilds what is marked, right before a draw; builtin_shader says whether the draw uses
    // one of the built-in shaders (only those get the cache's constant buffers).
    void Apply(bool builtin_shader);
    // Save and Restore pair up and nest: a clear inside the drawing of the application surface
    // saves and restores its own states, and the outer Restore still gets the states of the
    // outer Save back.
    void Save();
    void Restore();
    // Releases every device object and constant buffer.
    void Release();

    void MarkDirty(uint32_t flags) { m_flags |= flags; }
    // Another program's constant buffers took the slots of these built-in ones (matrices,
    // pixel, lighting-fog and light flags): the next built-in draw binds the cache's buffers
    // again, and rebuilds them only when they are also marked dirty.
    void MarkUnbound(uint32_t flags) { m_unbound |= flags; }
    uint32_t Flags() const { return m_flags; }
    // A stage went from empty to bound: its sampler object is rebuilt at the next Apply.
    void MarkStageBound(int stage);
    bool LightingEnabled() const { return m_desc.lighting; }
    // Neither fog nor alpha test is on: the built-in pixel work is the plain product.
    bool PlainPixels() const { return !m_desc.fog && !m_desc.alpha_test; }
    // The stage samples the one texel nearest each pixel, magnified or minified (no filtering
    // mixes in its neighbours).
    bool PointSampled(int stage) const {
        const SamplerValues& v = m_desc.samplers[stage & 7];
        return v.mag != 1 && v.min != 1 && v.mip != 2;
    }
    // Nothing tells a triangle's two windings apart: no face is culled and triangles are
    // filled (an outline's edges run in the winding's order). The stencil state is one for
    // both faces.
    bool WindingFree() const { return m_desc.cull != 1 && m_desc.cull != 2 && m_desc.fill != 1 && m_desc.fill != 2; }
    // True when a draw writes its pixels' values as they are, over every channel: no blending,
    // alpha test, fog, depth or stencil test, and solid fill.
    bool WritesPixelsUnchanged() const {
        const Descriptions& d = m_desc;
        return !d.blend_enable && d.write_mask == 15 && !d.alpha_test && !d.fog && !d.depth_enable &&
               !d.stencil_enable && d.fill == 3;
    }

    // True when a draw of an opaque colour with a built-in shader leaves that colour in every
    // pixel it covers, whatever the pixel held: all channels written, no alpha, depth or
    // stencil test, no fog, solid fill, and no blend or one that takes the source whole and
    // none of the destination when the source's alpha is one.
    bool OpaqueColourOverwrites() const;

    void SetDirectionalLight(int index, float dx, float dy, float dz, uint32_t colour);
    void SetPointLight(int index, float x, float y, float z, float range, uint32_t colour);
    void EnableLight(int index, bool enabled);
    void SetAmbientLight(uint32_t colour);

    // The device descriptions and constant blocks the current values give.
    platform::gpu::BlendDesc BlendDescription() const;
    platform::gpu::DepthStencilDesc DepthStencilDescription() const;
    platform::gpu::RasterizerDesc RasterizerDescription() const;
    platform::gpu::SamplerDesc SamplerDescription(int stage) const;
    uint32_t StencilRef() const { return m_desc.stencil_ref; }
    void BuildMatrixConstants(uint8_t out[k_matrix_constants_size]) const;
    void BuildLightingFogConstants(uint8_t out[k_lighting_fog_constants_size]) const;
    void BuildLightConstants(uint8_t out[k_light_constants_size]) const;
    void BuildPixelConstants(uint8_t out[k_pixel_constants_size]) const;

private:
    struct SamplerValues {
        uint32_t mag, min, mip, address_u, address_v;
        float min_lod, max_lod, bias;
        uint32_t max_aniso;
    };
    // Raw engine values; the value tables apply when a device description is built.
    struct Descriptions {
        bool blend_enable;
        uint32_t src, dest, op, src_alpha, dest_alpha, op_alpha, write_mask;
        bool depth_enable, depth_write;
        uint32_t depth_func;
        bool stencil_enable;
        uint32_t stencil_fail, stencil_depth_fail, stencil_pass, stencil_func, stencil_ref;
        uint32_t stencil_read_mask, stencil_write_mask;
        uint32_t fill, cull;
        SamplerValues samplers[8];
        bool alpha_test;
        uint32_t alpha_ref;
        bool fog;
        uint32_t fog_colour;
        float fog_start, fog_end;
        bool lighting;
    };
    struct Light {
        bool enabled;
        int kind;  // 0 directional, 1 point
        float x, y, z, range;
        float colour[4];
    };
    void Upload(platform::gpu::BufferHandle* buffer, platform::gpu::ShaderStage stage, int slot, const void* data,
                uint32_t size);
    int RebuildSamplers();

    platform::gpu::IDevice* m_device = nullptr;
    uint32_t m_flags = 0;
    uint32_t m_unbound = 0;
    Descriptions m_desc{};
    std::vector<Descriptions> m_saved;
    float m_ambient[4] = {0, 0, 0, 1};
    Light m_lights[8] = {};
    platform::gpu::BlendStateHandle m_blend;
    platform::gpu::DepthStencilStateHandle m_depth;
    platform::gpu::RasterizerStateHandle m_raster;
    platform::gpu::SamplerHandle m_samplers[8];
    platform::gpu::SamplerDesc m_sampler_descs[8];  // what each of m_samplers was made from
    platform::gpu::BufferHandle m_matrix_buffer, m_fog_buffer, m_light_buffer, m_pixel_buffer;
    // What the matrix buffer was last given, and which buffer that was.
    uint8_t m_matrix_held[k_matrix_constants_size] = {};
    platform::gpu::BufferHandle m_matrix_held_by;
};

D3DStateCache& StateCache();

}  // namespace gfx
