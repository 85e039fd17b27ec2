// Texture release, the white and frame textures, stage binding and the render-target stack.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/state_cache.h"
#include "engine/gfx/texture.h"

using namespace platform::gpu;

namespace {

struct TargetEntry {
    GRTexture* colour[4] = {};
    GRTexture* depth = nullptr;
};

constexpr int k_target_entries = 9;
TargetEntry g_targets[k_target_entries];
int g_top = 0;
GRTexture* g_stage[8] = {};
GRTexture* g_white = nullptr;
GRTexture* g_frame = nullptr;
int64_t g_swaps = 0;
// Stages set to an image texture while draws were dropped (see Batch_SetDrawsDropped) whose
// device texture was not made yet: the image is decoded and made, with the mip mode of the
// stage when it was set, and bound by the first draw made (GRTexture_BindOwedStages). The
// device keeps the stage's earlier binding meanwhile; no dropped draw reads it.
uint32_t g_owed = 0;
int32_t g_owed_mode[8] = {};

void ClearFromTargets(GRTexture* t) {
    for (int i = 0; i <= g_top; ++i) {
        for (GRTexture*& c : g_targets[i].colour)
            if (c == t) c = nullptr;
        if (g_targets[i].depth == t) g_targets[i].depth = nullptr;
    }
}

void MakeResident(GRTexture* t) {
    if (!t->device || t->device->generation != Texture_DeviceGeneration()) {
        GRTexture_ReleaseDevice(t);
        SetupD3DTexture(t, -1, nullptr, 0, 0);
    }
}

void BindWhite(IDevice* dev, int stage) {
    if (g_white) GRTexture_EnsureDeviceTexture(g_white, true, -1, nullptr, 0, 0);
    dev->BindTexture(stage, g_white && g_white->device ? g_white->device->texture : TextureHandle{});
    ++g_swaps;
}

}  // namespace

GRTexture* GRTexture_StageTexture(int stage) { return stage >= 0 && stage < 8 ? g_stage[stage] : nullptr; }
int64_t Texture_SwapCount() { return g_swaps; }
int RenderTarget_TopIndex() { return g_top; }
GRTexture* RenderTarget_Get(int slot) {
    if (slot >= 0 && slot < 4) return g_targets[g_top].colour[slot];
    return slot == 4 ? g_targets[g_top].depth : nullptr;
}
GRTexture* WhiteTexture_Get() { return g_white; }
GRTexture* FrameTexture_Get() { return g_frame; }

void GRTexture_Unload(GRTexture* t) {
    if (!t) return;
    Batch_ForgetTexture(t);
    ClearFromTargets(t);
    GRTexture_ReleaseDevice(t);
}

void GRTexture_Free(GRTexture* t) {
    if (!t) return;
    gfx::RenderStates().ForgetTexture(t);
    Batch_ForgetTexture(t);
    if (t != g_frame) {
        for (int i = 0; i <= g_top; ++i) {
            for (GRTexture* c : g_targets[i].colour) {
                if (c == t) {
                    RaiseError("Cannot free this surface - call surface_reset_target before calling surface_free\n");
                    return;
                }
            }
        }
    }
    ClearFromTargets(t);
    for (int s = 0; s < 8; ++s) {
        if (g_stage[s] == t) {
            gfx::RenderStates().SetStageTexture(s, nullptr);
            GRTexture_BindStage(s, nullptr, false);
            g_stage[s] = nullptr;
        }
    }
    GRTexture_ReleaseDevice(t);
    // A decode ahead may still read the blob: it ends (or never begins) before the blob goes.
    GRTexture_DropDecodeAhead(t);
    if (t->ownsBlob) std::free(const_cast<uint8_t*>(t->blob));
    std::free(t->pixelMemory);
    GRTexture_Unlink(t);
    if (t == g_white) g_white = nullptr;
    if (t == g_frame) g_frame = nullptr;
    delete t;
}

void WhiteTexture_Create() {
    const int32_t side = std::min(Texture_GetMaxSize(), 16);
    g_white = GRTexture_Create(side, side, 1, 0, 6);
    uint8_t pixels[16 * 16 * 4];
    std::memset(pixels, 0xFF, sizeof pixels);
    Graphics::CopySurface(g_white, 16, 16, pixels, sizeof pixels, 6);
}

void BackBuffer_Create() {
    g_frame = GRTexture_Create(std::max(1, gfx::Graphics_GetWindowWidth()), std::max(1, gfx::Graphics_GetWindowHeight()),
                               1, 0x46, 6);
    GRTexture_EnsureDeviceTexture(g_frame, true, -1, nullptr, 0, 0);
}

void FrameTextures_Release() {
    if (g_white) GRTexture_Free(g_white);
    if (g_frame) GRTexture_Free(g_frame);
    g_white = g_frame = nullptr;
}

void FrameTextures_Recreate() {
    FrameTextures_Release();
    WhiteTexture_Create();
    BackBuffer_Create();
}

void FrameTexture_Recreate() {
    if (g_frame) GRTexture_Free(g_frame);
    g_frame = nullptr;
    BackBuffer_Create();
}

bool RenderTarget_Push() {
    if (g_top >= k_target_entries - 1) return false;
    g_targets[g_top + 1] = g_targets[g_top];
    ++g_top;
    return true;
}

bool RenderTarget_Pop() {
    Batch_Flush();
    if (g_top > 0) --g_top;
    RenderTarget_Apply();
    return true;
}

bool RenderTarget_Set(int slot, GRTexture* t) {
    Batch_Flush();
    if (slot < 0 || slot > 3) return false;
    g_targets[g_top].colour[slot] = t;
    if (slot == 0) g_targets[g_top].depth = t;
    RenderTarget_Apply();
    return true;
}

void RenderTarget_Apply() {
    IDevice* dev = gfx::Graphics_Device();
    if (!dev || g_top < 0) return;
    TextureHandle views[4];
    TextureHandle depth;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        GRTexture* t = g_targets[g_top].colour[i];
        if (!t) continue;
        MakeResident(t);
        if (!t->device) continue;
        if (t->device->state & k_dev_multisampled) t->device->state |= k_dev_resolve_pending;
        views[i] = t->device->texture;
        any = true;
        // A texture cannot be read while it is drawn into.
        for (int s = 0; s < 8; ++s)
            if (g_stage[s] == t) GRTexture_BindStage(s, nullptr, true);
    }
    if (GRTexture* d = g_targets[g_top].depth) {
        MakeResident(d);
        if (d->device && d->device->desc.depth) {
            depth = d->device->texture;
            any = true;
        }
    }
    if (!any) {
        // The base of the stack draws into the device record's frame texture.
        views[0] = gfx::Graphics_FrameTexture();
        depth = views[0];
    }
    dev->SetRenderTargets(views, depth);
}

void Graphics_SetTexture(int stage, GRTexture* t) {
    gfx::RenderStates().SetStageTexture(stage, t);
    GRTexture_BindStage(stage, t, false);
}

void GRTexture_BindStage(int stage, GRTexture* t, bool forced) {
    if (stage < 0 || stage > 7) return;
    if (!forced) {
        if (g_stage[stage] == t && t) return;
        if (g_top > 0 && t) {
            const TargetEntry& top = g_targets[g_top];
            if (top.depth == t) {
                DebugConsole().Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            for (GRTexture* c : top.colour) {
                if (c == t) {
                    DebugConsole().Output("Trying to set texture that is also bound as surface - bailing...\n");
                    return;
                }
            }
        }
    }
    IDevice* dev = gfx::Graphics_Device();
    if (!dev) return;
    g_owed &= ~(1u << stage);
    if (!t) {
        g_stage[stage] = nullptr;
        BindWhite(dev, stage);
        return;
    }
    if (!g_stage[stage]) gfx::StateCache().MarkStageBound(stage);
    g_stage[stage] = t;
    const int32_t mode = int32_t(gfx::RenderStates().GetSentSamplerState(stage, gfx::k_ss_mipenable));
    if (t->blob && Batch_DrawsDropped() && !GRTexture_DeviceCurrent(t, mode)) {
        g_owed |= 1u << stage;
        g_owed_mode[stage] = mode;
        ++g_swaps;
        return;
    }
    GRTexture_EnsureDeviceTexture(t, true, mode, nullptr, 0, 0);
    if (!t->device || !t->device->texture) {
        g_stage[stage] = nullptr;
        BindWhite(dev, stage);
        return;
    }
    dev->BindTexture(stage, t->device->texture);
    ++g_swaps;
}

void GRTexture_BindOwedStages() {
    if (!g_owed) return;
    IDevice* dev = gfx::Graphics_Device();
    if (!dev) return;
    for (int s = 0; s < 8; ++s) {
        if (!(g_owed & (1u << s))) continue;
        g_owed &= ~(1u << s);
        GRTexture* t = g_stage[s];
        if (!t) continue;
        GRTexture_EnsureDeviceTexture(t, true, g_owed_mode[s], nullptr, 0, 0);
        if (!t->device || !t->device->texture) {
            g_stage[s] = nullptr;
            BindWhite(dev, s);
            --g_swaps;  // counted when the stage was set
            continue;
        }
        dev->BindTexture(s, t->device->texture);
    }
}

void Graphics_ResetStageTextures() {
    IDevice* dev = gfx::Graphics_Device();
    if (!dev) return;
    g_owed = 0;
    for (int s = 0; s < 8; ++s) {
        g_stage[s] = nullptr;
        BindWhite(dev, s);
    }
}

void Texture_FreeAll() {
    for (TargetEntry& e : g_targets) e = TargetEntry{};
    g_top = 0;
    for (GRTexture*& s : g_stage) s = nullptr;
    g_owed = 0;
    g_white = g_frame = nullptr;
    while (GRTexture* t = GRTexture_ListHead()) GRTexture_Free(t);
}
