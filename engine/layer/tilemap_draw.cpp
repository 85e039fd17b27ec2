// Tilemap and tile drawing. Texture coordinates are worked out once per call; tiles of an
// untrimmed texture-page entry (or a whole page) become quads written straight into the batch,
// reserved in runs; tiles of a trimmed entry are drawn one by one as parts of the image.
#include "engine/layer/tilemap_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/conversion.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/draw/texture_page.h"
#include "engine/layer/layer_types.h"
#include "engine/layer/tilemap.h"
#include "engine/runner/background.h"

namespace {

// How a tile set's tiles map onto its texture.
struct TileMapping {
    GRTexture* texture = nullptr;
    bool part_path = false;     // a trimmed entry: tiles are drawn as image parts
    float u0 = 0, v0 = 0;       // origin of tile 0
    float ut = 0, vt = 0;       // one tile
    float us = 0, vs = 0;       // from one tile to the next
    float sx = 1, sy = 1;       // entry size over its bounding size
};

bool page_ready(int32_t page) { return TexturePage_EnsureLoaded(page, false, false, false, true); }

// False when the texture cannot be drawn now.
bool map_tiles(const CBackgroundAsset* ts, TileMapping* m)
{
    const float sepx = float(ts->sep_h), sepy = float(ts->sep_v);
    const float tw = float(ts->tile_width), th = float(ts->tile_height);
    const BackgroundPageEntry* e = ts->GetEntry();
    if (e == nullptr) {
        if (!page_ready(ts->texture)) return false;
        const TexturePage* p = TexturePage_Lookup(ts->texture);
        if (p == nullptr || p->texture == nullptr || ts->width <= 0 || ts->height <= 0) return false;
        const float iw = float(ts->width), ih = float(ts->height);
        m->texture = p->texture;
        m->u0 = sepx / iw;
        m->v0 = sepy / ih;
        m->ut = tw / iw;
        m->vt = th / ih;
        m->us = 2 * sepx / iw + m->ut;
        m->vs = 2 * sepy / ih + m->vt;
        return true;
    }
    if (!page_ready(e->page)) return false;
    const TexturePage* p = TexturePage_Lookup(e->page);
    if (p == nullptr || p->texture == nullptr || e->dst_w <= 0 || e->dst_h <= 0) return false;
    m->texture = p->texture;
    // Page pixels per image pixel: the entry's size over the size it stands for. For an
    // untrimmed entry that is its bounding size; a trimmed one stands for its target size only.
    m->sx = float(e->src_w) / float(e->dst_w);
    m->sy = float(e->src_h) / float(e->dst_h);
    m->part_path = !(e->dst_x == 0 && e->dst_y == 0 && e->dst_w == e->bound_w && e->dst_h == e->bound_h);
    const float txw = p->texelWidth, txh = p->texelHeight;
    m->u0 = float(e->src_x) * txw + sepx * txw * m->sx;
    m->v0 = float(e->src_y) * txh + sepy * txh * m->sy;
    m->ut = tw * txw * m->sx;
    m->vt = th * txh * m->sy;
    m->us = 2 * sepx * txw * m->sx + m->ut;
    m->vs = 2 * sepy * txh * m->sy + m->vt;
    return true;
}

// Six vertices of one tile at (left, top).
void write_quad(TexVertex* v, const CBackgroundAsset* ts, const TileMapping& m, uint32_t tile, uint32_t word,
                float left, float top, float z, const uint32_t colours[4])
{
    const int32_t columns = ts->tile_columns;
    const float tc = float(tile % uint32_t(columns)), tr = float(tile / uint32_t(columns));
    const float ua = tc * m.us + m.u0, ub = ua + m.ut;
    const float va = tr * m.vs + m.v0, vb = va + m.vt;
    const float right = left + float(ts->tile_width), bottom = top + float(ts->tile_height);
    float uL = ua, uR = ub, vT = va, vB = vb;
    if (word & k_TileMirror) std::swap(uL, uR);
    if (word & k_TileFlip) std::swap(vT, vB);
    // Texture coordinates of the top-left, top-right, bottom-left and bottom-right corners.
    float u[4] = {uL, uR, uL, uR}, w[4] = {vT, vT, vB, vB};
    if (word & k_TileRotate) {
        u[0] = uL, w[0] = vB;
        u[1] = uL, w[1] = vT;
        u[2] = uR, w[2] = vB;
        u[3] = uR, w[3] = vT;
    }
    // Corner colours run top-left, top-right, bottom-right, bottom-left.
    const uint32_t cTL = colours[0], cTR = colours[1], cBR = colours[2], cBL = colours[3];
    Draw_SetVertex(v[0], left, top, z, cTL, u[0], w[0]);
    Draw_SetVertex(v[1], right, top, z, cTR, u[1], w[1]);
    Draw_SetVertex(v[2], left, bottom, z, cBL, u[2], w[2]);
    Draw_SetVertex(v[3], left, bottom, z, cBL, u[2], w[2]);
    Draw_SetVertex(v[4], right, top, z, cTR, u[1], w[1]);
    Draw_SetVertex(v[5], right, bottom, z, cBR, u[3], w[3]);
}

// A tile of a trimmed entry drawn as a part of the image, turned about its cell.
void draw_part(const CBackgroundAsset* ts, const TileMapping& m, uint32_t tile, uint32_t word, float left, float top,
               uint32_t colour, float alpha)
{
    const LayerWorld& w = Layer_World();
    if (w.tileset_draw_general == nullptr) return;
    const int32_t columns = ts->tile_columns;
    const float tc = float(tile % uint32_t(columns)), tr = float(tile / uint32_t(columns));
    const float sepx = float(ts->sep_h), sepy = float(ts->sep_v);
    const float tw = float(ts->tile_width), th = float(ts->tile_height);
    const float src_left = (2 * sepx * m.sx + tw * m.sx) * tc + sepx * m.sx;
    const float src_top = (2 * sepy * m.sy + th * m.sy) * tr + sepy * m.sy;
    const float mirror = (word & k_TileMirror) ? 1.0f : 0.0f, flip = (word & k_TileFlip) ? 1.0f : 0.0f;
    const bool rotate = (word & k_TileRotate) != 0;
    const float xs = 1 - 2 * mirror, ys = 1 - 2 * flip, hw = tw / 2, hh = th / 2;
    const float ox = rotate ? hh + ys * hh : hw - xs * hw;
    const float oy = rotate ? hw - xs * hw : hh - ys * hh;
    w.tileset_draw_general(ts, src_left, src_top, tw * m.sx, th * m.sy, left + ox, top + oy, xs / m.sx, ys / m.sy,
                           rotate ? -90.0f : 0.0f, colour, colour, colour, colour, alpha);
}

bool drawable(const CBackgroundAsset* ts)
{
    return ts != nullptr && ts->tile_width > 0 && ts->tile_height > 0 && ts->tile_columns > 0;
}

}  // namespace

void Layer_DrawTilemap(const LayerViewExtents* extents, CLayer* layer, CLayerTilemapElement* t, float x, float y,
                       float depth)
{
    if (extents == nullptr || t == nullptr) return;
    const CBackgroundAsset* ts = Tilemap_Tileset(t);
    if (!drawable(ts)) return;
    TileMapping m;
    if (!map_tiles(ts, &m)) return;
    Tilemap_EnsureOwnCells(t);
    if (t->tiles == nullptr || t->width <= 0 || t->height <= 0) return;
    if (layer != nullptr) {
        x = t->x + layer->xoffset;
        y = t->y + layer->yoffset;
        depth = Draw_GetDepth();
    }
    const uint32_t mask = t->data_mask & Layers_GlobalTileMask();
    const int32_t frame = TruncToInt32(double(t->frame));
    const int32_t tw = ts->tile_width, th = ts->tile_height;

    if (m.part_path) {
        for (int32_t r = 0; r < t->height; ++r)
            for (int32_t c = 0; c < t->width; ++c) {
                const uint32_t word = t->tiles[size_t(r) * size_t(t->width) + size_t(c)] & mask;
                const uint32_t tile = Tilemap_TileOf(ts, word, frame);
                if (tile != 0)
                    draw_part(ts, m, tile, word, x + float(c * tw), y + float(r * th), 0xFFFFFF, 1.0f);
            }
        return;
    }

    uint32_t colours[4];
    Draw_GetQuadColours(0xFFFFFF, 1.0f, colours);
    // The visible range, from the grid's corner truncated to whole pixels.
    const int32_t x0 = int32_t(x), y0 = int32_t(y);
    auto div = [](float a, int32_t b) { return int32_t(std::trunc(a / float(b))); };
    const int32_t c0 = std::max(0, div(extents->left - float(x0), tw));
    const int32_t c1 = std::min(t->width, div(extents->right - float(x0) + float(tw), tw));
    const int32_t r0 = std::max(0, div(extents->top - float(y0), th));
    const int32_t r1 = std::min(t->height, div(extents->bottom - float(y0) + float(th), th));
    if (c0 >= c1 || r0 >= r1) return;

    const int64_t range = int64_t(c1 - c0) * int64_t(r1 - r0);
    const int32_t most = Batch_GetMaxVerts() / 6;
    int64_t visited = 0;
    int32_t reserved = 0;
    TexVertex* v = nullptr;
    for (int32_t r = r0; r < r1; ++r)
        for (int32_t c = c0; c < c1; ++c, ++visited) {
            const uint32_t word = t->tiles[size_t(r) * size_t(t->width) + size_t(c)] & mask;
            const uint32_t tile = Tilemap_TileOf(ts, word, frame);
            if (tile == 0) continue;
            if (reserved == 0) {
                reserved = int32_t(std::min<int64_t>(range - visited, most));
                v = Draw_AllocVerts(k_prim_triangle_list, m.texture, reserved * 6);
                if (v == nullptr) return;
            }
            write_quad(v, ts, m, tile, word, x + float(c * tw), y + float(r * th), depth, colours);
            v += 6;
            --reserved;
        }
    if (reserved > 0) Batch_ReturnVerts(reserved * 6);
}

void Tile_Draw(const LayerViewExtents* extents, const CBackgroundAsset* ts, uint32_t word, int32_t frame, float x,
               float y, float depth)
{
    if (extents == nullptr || !drawable(ts)) return;
    TileMapping m;
    if (!map_tiles(ts, &m)) return;
    word &= Layers_GlobalTileMask();
    const int32_t f = ts->frame_count > 0 ? frame % ts->frame_count : 0;
    const uint32_t tile = Tilemap_TileOf(ts, word, f);
    if (tile == 0) return;
    const uint32_t colour = Draw_GetColour() & 0xFFFFFF;
    const float alpha = Draw_GetAlpha();
    if (m.part_path) {
        draw_part(ts, m, tile, word, x, y, colour, alpha);
        return;
    }
    uint32_t colours[4];
    Draw_GetQuadColours(colour, alpha, colours);
    TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, m.texture, 6);
    if (v != nullptr) write_quad(v, ts, m, tile, word, x, y, depth, colours);
}
