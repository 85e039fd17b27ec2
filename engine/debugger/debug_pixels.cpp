// The debugger's pixel reply (command 18): the whole of a texture page's or a surface's texture
// read back from the graphics device, when it holds 8-bit RGBA pixels.
#include "engine/core/console.h"
#include "engine/debugger/debug_wire.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/texture.h"

using namespace dbgwire;

namespace {

// A reply never grows past this many bytes of pixels: a request naming a large page many times
// over would otherwise take the game's memory. Ids past it answer -1.
constexpr size_t k_MaxPixelBytes = size_t(64) << 20;

// The texture of a page when it can be read: a device exists and the texture is 8-bit RGBA.
GRTexture* readable(int32_t page)
{
    if (gfx::Graphics_Device() == nullptr) return nullptr;
    GRTexture* t = TexturePage_GetTexture(page);
    if (t == nullptr || t->format != k_surface_rgba8unorm || t->width <= 0 || t->height <= 0) return nullptr;
    GRTexture_EnsureDeviceTexture(t, true, -1, nullptr, 0, 0);
    return t->device != nullptr && t->device->texture ? t : nullptr;
}

void write_one(Writer& w, uint32_t id, bool is_page, size_t* budget)
{
    int32_t page = int32_t(id), surface = -1;
    if (!is_page) {
        const SurfaceRecord* record = Surface_Find(int32_t(id));
        if (record == nullptr) return w.s32(-1);
        surface = record->id;
        page = record->texture;
    }
    GRTexture* t = readable(page);
    if (t == nullptr) return w.s32(-1);
    const size_t bytes = size_t(t->width) * size_t(t->height) * 4;
    if (bytes > *budget) {
        DebugConsole().Output("Debugger pixels of texture page %d not sent: the reply is full\n", int(page));
        return w.s32(-1);
    }
    // What is still batched for the texture is drawn before it is read.
    Batch_Flush();
    const std::vector<uint8_t> pixels = gfx::Graphics_ReadTexturePixels(t->device->texture, 0, 0, t->width, t->height);
    if (pixels.size() != bytes) return w.s32(-1);
    *budget -= bytes;
    w.s32(page);
    w.s32(surface);
    w.u32(uint32_t(t->width));
    w.u32(uint32_t(t->height));
    w.u32(uint32_t(bytes));
    w.raw(pixels.data(), bytes);
}

} // namespace

void Debug_WritePixels(Reader& r, Writer& w)
{
    const uint32_t n = r.count(8);
    if (!r.ok()) return;
    w.u32(n);
    size_t budget = k_MaxPixelBytes;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t id = r.u32();
        const uint32_t is_page = r.u32();
        write_one(w, id, is_page != 0, &budget);
    }
}
