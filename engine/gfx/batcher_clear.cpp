// Graphics_Clear on the current targets, directly or by drawing inside a partial viewport, and
// the hooks that tie the batcher, textures and shaders to the device record's lifecycle.
#include <vector>

#include "engine/gfx/batcher.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/native_shader.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/state_cache.h"
#include "engine/gfx/texture.h"

using namespace platform::gpu;

namespace {

struct ClearVertex {
    float x, y, z;
    uint32_t colour;
};

int g_clears = 0;

void DrawClearQuad(uint32_t colour, float depth) {
    auto* v = reinterpret_cast<ClearVertex*>(Batch_AllocVerts(k_prim_triangle_strip, nullptr, k_format_colour, 4));
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i) v[i] = {corners[i][0], corners[i][1], depth, colour};
    Batch_Flush();
}

}  // namespace

void Graphics_Clear(uint32_t colour, float depth, uint32_t flags) {
    IDevice* dev = gfx::Graphics_Device();
    if (!dev || (flags & 3) == 0) return;
    Batch_Flush();
    std::vector<GRTexture*> targets;
    for (int i = 0; i < 4; ++i) {
        GRTexture* t = RenderTarget_Get(i);
        if (!t) continue;
        GRTexture_EnsureDeviceTexture(t, false, -1, nullptr, 0, 0);
        targets.push_back(t);
    }
    int ref_w = 0, ref_h = 0;
    if (!targets.empty()) {
        ref_w = targets[0]->width;
        ref_h = targets[0]->height;
    } else {
        dev->TextureSize(gfx::Graphics_FrameTexture(), &ref_w, &ref_h, nullptr);
    }
    int vx, vy, vw, vh;
    gfx::Graphics_GetDeviceViewport(&vx, &vy, &vw, &vh);
    gfx::D3DStateCache& cache = gfx::StateCache();
    if (vx == 0 && vy == 0 && vw == ref_w && vh == ref_h) {
        cache.Save();
        const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                               float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
        uint32_t device_flags = (flags & 1) ? k_clear_colour : 0;
        if (flags & 2) device_flags |= k_clear_depth | k_clear_stencil;
        dev->Clear(device_flags, rgba, 1.0f, 0);
        cache.Restore();
    } else {
        const gfx::Matrix world = gfx::Matrix_Get(gfx::k_matrix_world), view = gfx::Matrix_Get(gfx::k_matrix_view),
                          projection = gfx::Matrix_Get(gfx::k_matrix_projection);
        const gfx::Matrix identity = gfx::Matrix_Identity();
        gfx::Matrix_SetWorldViewProjection(&identity, &identity, &identity);
        cache.Save();
        cache.SetRenderState(gfx::k_rs_cullmode, 0);
        cache.SetRenderState(gfx::k_rs_alphatestenable, 0);
        cache.SetRenderState(gfx::k_rs_blendenable, 0);
        cache.SetRenderState(gfx::k_rs_colorwriteenable, (flags & 1) ? 15 : 0);
        if (flags & 2) {
            cache.SetRenderState(gfx::k_rs_ztestenable, 1);
            cache.SetRenderState(gfx::k_rs_zfunc, 8);
            cache.SetRenderState(gfx::k_rs_zwriteenable, 1);
        } else {
            cache.SetRenderState(gfx::k_rs_ztestenable, 0);
        }
        ShaderRecord* shader = Shader_Current();
        Shader_SetCurrent(nullptr);
        if (targets.size() > 1) {
            // Each target in turn as the only one, so the quad reaches all of them.
            for (GRTexture* t : targets) {
                RenderTarget_Push();
                for (int i = 1; i < 4; ++i) RenderTarget_Set(i, nullptr);
                RenderTarget_Set(0, t);
                DrawClearQuad(colour, depth);
                RenderTarget_Pop();
            }
        } else {
            DrawClearQuad(colour, depth);
        }
        gfx::Matrix_SetWorldViewProjection(&world, &view, &projection);
        cache.Restore();
        Shader_SetCurrent(shader);
    }
    ++g_clears;
}

bool Graphics_FillByClear(uint32_t colour) {
    IDevice* dev = gfx::Graphics_Device();
    if (!dev || (colour >> 24) != 0xFF || Shader_Current() != nullptr) return false;
    // The states the quad would be drawn with reach the cache first.
    Batch_Flush();
    if (!gfx::StateCache().OpaqueColourOverwrites()) return false;
    for (int i = 1; i < 4; ++i)
        if (RenderTarget_Get(i)) return false;
    int w = 0, h = 0;
    if (GRTexture* t = RenderTarget_Get(0)) {
        w = t->width;
        h = t->height;
    } else if (!dev->TextureSize(gfx::Graphics_FrameTexture(), &w, &h, nullptr)) {
        return false;
    }
    if (!gfx::Graphics_ViewCoversTarget(w, h)) return false;
    Graphics_Clear(colour, 1.0f, 1);
    return true;
}

void Gfx_InstallBackEndHooks() {
    gfx::GfxHooks& h = gfx::Gfx_Hooks();
    h.flush_batch = [] { Batch_Flush(); };
    h.batch_end_frame = [] { Batch_EndFrame(); };
    h.set_texture = [](int stage, GRTexture* t) { Graphics_SetTexture(stage, t); };
    h.rebind_stage_textures = [] { Graphics_ResetStageTextures(); };
    h.release_device_objects = [] {
        GRTexture_FlushAll(true);
        NativeShader_ReleaseAllDevice();
        Batch_ReleaseAll();
        Texture_BumpDeviceGeneration();
    };
    h.recreate_device_objects = [] {
        // An OpenGL 3.3 device takes 16384-pixel textures, as the top feature levels do.
        Texture_SetMaxSizeForFeatureLevel(0xb000);
        if (!WhiteTexture_Get()) WhiteTexture_Create();
        Batch_CreateBuiltinShaders();
        NativeShader_RecreateAllDevice();
    };
    h.set_view_2d = [](int x, int y, int w, int hh, float angle) {
        gfx::Graphics_SetView2D(float(x), float(y), float(w), float(hh), angle);
    };
}
