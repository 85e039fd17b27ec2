// The texture page table: slots, creation of pages from their sources, freeing, and the
// bookkeeping that keeps lent fallback textures from outliving their owner.
#include "engine/draw/texture_page.h"

#include <cstring>
#include <vector>

#include "engine/core/memory_manager.h"
#include "engine/draw/texture_page_internal.h"

namespace {
TexturePageLoader g_null_loader;
}  // namespace

// Never destroyed, so the pages stay reachable to the end of the process (page structures are
// kept for reuse once allocated).
std::vector<TexturePage*>& g_TexturePageTable = *new std::vector<TexturePage*>();
TexturePageLoader* g_TexturePageLoader = &g_null_loader;

namespace {

std::vector<TexturePage*>& g_table = g_TexturePageTable;
PageTextureServices g_services;
TexturePageLoader*& g_loader = g_TexturePageLoader;
void (*g_free_surfaces)() = nullptr;

TexturePage* slot(int32_t id)
{
    if (id < 0 || size_t(id) >= g_table.size()) return nullptr;
    return g_table[size_t(id)];
}

// A borrower's pointer is only good while the lender still owns the texture, so every page
// that borrowed it forgets it before the texture goes; its next lookup borrows afresh.
void forget_borrowers(GRTexture* texture)
{
    for (TexturePage* p : g_table) {
        if (p && p->borrowed && p->texture == texture) {
            p->texture = nullptr;
            p->borrowed = false;
        }
    }
}

void free_owned_texture(TexturePage* p)
{
    if (!p->texture || p->borrowed) return;
    GRTexture* t = p->texture;
    p->texture = nullptr;
    forget_borrowers(t);
    if (g_services.free) g_services.free(t);
}

void set_texture_size(TexturePage* p, int32_t width, int32_t height)
{
    if (p->texture && g_services.size) g_services.size(p->texture, &width, &height);
    p->textureWidth = uint16_t(width);
    p->textureHeight = uint16_t(height);
    p->texelWidth = width != 0 ? 1.0f / float(width) : 0.0f;
    p->texelHeight = height != 0 ? 1.0f / float(height) : 0.0f;
}

void placeholder(TexturePage* p)
{
    p->texture = nullptr;
    p->width = 1;
    p->height = 1;
    p->textureWidth = 1;
    p->textureHeight = 1;
    p->texelWidth = 1.0f;
    p->texelHeight = 1.0f;
}

}  // namespace


void TexturePage_SetTextureServices(const PageTextureServices& services) { g_services = services; }
const PageTextureServices& TexturePage_TextureServices() { return g_services; }
void TexturePage_SetLoader(TexturePageLoader* loader) { g_loader = loader ? loader : &g_null_loader; }
bool TexturePage_HasLoader() { return g_loader != &g_null_loader; }
void TexturePage_SetFreeSurfacesHook(void (*free_surfaces)()) { g_free_surfaces = free_surfaces; }
FreeSurfacesHook TexturePage_FreeSurfacesHook() { return g_free_surfaces; }

int32_t TexturePage_BytesPerPixel(int32_t format)
{
    switch (format) {
    case k_surface_rgba8unorm:
    case k_surface_r32float: return 4;
    case k_surface_r16float:
    case k_surface_rgba4unorm:
    case k_surface_rg8unorm: return 2;
    case k_surface_rgba16float: return 8;
    case k_surface_rgba32float: return 16;
    default: return 1;
    }
}

int32_t TexturePage_Count() { return int32_t(g_table.size()); }

int32_t TexturePage_Alloc()
{
    int32_t id = -1;
    for (size_t i = 0; i < g_table.size(); ++i) {
        if (g_table[i] && !g_table[i]->inUse) {
            id = int32_t(i);
            break;
        }
    }
    if (id < 0) {
        g_table.push_back(static_cast<TexturePage*>(KNL_ALLOC(sizeof(TexturePage), true)));
        id = int32_t(g_table.size() - 1);
    }
    TexturePage* p = g_table[size_t(id)];
    std::memset(static_cast<void*>(p), 0, sizeof(TexturePage));
    p->group = -1;
    p->sourceIndex = -1;
    p->internalGroup = false;
    return id;
}

int32_t TexturePage_CreateFromTXTR(const uint8_t* blob, uint32_t blob_size, bool flag)
{
    const int32_t id = TexturePage_Alloc();
    TexturePage* p = slot(id);
    GRTexture* t = nullptr;
    int32_t w = 0, h = 0;
    if (blob && g_services.create_from_image) t = g_services.create_from_image(blob, blob_size, flag, &w, &h);
    if (t) {
        if (g_services.set_page_index) g_services.set_page_index(t, id);
        p->texture = t;
        p->width = int16_t(w);
        p->height = int16_t(h);
        set_texture_size(p, w, h);
    } else {
        // The page lives in its own file (or its image could not be read): a 1 x 1 stand-in
        // until the reader stores the record's size.
        placeholder(p);
    }
    p->inUse = true;
    return id;
}

int32_t TexturePage_CreateFromData(int32_t width, int32_t height, const uint8_t* data, uint32_t size,
                                   int32_t format)
{
    const int32_t id = TexturePage_Alloc();
    TexturePage* p = slot(id);
    const uint64_t raw = uint64_t(uint32_t(width)) * uint64_t(uint32_t(height)) *
                         uint64_t(TexturePage_BytesPerPixel(format));
    GRTexture* t = nullptr;
    int32_t tw = width, th = height;
    if (width > 0 && height > 0 && uint64_t(size) == raw) {
        if (g_services.create_from_pixels)
            t = g_services.create_from_pixels(data, size, width, height, format, &tw, &th);
    } else if (g_services.create_from_image) {
        t = g_services.create_from_image(data, size, false, &tw, &th);
    }
    p->texture = t;
    p->width = int16_t(width);
    p->height = int16_t(height);
    set_texture_size(p, tw, th);
    p->inUse = true;
    return id;
}

int32_t TexturePage_CreateFromBitmap(int32_t width, int32_t height, const uint8_t* pixels)
{
    if (!pixels) return -1;
    return TexturePage_CreateFromData(width, height, pixels, uint32_t(uint64_t(width) * uint64_t(height) * 4),
                                      k_surface_rgba8unorm);
}

int32_t TexturePage_CreateFromImage(const uint8_t* blob, uint32_t size)
{
    const int32_t id = TexturePage_Alloc();
    TexturePage* p = slot(id);
    int32_t w = 0, h = 0;
    GRTexture* t = g_services.create_from_image ? g_services.create_from_image(blob, size, false, &w, &h) : nullptr;
    p->texture = t;
    p->width = int16_t(w);
    p->height = int16_t(h);
    set_texture_size(p, w, h);
    p->inUse = true;
    return id;
}

int32_t TexturePage_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha)
{
    if (!alpha || width <= 0 || height <= 0) return -1;
    const size_t n = size_t(width) * size_t(height);
    std::vector<uint32_t> pixels(n);
    for (size_t i = 0; i < n; ++i) pixels[i] = uint32_t(alpha[i]) << 24 | 0xFFFFFFu;

    const int32_t id = TexturePage_Alloc();
    TexturePage* p = slot(id);
    p->texture = g_services.create ? g_services.create(width, height, 0, k_surface_rgba8unorm) : nullptr;
    p->width = int16_t(width);
    p->height = int16_t(height);
    set_texture_size(p, width, height);
    p->inUse = true;

    TexturePage* loaded = TexturePage_Get(id);
    const bool copied = loaded && loaded->texture && !loaded->borrowed && g_services.copy_pixels &&
                        g_services.copy_pixels(loaded->texture, width, height,
                                               reinterpret_cast<const uint8_t*>(pixels.data()),
                                               uint32_t(n * 4), k_surface_rgba8unorm);
    if (!copied) {
        TexturePage_Free(id);
        return -1;
    }
    return id;
}

int32_t TexturePage_CreateEmpty(int32_t width, int32_t height, bool render_target, int32_t depth_option,
                                int32_t format)
{
    const int32_t id = TexturePage_Alloc();
    TexturePage* p = slot(id);
    uint32_t flags = 0;
    if (render_target) {
        flags = g_services.render_target_flag;
        if (depth_option != 0) flags |= g_services.depth_flag;
    }
    p->texture = g_services.create ? g_services.create(width, height, flags, format) : nullptr;
    p->width = int16_t(width);
    p->height = int16_t(height);
    set_texture_size(p, width, height);
    p->inUse = true;
    return id;
}

void TexturePage_Free(int32_t id)
{
    TexturePage* p = slot(id);
    if (!p) return;
    // A borrowed pointer stays in the slot; it is cleared when its owner lets the texture go.
    free_owned_texture(p);
    g_loader->PageFreed(id);
    if (p->sourceIndex == -1) p->inUse = false;
}

void TexturePage_FreeAll()
{
    for (TexturePage* p : g_table) {
        if (p && p->texture && !p->borrowed && g_services.free) g_services.free(p->texture);
    }
    g_loader->AllPagesFreed();
    for (TexturePage* p : g_table) KNL_FREE(p);
    g_table.clear();
    g_table.shrink_to_fit();
    if (g_free_surfaces) g_free_surfaces();
}

void TexturePage_ClearTable()
{
    for (TexturePage* p : g_table) KNL_FREE(p);
    g_table.clear();
    g_table.shrink_to_fit();
}

void TexturePage_InstallTexture(int32_t id, GRTexture* texture)
{
    TexturePage* p = slot(id);
    if (!p) return;
    if (p->texture != texture) free_owned_texture(p);
    p->texture = texture;
    p->borrowed = false;
    if (texture && g_services.set_page_index) g_services.set_page_index(texture, id);
    set_texture_size(p, p->width, p->height);
}

void TexturePage_Lend(TexturePage* page, GRTexture* texture)
{
    page->texture = texture;
    page->borrowed = true;
}
