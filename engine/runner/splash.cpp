// The start-up splash image.
#include "engine/runner/splash.h"

#include <vector>

#include "engine/core/timing.h"
#include "engine/draw/draw_vertex.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/texture.h"
#include "engine/io/file_sandbox.h"
#include "engine/runner/window.h"

namespace {

constexpr const char* k_SplashFile = "splash.png";
std::vector<uint8_t> g_file;
bool g_loaded = false;
bool g_texture_tried = false;
GRTexture* g_texture = nullptr;
int32_t g_frames = 0;

}  // namespace

SplashInsets Splash_Insets(double w, double h, double tw, double th)
{
    SplashInsets s;
    if (th == 0 || h == 0) return s;
    const double r = w / h, i = tw / th;
    if (r > i) {
        s.left = (1 - i / r) / 2;
        s.right = 1 - s.left;
    } else if (r < i) {
        s.top = (1 - r / i) / 2;
        s.bottom = 1 - s.top;
    }
    return s;
}

bool Splash_IsAvailable() { return BundleArea_FileExists(k_SplashFile); }

bool Splash_Show(int32_t n)
{
    if (n < 0) {
        g_file.clear();
        g_file.shrink_to_fit();
        g_loaded = false;
        g_texture_tried = false;
        if (g_texture != nullptr) GRTexture_Free(g_texture);
        g_texture = nullptr;
        return false;
    }
    if (!Splash_IsAvailable()) return false;
    if (!g_loaded) {
        if (!BundleArea_LoadFile(k_SplashFile, &g_file)) return false;
        g_loaded = true;
    }
    if (!g_texture_tried) {
        g_texture_tried = true;
        GRTextureInfo info{};
        g_texture = GRTexture_CreateFromImage(g_file.data(), uint32_t(g_file.size()), &info, false);
    }
    const WindowBlock& block = Window_Record().block;
    const float w = float(block.client_width), h = float(block.client_height);
    SplashInsets s;
    if (g_texture != nullptr) s = Splash_Insets(w, h, g_texture->width, g_texture->height);
    gfx::Graphics_SetView2D(0, 0, w, h, 0);
    if (TexVertex* v = Draw_AllocQuads(g_texture, 1)) {
        const float l = float(w * s.left), t = float(h * s.top), r = float(w * s.right), b = float(h * s.bottom);
        Draw_SetVertex(v[0], l, t, 1, 0xFFFFFFFFu, 0, 0);
        Draw_SetVertex(v[1], r, t, 1, 0xFFFFFFFFu, 1, 0);
        Draw_SetVertex(v[2], r, b, 1, 0xFFFFFFFFu, 1, 1);
        Draw_SetVertex(v[3], l, b, 1, 0xFFFFFFFFu, 0, 1);
    }
    if (g_frames > 0) Timing_Sleep(500000, false);
    ++g_frames;
    return true;
}

int32_t Splash_FramesDrawn() { return g_frames; }
