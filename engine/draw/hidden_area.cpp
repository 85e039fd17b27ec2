// Quads drawn less the rectangles a later opaque draw covers, and which entries are opaque where.
#include "engine/draw/hidden_area.h"

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "engine/draw/draw_vertex.h"
#include "engine/draw/page_draw_internal.h"
#include "engine/draw/surface.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/texture.h"

bool g_DrawHiding = false;

namespace {

struct Hiding {
    HiddenRect rects[k_hidden_rects_most];
    int count = 0;
    gfx::Matrix transform{};
    float depth = 0;
    int32_t target = -1;
};
Hiding g_hiding;
uint64_t g_quads_cut = 0;

// A piece of a quad: its edges in drawing coordinates.
struct Piece {
    float left, top, right, bottom;
};
// Four pieces round each of eight rectangles would be more than any draw of ours makes; a quad
// that would need more is drawn whole.
constexpr int k_pieces_most = 24;

// At one depth, y on the target depends on y alone (neither it nor the divide mixes in x): a
// flat view, or a perspective one looking at the plane straight or tilted about its x axis, as
// the board's camera does. Lines of one y are then rows on the target, so pieces that meet along
// one (the strip above a rectangle and those beside it) meet exactly, each pixel drawn once;
// lines of one x are straight lines on the target, each the edge of one piece only, and the
// rectangles stay inside what covers them.
bool keeps_axes(const gfx::Matrix& m)
{
    const float* e = m.m;
    return e[1] == 0.0f && e[3] == 0.0f;
}

// The coordinate at a point of an edge: the quad's own at its own edges, else along the quad.
float along(float at, float low, float high, float c_low, float c_high)
{
    if (at == low) return c_low;
    if (at == high) return c_high;
    return c_low + (c_high - c_low) * ((at - low) / (high - low));
}

}  // namespace

void Draw_SetHiddenRects(const HiddenRect* rects, int count)
{
    Draw_ClearHiddenRects();
    const gfx::Matrix& m = gfx::Matrix_WorldViewProjection();
    if (!keeps_axes(m)) return;
    Hiding& h = g_hiding;
    for (int i = 0; i < count && h.count < k_hidden_rects_most; ++i)
        if (rects[i].left < rects[i].right && rects[i].top < rects[i].bottom) h.rects[h.count++] = rects[i];
    if (h.count == 0) return;
    h.transform = m;
    h.depth = Draw_GetDepth();
    h.target = Surface_GetTarget();
    g_DrawHiding = true;
}

uint64_t Draw_QuadsCut() { return g_quads_cut; }

bool Draw_HidingPays()
{
    if (Batch_DrawsDropped()) return false;
    const platform::gpu::IDevice* device = gfx::Graphics_Device();
    return device != nullptr && device->Info().name != "null";
}

void Draw_ClearHiddenRects()
{
    g_hiding.count = 0;
    g_DrawHiding = false;
}

bool Draw_EmitCutQuad(GRTexture* texture, const QuadPoint p[4], float u_min, float v_min, float u_max, float v_max,
                      const uint32_t colours[4])
{
    const Hiding& h = g_hiding;
    const float left = p[0].x, top = p[0].y, right = p[1].x, bottom = p[2].y;
    // Unturned and unmirrored, of one colour (corner colours are blended across a quad's two
    // triangles, which pieces would split otherwise).
    if (!(p[1].y == top && p[2].x == right && p[3].x == left && p[3].y == bottom && left < right && top < bottom))
        return false;
    if (colours[1] != colours[0] || colours[2] != colours[0] || colours[3] != colours[0]) return false;
    // Nearly every quad a card draws lies in part over one of the rectangles or none: those over
    // none are drawn as they come, before the transform is compared.
    bool meets = false;
    for (int i = 0; i < h.count && !meets; ++i) {
        const HiddenRect& r = h.rects[i];
        meets = r.left < right && r.right > left && r.top < bottom && r.bottom > top;
    }
    if (!meets) return false;
    if (Surface_GetTarget() != h.target || Draw_GetDepth() != h.depth ||
        std::memcmp(&gfx::Matrix_WorldViewProjection(), &h.transform, sizeof h.transform) != 0)
        return false;

    Piece pieces[k_pieces_most], next[k_pieces_most];
    int n = 1;
    pieces[0] = {left, top, right, bottom};
    for (int i = 0; i < h.count; ++i) {
        const HiddenRect& r = h.rects[i];
        int m = 0;
        for (int k = 0; k < n; ++k) {
            const Piece& q = pieces[k];
            if (!(r.left < q.right && r.right > q.left && r.top < q.bottom && r.bottom > q.top)) {
                if (m == k_pieces_most) return false;
                next[m++] = q;
                continue;
            }
            // Above and below the rectangle across the piece's width, then beside it within
            // its height: the pieces share edges exactly, so no pixel is drawn twice.
            const float band_top = std::fmax(q.top, r.top), band_bottom = std::fmin(q.bottom, r.bottom);
            Piece out[4];
            int o = 0;
            if (q.top < r.top) out[o++] = {q.left, q.top, q.right, r.top};
            if (q.bottom > r.bottom) out[o++] = {q.left, r.bottom, q.right, q.bottom};
            if (q.left < r.left) out[o++] = {q.left, band_top, r.left, band_bottom};
            if (q.right > r.right) out[o++] = {r.right, band_top, q.right, band_bottom};
            if (m + o > k_pieces_most) return false;
            for (int j = 0; j < o; ++j) next[m++] = out[j];
        }
        std::memcpy(pieces, next, sizeof(Piece) * size_t(m));
        n = m;
    }
    ++g_quads_cut;
    if (n == 0) return true;
    const float z = Draw_GetDepth();
    TexVertex* v = Draw_AllocQuads(texture, n);
    if (v == nullptr) return true;
    const uint32_t c = colours[0];
    for (int k = 0; k < n; ++k) {
        const Piece& q = pieces[k];
        const float u0 = along(q.left, left, right, u_min, u_max), u1 = along(q.right, left, right, u_min, u_max);
        const float v0 = along(q.top, top, bottom, v_min, v_max), v1 = along(q.bottom, top, bottom, v_min, v_max);
        Draw_SetVertex(v[4 * k + 0], q.left, q.top, z, c, u0, v0);
        Draw_SetVertex(v[4 * k + 1], q.right, q.top, z, c, u1, v0);
        Draw_SetVertex(v[4 * k + 2], q.right, q.bottom, z, c, u1, v1);
        Draw_SetVertex(v[4 * k + 3], q.left, q.bottom, z, c, u0, v1);
    }
    return true;
}

namespace {

// What was found of an entry over a rectangle, with the texture it was read from.
struct OpaqueAnswer {
    uint64_t texture = 0;
    uint32_t generation = 0;
    bool opaque = false;
};
std::map<std::tuple<const TPE*, float, float, float, float>, OpaqueAnswer> g_opaque;

bool read_opaque(const TPE* entry, const TexturePage* p, float left, float top, float right, float bottom)
{
    const platform::gpu::TextureDesc& desc = p->texture->device->desc;
    if (desc.render_target || desc.mip_levels != 1 || desc.format != platform::gpu::TextureFormat::Rgba8) return false;
    if (entry->width <= 0 || entry->height <= 0 || entry->targetWidth <= 0 || entry->targetHeight <= 0) return false;
    // The rectangle in texels of the entry, and one more round it for filtering.
    const float sx = float(entry->width) / float(entry->targetWidth);
    const float sy = float(entry->height) / float(entry->targetHeight);
    const int x0 = int(std::floor((left - float(entry->xoffset)) * sx)) - 1;
    const int y0 = int(std::floor((top - float(entry->yoffset)) * sy)) - 1;
    const int x1 = int(std::ceil((right - float(entry->xoffset)) * sx)) + 1;
    const int y1 = int(std::ceil((bottom - float(entry->yoffset)) * sy)) + 1;
    if (x0 < 0 || y0 < 0 || x1 > entry->width || y1 > entry->height || x0 >= x1 || y0 >= y1) return false;
    const int w = x1 - x0, h = y1 - y0;
    const std::vector<uint8_t> px =
        gfx::Graphics_ReadTexturePixels(p->texture->device->texture, entry->x + x0, entry->y + y0, w, h);
    if (px.size() != size_t(w) * size_t(h) * 4) return false;
    for (size_t i = 3; i < px.size(); i += 4)
        if (px[i] != 0xFF) return false;
    return true;
}

}  // namespace

bool TPE_OpaqueOver(const TPE* entry, float left, float top, float right, float bottom)
{
    if (entry == nullptr || !(left < right && top < bottom)) return false;
    const TexturePage* p = page_draw::EntryPage(entry);
    if (p == nullptr || p->borrowed || p->texture == nullptr) return false;
    // The page goes up now if it has not yet: it would for the quad.
    if (!p->texture->device || !p->texture->device->texture) GRTexture_Prefetch(p->texture);
    if (!p->texture->device || !p->texture->device->texture) return false;
    const platform::gpu::TextureHandle handle = p->texture->device->texture;
    const uint64_t key = (uint64_t(handle.index) << 32) | handle.generation;
    OpaqueAnswer& a = g_opaque[{entry, left, top, right, bottom}];
    if (a.texture != key || a.generation != Texture_DeviceGeneration())
        a = OpaqueAnswer{key, Texture_DeviceGeneration(), read_opaque(entry, p, left, top, right, bottom)};
    return a.opaque;
}
