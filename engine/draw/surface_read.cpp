// Copying between surfaces and reading surfaces back: raw rectangles, 32-bit bitmaps with
// transparent black outside the surface, and the texture copy drawn into the current target.
#include <cstring>

#include "engine/core/console.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/page_draw.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_page.h"
#include "engine/draw/surface_internal.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/image/bitmap.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/texture.h"

namespace {

// The device texture of a surface, made resident; null without a device or texture.
GRTexture* resident_texture(int32_t id)
{
    if (!gfx::Graphics_Device()) return nullptr;
    GRTexture* t = Surface_DeviceTexture(Surface_Find(id));
    if (!t) return nullptr;
    GRTexture_EnsureDeviceTexture(t, true, -1, nullptr, 0, 0);
    return t->device && t->device->texture ? t : nullptr;
}

// Draws a region of source into the current target at (x, y), one texel per pixel, under a
// 2-D view of the destination's size; matrices, viewport and scissor are put back after.
void copy_region_from(GRTexture* destination, int32_t x, int32_t y, GRTexture* source, int32_t sx, int32_t sy,
                      int32_t w, int32_t h)
{
    Batch_Flush();
    const gfx::Matrix view = gfx::Matrix_Get(gfx::k_matrix_view);
    const gfx::Matrix projection = gfx::Matrix_Get(gfx::k_matrix_projection);
    const gfx::Matrix world = gfx::Matrix_Get(gfx::k_matrix_world);
    int32_t vx, vy, vw, vh;
    gfx::Graphics_GetDeviceViewport(&vx, &vy, &vw, &vh);
    gfx::Graphics_SetViewportRaw(0, 0, destination->width, destination->height);
    gfx::Graphics_SetView2D(0.0f, 0.0f, float(destination->width), float(destination->height), 0.0f);
    gfx::Matrix_Set(gfx::k_matrix_world, gfx::Matrix_Identity());

    const float fx = float(x), fy = float(y);
    const QuadPoint corners[4] = {{fx, fy}, {fx + float(w), fy}, {fx + float(w), fy + float(h)}, {fx, fy + float(h)}};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const float sw = float(source->width), sh = float(source->height);
    TexturePage_EmitQuad(source, corners, float(sx) / sw, float(sy) / sh, float(sx + w) / sw, float(sy + h) / sh,
                         white);
    Batch_Flush();

    gfx::Matrix_Set(gfx::k_matrix_view, view);
    gfx::Matrix_Set(gfx::k_matrix_projection, projection);
    gfx::Matrix_Set(gfx::k_matrix_world, world);
    gfx::Graphics_SetViewportRaw(vx, vy, vw, vh);
}

}  // namespace

bool Surface_CopyPart(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t source_x, int32_t source_y,
                      int32_t width, int32_t height)
{
    GRTexture* from = resident_texture(source);
    if (!from || !Surface_SetTargetExt(0, destination)) return false;
    GRTexture* to = Surface_DeviceTexture(Surface_Find(destination));
    gfx::RenderStateManager& states = gfx::RenderStates();
    states.PushState();
    states.SetRenderState(gfx::k_rs_blendenable, 0);
    states.SetRenderState(gfx::k_rs_ztestenable, 0);
    copy_region_from(to, x, y, from, source_x, source_y, width, height);
    states.PopState(true);
    Surface_ResetTarget();
    return true;
}

std::vector<uint8_t> Surface_ReadPixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Surface_FlushBatch();
    GRTexture* t = resident_texture(id);
    if (!t) return {};
    return gfx::Graphics_ReadTexturePixels(t->device->texture, x, y, width, height);
}

bool Surface_WritePixels(int32_t id, const uint8_t* pixels)
{
    Surface_FlushBatch();
    GRTexture* t = resident_texture(id);
    if (!t || !pixels) return false;
    gfx::Graphics_WriteTexturePixels(pixels, t->device->texture, 0, 0, t->width, t->height);
    return true;
}

int32_t Surface_BytesPerPixel(int32_t id)
{
    const GRTexture* t = Surface_DeviceTexture(Surface_Find(id));
    return t ? TexturePage_BytesPerPixel(t->format) : 0;
}

TBitmap* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!gfx::Graphics_Device()) return nullptr;
    Surface_FlushBatch();
    GRTexture* t = resident_texture(id);
    if (!t || width <= 0 || height <= 0) return nullptr;
    if (t->format != 6) {
        DebugConsole().Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                              Surface_FormatName(t->format), Surface_FormatName(6));
        return nullptr;
    }
    const bool inside = x >= 0 && y >= 0 && x + width <= t->width && y + height <= t->height;
    if (!inside)
        DebugConsole().Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y,
                              width, height);
    // The read-back leaves whatever lies outside the texture zero: transparent black.
    std::vector<uint8_t> pixels = gfx::Graphics_ReadTexturePixels(t->device->texture, x, y, width, height);
    if (pixels.empty()) pixels.assign(size_t(width) * size_t(height) * 4, 0);

    auto* bitmap = new TBitmap();
    bitmap->SetFormat(k_BitmapFormat32bpp);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* out = nullptr;
        int32_t stride = 0;
        if (!bitmap->LockPixels(row, &out, &stride) || !out) {
            delete bitmap;
            return nullptr;
        }
        std::memcpy(out, pixels.data() + size_t(row) * size_t(width) * 4, size_t(width) * 4);
    }
    bitmap->UnlockPixels();
    return bitmap;
}
