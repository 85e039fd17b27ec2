// Drawing texture-page entries: the trimmed image placed inside its full image (or a clear, for
// an entry of one colour over the whole view), parts clipped to the trimmed area, free corners
// and tiles over the view.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/draw/camera.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/page_draw.h"
#include "engine/draw/page_draw_internal.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/native_shader.h"
#include "engine/gfx/state_cache.h"
#include "engine/gfx/texture.h"

using namespace page_draw;

namespace {

// An entry without a target size is drawn one pixel wide (and high) from then on.
void repair_target(TPE* entry)
{
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
}

// Steps 1 and 2 of a part draw: the part's left and top edges clipped to the trimmed image.
// Returns left and top inside the trimmed image; width, height and the draw point move.
void clip_leading(const TPE* e, float* left, float* top, float* width, float* height, float* x, float* y,
                  float xscale, float yscale, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    if (*left < float(e->xoffset)) {
        const float d = float(e->xoffset) - *left;
        *width -= d;
        *x += d * c * xscale;
        *y -= d * s * xscale;
        *left = 0.0f;
    } else {
        *left -= float(e->xoffset);
    }
    if (*top < float(e->yoffset)) {
        const float d = float(e->yoffset) - *top;
        *height -= d;
        *x += d * s * yscale;
        *y += d * c * yscale;
        *top = 0.0f;
    } else {
        *top -= float(e->yoffset);
    }
}

// Whether an entry's texels are all one opaque colour, found once by reading them back and
// kept for as long as the page's device texture lives (a new texture has a new handle).
struct UniformAnswer {
    uint64_t texture = 0;
    uint32_t generation = 0;
    bool uniform = false;
    uint32_t colour = 0;
};
std::unordered_map<const TPE*, UniformAnswer> g_uniform;
constexpr int k_uniform_most_texels = 64 * 64;

bool entry_colour(const TPE* entry, GRTexture* texture, uint32_t* colour)
{
    // The page goes up now if it has not yet: it would for the quad. (Asked again of a page on
    // the device, the answer kept is given without a word to the device.)
    if (texture && (!texture->device || !texture->device->texture)) GRTexture_Prefetch(texture);
    if (!texture || !texture->device || !texture->device->texture) return false;
    const platform::gpu::TextureHandle handle = texture->device->texture;
    const uint64_t key = (uint64_t(handle.index) << 32) | handle.generation;
    UniformAnswer& a = g_uniform[entry];
    if (a.texture != key || a.generation != Texture_DeviceGeneration()) {
        a = UniformAnswer{key, Texture_DeviceGeneration(), false, 0};
        const int w = entry->width, h = entry->height;
        const platform::gpu::TextureDesc& desc = texture->device->desc;
        // A page with smaller levels is left out: a level's texel may mix in texels beyond the entry.
        if (w > 0 && h > 0 && w * h <= k_uniform_most_texels && !desc.render_target && desc.mip_levels == 1 &&
            desc.format == platform::gpu::TextureFormat::Rgba8) {
            const std::vector<uint8_t> px = gfx::Graphics_ReadTexturePixels(handle, entry->x, entry->y, w, h);
            if (px.size() == size_t(w) * h * 4 && px[3] == 0xFF) {
                a.uniform = true;
                for (size_t i = 4; i < px.size() && a.uniform; i += 4) a.uniform = std::memcmp(&px[i], &px[0], 4) == 0;
                a.colour = uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24;
            }
        }
    }
    *colour = a.colour;
    return a.uniform;
}

// An unturned entry of one opaque colour, drawn untinted over the whole view (a full-window
// tint at full strength) is laid as a clear of that colour: the pixels are those the quad
// would leave, but a software rasteriser shades and blends every one of them for the quad.
// The view must lie inside the quad drawn a texel of the entry smaller on every side, so that
// filtering reads only the entry's own texels, and the quad must lie within the depth range.
bool fill_view_with_entry(TPE* entry, TexturePage* p, float left, float top, float right, float bottom, float x,
                          float y, uint32_t colour, float alpha)
{
    if (right - left < 64.0f || bottom - top < 64.0f) return false;
    uint32_t corners[4];
    Draw_GetQuadColours(colour, alpha, corners);
    if ((corners[0] & corners[1] & corners[2] & corners[3]) != 0xFFFFFFFFu) return false;
    const float tx = (right - left) / float(entry->width), ty = (bottom - top) / float(entry->height);
    const float world[4][2] = {{x + left + tx, y + top + ty},
                               {x + right - tx, y + top + ty},
                               {x + right - tx, y + bottom - ty},
                               {x + left + tx, y + bottom - ty}};
    const gfx::Matrix& m = gfx::Matrix_WorldViewProjection();
    const float z = Draw_GetDepth();
    // A corner strictly inside the view leaves part of the view outside the quad (each line
    // through a point inside the view has corners of the view on both sides, so the side test
    // below would fail): most large sprites, a card's face among them, end here, at the first
    // corner. That corner is asked first with only the clip coordinates the answer needs, each
    // summed as Matrix_TransformPoint sums it (a w of 1 adds the last row's entry exactly), so
    // the answer is the loop's own; every way out of the test but the last answers false, so
    // which is taken first changes nothing. Some four thousand card faces a frame of a large
    // pile are turned down here.
    {
        const float* e = m.m;
        const float x0 = world[0][0], y0 = world[0][1];
        const float cw = x0 * e[3] + y0 * e[7] + z * e[11] + 1.0f * e[15];
        if (!(cw > 0.0f)) return false;
        const float cx = x0 * e[0] + y0 * e[4] + z * e[8] + 1.0f * e[12];
        const float cy = x0 * e[1] + y0 * e[5] + z * e[9] + 1.0f * e[13];
        if (std::fabs(cx / cw) < 1.0f && std::fabs(cy / cw) < 1.0f) return false;
    }
    float screen[4][2];
    for (int i = 0; i < 4; ++i) {
        float c[4];
        gfx::Matrix_TransformPoint(m, world[i][0], world[i][1], z, 1, c);
        if (!(c[3] > 0.0f && c[2] >= 0.0f && c[2] <= c[3])) return false;
        screen[i][0] = c[0] / c[3];
        screen[i][1] = c[1] / c[3];
        if (std::fabs(screen[i][0]) < 1.0f && std::fabs(screen[i][1]) < 1.0f) return false;
    }
    // Every corner of the view on the same side of each of the quad's edges.
    for (const float cx : {-1.0f, 1.0f})
        for (const float cy : {-1.0f, 1.0f}) {
            int sides = 0;
            for (int i = 0; i < 4; ++i) {
                const float* a = screen[i];
                const float* b = screen[(i + 1) % 4];
                const float cross = (b[0] - a[0]) * (cy - a[1]) - (b[1] - a[1]) * (cx - a[0]);
                if (!(std::fabs(cross) > 0.0f)) return false;
                sides += cross > 0.0f ? 1 : -1;
            }
            if (sides != 4 && sides != -4) return false;
        }
    uint32_t fill = 0;
    if (!entry_colour(entry, p->texture, &fill)) return false;
    return Graphics_FillByClear(fill);
}

// The corner colours that draw a quad of an entry of one opaque colour (texel) without its
// texture, as a quad of the white texture: each channel of texel times corner is one of the
// two when the other is full (a white tint, or a white texel channel), and alpha is the
// corner's. False where some channel is a product of two others, which no byte holds exactly.
bool untextured_colours(uint32_t texel, const uint32_t corners[4], uint32_t out[4])
{
    for (int i = 0; i < 4; ++i) {
        uint32_t c = corners[i] & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t t = (texel >> shift) & 0xFF, v = (corners[i] >> shift) & 0xFF;
            if (t != 0xFF && v != 0xFF) return false;
            c |= (t == 0xFF ? v : t) << shift;
        }
        out[i] = c;
    }
    return true;
}

// A large quad of an entry of one opaque colour, point sampled, is drawn untextured in the
// colour its texels and tint make: every pixel it covers samples a texel of the entry (its
// pixel centres lie inside the entry's texels), so each has that one colour times the tint,
// which the colour pair of shaders gives with no texel fetched per pixel. The evening's tint
// over the board is an 8 by 8 entry stretched over most of the window.
bool draw_entry_untextured(TPE* entry, TexturePage* p, float xorigin, float yorigin, float x, float y,
                           float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    GRTexture* white = Draw_WhiteTexture();
    if (white == nullptr || Shader_Current() != nullptr || !gfx::StateCache().PointSampled(0)) return false;
    uint32_t texel = 0;
    if (!entry_colour(entry, p->texture, &texel)) return false;
    uint32_t corners[4], colours[4];
    Draw_GetQuadColours(colour, alpha, corners);
    if (!untextured_colours(texel, corners, colours)) return false;
    const float left = -(xorigin - float(entry->xoffset)) * xscale;
    const float top = -(yorigin - float(entry->yoffset)) * yscale;
    const float right = left + float(entry->targetWidth) * xscale;
    const float bottom = top + float(entry->targetHeight) * yscale;
    EmitRotated(white, x, y, left, top, right, bottom, angle, 0.001f, 0.0f, 0.0f, 1.0f, 1.0f, colours);
    return true;
}

}  // namespace

bool TPE_Draw(TPE* entry, float xorigin, float yorigin, float x, float y, float xscale, float yscale, float angle,
              uint32_t colour, float alpha)
{
    // Only a large untinted quad at full strength is worth the look, and only of an entry small
    // enough in texels for its colour to be asked (a larger one is never laid as a clear): the
    // card faces and frames of a board, thousands a frame, are drawn large from larger entries,
    // and each went through the view's corner test for nothing.
    if (angle == 0.0f && alpha >= 1.0f && (colour & 0xFFFFFF) == 0xFFFFFF && entry && entry->width > 0 &&
        entry->height > 0 && entry->width * entry->height <= k_uniform_most_texels &&
        std::fabs(float(entry->targetWidth) * xscale) >= 64.0f &&
        std::fabs(float(entry->targetHeight) * yscale) >= 64.0f && !Batch_DrawsDropped()) {
        if (TexturePage* p = EntryPage(entry); p && !p->borrowed) {
            repair_target(entry);
            const float left = -(xorigin - float(entry->xoffset)) * xscale;
            const float top = -(yorigin - float(entry->yoffset)) * yscale;
            const float right = left + float(entry->targetWidth) * xscale;
            const float bottom = top + float(entry->targetHeight) * yscale;
            if (fill_view_with_entry(entry, p, left, top, right, bottom, x, y, colour, alpha)) return true;
        }
    }
    // A large quad of a small entry, tinted or faded as it may be, may be one colour.
    if (entry && entry->width > 0 && entry->height > 0 && entry->width * entry->height <= k_uniform_most_texels &&
        std::fabs(float(entry->targetWidth) * xscale) >= 64.0f &&
        std::fabs(float(entry->targetHeight) * yscale) >= 64.0f && !Batch_DrawsDropped()) {
        if (TexturePage* p = EntryPage(entry); p && !p->borrowed) {
            repair_target(entry);
            if (draw_entry_untextured(entry, p, xorigin, yorigin, x, y, xscale, yscale, angle, colour, alpha))
                return true;
        }
    }
    return DrawEntry(entry, xorigin, yorigin, x, y, xscale, yscale, angle, colour, alpha);
}

bool TPE_DrawPart(TPE* entry, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, float angle, uint32_t colour, float alpha)
{
    TexturePage* p = EntryPage(entry);
    if (!p) return false;
    repair_target(entry);
    clip_leading(entry, &left, &top, &width, &height, &x, &y, xscale, yscale, angle);
    if (left + width > float(entry->targetWidth)) width = float(entry->targetWidth) - left;
    if (top + height > float(entry->targetHeight)) height = float(entry->targetHeight) - top;
    if (width <= 0.0f || height <= 0.0f) return true;
    uint32_t colours[4];
    Draw_GetQuadColours(colour, alpha, colours);
    // The page may hold the image smaller than its target size: scale back to page pixels.
    const float sx = float(entry->width) / float(entry->targetWidth);
    const float sy = float(entry->height) / float(entry->targetHeight);
    const float u0 = float(entry->x) + left * sx, v0 = float(entry->y) + top * sy;
    EmitRotated(p->texture, x, y, 0.0f, 0.0f, width * xscale, height * yscale, angle, 0.001f, u0 * p->texelWidth,
                v0 * p->texelHeight, (u0 + width * sx) * p->texelWidth, (v0 + height * sy) * p->texelHeight, colours);
    return true;
}

bool TPE_DrawGeneral(TPE* entry, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    TexturePage* p = EntryPage(entry);
    if (!p) return false;
    repair_target(entry);
    clip_leading(entry, &left, &top, &width, &height, &x, &y, xscale, yscale, angle);
    width = std::fmin(float(entry->targetWidth), width);
    height = std::fmin(float(entry->targetHeight), height);
    uint32_t colours[4];
    GeneralColours(c1, c2, c3, c4, alpha, colours);
    const float u0 = float(entry->x) + left, v0 = float(entry->y) + top;
    EmitRotated(p->texture, x, y, 0.0f, 0.0f, width * xscale, height * yscale, angle, 0.0001f, u0 * p->texelWidth,
                v0 * p->texelHeight, (u0 + width) * p->texelWidth, (v0 + height) * p->texelHeight, colours);
    return true;
}

bool TPE_DrawSimple(TPE* entry, float x, float y)
{
    TexturePage* p = EntryPage(entry);
    if (!p) return false;
    repair_target(entry);
    uint32_t colours[4];
    Draw_GetQuadColours(0xFFFFFFFFu, Draw_GetAlpha(), colours);
    const float left = x + float(entry->xoffset), top = y + float(entry->yoffset);
    EmitRotated(p->texture, left, top, 0.0f, 0.0f, float(entry->targetWidth), float(entry->targetHeight), 0.0f, 0.001f,
                float(entry->x) * p->texelWidth, float(entry->y) * p->texelHeight,
                float(entry->x + entry->width) * p->texelWidth, float(entry->y + entry->height) * p->texelHeight,
                colours);
    return true;
}

bool TPE_DrawPos(TPE* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha)
{
    TexturePage* p = EntryPage(entry);
    if (!p) return false;
    uint32_t colours[4];
    Draw_GetQuadColours(colour, alpha, colours);
    const QuadPoint corners[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    TexturePage_EmitQuad(p->texture, corners, float(entry->x) * p->texelWidth, float(entry->y) * p->texelHeight,
                         float(entry->x + entry->width) * p->texelWidth,
                         float(entry->y + entry->height) * p->texelHeight, colours);
    return true;
}

bool TPE_DrawTiled(TPE* entry, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                   bool tile_h, bool tile_v, float, float, float, float, uint32_t colour, float alpha)
{
    if (std::fabs(xscale) < 0.0001f || std::fabs(yscale) < 0.0001f) return false;
    TexturePage* p = EntryPage(entry);
    if (!p) return false;
    const CCamera* camera = CameraManager().GetActive();
    if ((camera && !camera->Is2D()) || (!tile_h && !tile_v))
        return TPE_Draw(entry, xorigin, yorigin, x, y, xscale, yscale, 0.0f, colour, alpha);
    repair_target(entry);

    const gfx::CullBounds view = gfx::Graphics_GetCullBounds();
    const float step_x = float(entry->boundingWidth) * std::fabs(xscale);
    const float step_y = float(entry->boundingHeight) * std::fabs(yscale);
    // A NaN or infinite scale tiles nothing.
    if (!(step_x > 0.0f && step_y > 0.0f) || !std::isfinite(step_x) || !std::isfinite(step_y)) return false;
    float covered_w = step_x, covered_h = step_y;
    if (tile_h) {
        covered_w = ((view.right - view.left + step_x - 1.0f) / step_x + 2.0f) * step_x;
        x = std::fmod(x - view.left, step_x) + view.left - step_x;
    }
    if (tile_v) {
        covered_h = ((view.bottom - view.top + step_y - 1.0f) / step_y + 2.0f) * step_y;
        y = std::fmod(y - view.top, step_y) + view.top - step_y;
    }
    // A view that is not finite, or steps so small that the counts pass int32, draws nothing.
    const float columns_f = covered_w / step_x, rows_f = covered_h / step_y;
    if (!(columns_f >= 1.0f && rows_f >= 1.0f && columns_f < 2147483648.0f && rows_f < 2147483648.0f)) return true;
    const int32_t columns = int32_t(columns_f), rows = int32_t(rows_f);

    uint32_t c[4];
    Draw_GetQuadColours(colour, alpha, c);
    const float u0 = float(entry->x) * p->texelWidth, v0 = float(entry->y) * p->texelHeight;
    const float u1 = float(entry->x + entry->width) * p->texelWidth;
    const float v1 = float(entry->y + entry->height) * p->texelHeight;
    const float w = float(entry->targetWidth) * xscale, h = float(entry->targetHeight) * yscale;
    const float ox = x + float(entry->xoffset) * std::fabs(xscale), oy = y + float(entry->yoffset) * std::fabs(yscale);
    const float z = Draw_GetDepth();
    // Reserved in chunks the batch can hold, whole quads at a time.
    constexpr int32_t k_chunk_quads = (Batch_GetMaxVerts() / 6 * 6) / 6;
    const int64_t total = int64_t(columns) * rows;
    int64_t done = 0;
    while (done < total) {
        const int32_t quads = int32_t(std::min<int64_t>(k_chunk_quads, total - done));
        TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, p->texture, quads * 6);
        for (int32_t q = 0; q < quads; ++q, ++done) {
            const int32_t r = int32_t(done / columns), col = int32_t(done % columns);
            const float left = ox + float(col) * step_x, top = oy + float(r) * step_y;
            TexVertex* t = v + q * 6;
            Draw_SetVertex(t[0], left, top, z, c[0], u0, v0);
            Draw_SetVertex(t[1], left + w, top, z, c[1], u1, v0);
            Draw_SetVertex(t[2], left + w, top + h, z, c[2], u1, v1);
            Draw_SetVertex(t[3], left, top, z, c[0], u0, v0);
            Draw_SetVertex(t[4], left + w, top + h, z, c[2], u1, v1);
            Draw_SetVertex(t[5], left, top + h, z, c[3], u0, v1);
        }
    }
    return true;
}
