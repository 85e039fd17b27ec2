// The surface table: creating, re-creating, freeing and resizing surfaces, their formats, the
// application surface's state, and drawing surfaces through the page drawing routines.
#include "engine/draw/surface.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/draw/page_draw.h"
#include "engine/draw/surface_internal.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/texture.h"

SurfaceState& Surfaces()
{
    static SurfaceState s;
    return s;
}

int32_t Surface_Count() { return int32_t(Surfaces().table.size()); }
int32_t Surface_IdCounter() { return Surfaces().next_id; }

GRTexture* Surface_DeviceTexture(const SurfaceRecord* r)
{
    if (!r || r->texture < 0) return nullptr;
    const TexturePage* p = TexturePage_Lookup(r->texture);
    return p && !p->borrowed ? p->texture : nullptr;
}

void Surface_FlushBatch() { Batch_Flush(); }

const char* Surface_FormatName(int32_t format)
{
    switch (format) {
    case 6: return "surface_rgba8unorm";
    case 9: return "surface_r16float";
    case 10: return "surface_r32float";
    case 11: return "surface_rgba4unorm";
    case 12: return "surface_r8unorm";
    case 13: return "surface_rg8unorm";
    case 14: return "surface_rgba16float";
    case 15: return "surface_rgba32float";
    default: return "surface_unknown";
    }
}

bool Surface_IsValidFormat(int32_t format) { return format == 6 || (format >= 9 && format <= 15); }

SurfaceRecord* Surface_Find(int32_t id)
{
    auto& t = Surfaces().table;
    auto it = t.find(id);
    return it == t.end() ? nullptr : it->second.get();
}

bool Surface_Exists(int32_t id) { return Surface_Find(id) != nullptr; }

std::vector<int32_t> Surface_Ids()
{
    std::vector<int32_t> ids;
    for (const auto& [id, record] : Surfaces().table) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

int32_t Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format)
{
    SurfaceState& s = Surfaces();
    SurfaceRecord* r = nullptr;
    if (id < 0) {
        while (s.table.count(s.next_id)) ++s.next_id;
        auto record = std::make_unique<SurfaceRecord>(SurfaceRecord{s.next_id, -1, 0, 0});
        r = record.get();
        s.table.emplace(s.next_id, std::move(record));
        ++s.next_id;
    } else {
        r = Surface_Find(id);
        if (!r) return -1;
    }
    const int32_t page = TexturePage_CreateEmpty(width, height, true, s.depth ? 1 : 0, format);
    const TexturePage* p = TexturePage_Lookup(page);
    if (p && p->texture) {
        r->texture = page;
        r->width = width;
        r->height = height;
        if (r->id == s.app_id) {
            s.app_width = width;
            s.app_height = height;
        }
        return r->id;
    }
    if (page >= 0) TexturePage_Free(page);
    if (r->id == s.app_id) s.app_width = s.app_height = 1;
    s.table.erase(r->id);
    return -1;
}

int32_t Surface_GetWidth(int32_t id)
{
    if (id == Surfaces().app_id) return Surfaces().app_width;
    const SurfaceRecord* r = Surface_Find(id);
    return r ? r->width : -1;
}

int32_t Surface_GetHeight(int32_t id)
{
    if (id == Surfaces().app_id) return Surfaces().app_height;
    const SurfaceRecord* r = Surface_Find(id);
    return r ? r->height : -1;
}

int32_t Surface_GetTexture(int32_t id)
{
    const SurfaceRecord* r = Surface_Find(id);
    return r ? r->texture : -1;
}

int32_t Surface_GetFormat(int32_t id)
{
    const GRTexture* t = Surface_DeviceTexture(Surface_Find(id));
    return t ? t->format : 0;
}

SurfaceRecord* Surface_Detach(int32_t id)
{
    SurfaceRecord* r = Surface_Find(id);
    if (!r) return nullptr;
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (Surface_GetTargetExt(slot) == id) {
            Surface_ResetTarget();
            break;
        }
    }
    if (r->texture >= 0) TexturePage_Free(r->texture);
    return r;
}

void Surface_Free(int32_t id, bool force)
{
    SurfaceState& s = Surfaces();
    if (id == s.app_id && !force) return;
    Surface_FlushBatch();
    if (!Surface_Detach(id)) return;
    s.table.erase(id);
    if (id == s.app_id) s.app_id = k_no_application_surface;
}

void Surface_FreeAll()
{
    for (int32_t id : Surface_Ids()) {
        Surface_Detach(id);
        Surfaces().table.erase(id);
    }
    Surfaces().app_id = k_no_application_surface;
}

bool Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    if (Surface_IsInStack(id)) {
        RaiseError("Surface in use via surface_set_target(). It can not be resized until it has been removed from "
                   "the surface stack.");
        return false;
    }
    Surface_FlushBatch();
    SurfaceRecord* r = Surface_Detach(id);
    if (!r) return false;
    r->texture = -1;
    r->width = r->height = 0;
    SurfaceState& s = Surfaces();
    if (id == s.app_id) s.app_width = s.app_height = 1;
    // Re-created as RGBA8 whatever its format was before.
    return Surface_Create(width, height, id, 6) >= 0;
}

int32_t Surface_GetApplicationSurface() { return Surfaces().app_id; }
void Surface_SetApplicationSurface(int32_t id) { Surfaces().app_id = id; }

void Surface_RequestApplicationResize(int32_t width, int32_t height)
{
    SurfaceState& s = Surfaces();
    s.app_requested_width = width;
    s.app_requested_height = height;
    s.app_resize_requested = true;
}

bool Surface_TakeApplicationResize(int32_t* width, int32_t* height)
{
    SurfaceState& s = Surfaces();
    if (!s.app_resize_requested) return false;
    s.app_resize_requested = false;
    *width = s.app_requested_width;
    *height = s.app_requested_height;
    return true;
}

void Surface_ResetApplicationState()
{
    SurfaceState& s = Surfaces();
    const SurfaceState fresh;
    s.app_width = fresh.app_width;
    s.app_height = fresh.app_height;
    s.app_requested_width = fresh.app_requested_width;
    s.app_requested_height = fresh.app_requested_height;
    s.app_resize_requested = fresh.app_resize_requested;
    s.app_enabled = fresh.app_enabled;
    s.app_draw_enabled = fresh.app_draw_enabled;
}

void Surface_SetApplicationSize(int32_t width, int32_t height)
{
    Surfaces().app_width = width;
    Surfaces().app_height = height;
}

bool Surface_ApplicationEnabled() { return Surfaces().app_enabled; }
void Surface_SetApplicationEnabled(bool on) { Surfaces().app_enabled = on; }
bool Surface_ApplicationDrawEnabled() { return Surfaces().app_draw_enabled; }
void Surface_SetApplicationDrawEnabled(bool on) { Surfaces().app_draw_enabled = on; }
void Surface_SetDepthEnabled(bool on) { Surfaces().depth = on; }
bool Surface_GetDepthEnabled() { return Surfaces().depth; }

// ---- Drawing ----

void Surface_Draw(int32_t id, float x, float y)
{
    if (const SurfaceRecord* r = Surface_Find(id)) TexturePage_DrawSimple(r->texture, x, y);
}

void Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha)
{
    if (const SurfaceRecord* r = Surface_Find(id))
        TexturePage_Draw(r->texture, 0.0f, 0.0f, x, y, xscale, yscale, angle * 0.017453292f, colour, alpha);
}

void Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const SurfaceRecord* r = Surface_Find(id);
    if (!r || width <= 0.0f || height <= 0.0f || r->width <= 0 || r->height <= 0) return;
    TexturePage_Draw(r->texture, 0.0f, 0.0f, x, y, width / float(r->width), height / float(r->height), 0.0f, colour,
                     alpha);
}

bool Surface_CopyOntoFrame(int32_t id)
{
    const GRTexture* t = Surface_DeviceTexture(Surface_Find(id));
    // A multisampled surface is resolved by the drawing path when it is read.
    if (!t || !t->device || (t->device->state & k_dev_multisampled)) return false;
    return gfx::Graphics_CopyOntoFrame(t->device->texture);
}

bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                      float yscale, uint32_t colour, float alpha)
{
    const SurfaceRecord* r = Surface_Find(id);
    if (!r) {
        RaiseError("Trying to use non-existing surface.");
        return false;
    }
    return TexturePage_DrawPart(r->texture, left, top, width, height, x, y, xscale, yscale, 0.0f, colour, alpha);
}

void Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha)
{
    if (const SurfaceRecord* r = Surface_Find(id))
        TexturePage_DrawGeneral(r->texture, left, top, width, height, x, y, xscale, yscale, angle * 0.017453292f, c1,
                                c2, c3, c4, alpha);
}

void Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tile_h, bool tile_v,
                       float left, float top, float width, float height, uint32_t colour, float alpha)
{
    if (const SurfaceRecord* r = Surface_Find(id))
        TexturePage_DrawTiled(r->texture, 0.0f, 0.0f, x, y, xscale, yscale, tile_h, tile_v, left, top, width, height,
                              colour, alpha);
}
