// Tilemap collision tests. Each finds the tilemap, its tileset and the tileset's sprite, turns
// the shape's extent into a range of cells and visits them column by column; the first cell that
// passes the shape's test is a hit.
#include "engine/layer/tilemap_collision.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/tilemap.h"
#include "engine/runner/background.h"
#include "engine/sprite/sprite_table.h"

TileQuad Tile_TransformCorners(int32_t c, int32_t r, int32_t tw, int32_t th, bool mirror, bool flip, int32_t rotation)
{
    const float l = float(c * tw), t = float(r * th), rt = float(c * tw + tw), b = float(r * th + th);
    TileQuad q{{{l, t}, {rt, t}, {rt, b}, {l, b}}};
    if (mirror) {
        std::swap(q.c[0], q.c[1]);
        std::swap(q.c[3], q.c[2]);
    }
    if (flip) {
        std::swap(q.c[0], q.c[3]);
        std::swap(q.c[1], q.c[2]);
    }
    TileQuad turned = q;
    for (int32_t i = 0; i < 4; ++i) turned.c[i] = q.c[((i - rotation) % 4 + 4) % 4];
    return turned;
}

namespace {

// What every test reads of the tilemap, its layer, its tileset and the tileset's sprite.
struct TileProbe {
    CLayerTilemapElement* map = nullptr;
    CBackgroundAsset* tileset = nullptr;
    CSprite* sprite = nullptr;
    const uint8_t* mask = nullptr;  // frame 0 of the sprite's collision mask, null when none
    float ox = 0, oy = 0;           // the tilemap's origin
    int32_t tw = 1, th = 1;
    bool precise_sprite = false;

    // The common start: false (after the error, for a missing tileset) when there is nothing
    // to test against.
    bool Open(int32_t id, const char* message)
    {
        CLayer* layer = nullptr;
        CLayerElement* e = CLayerManager::GetElementFromID(CLayerManager::GetTargetRoom(), id, &layer);
        if (e == nullptr || e->type != LayerElementKind::Tilemap) return false;
        map = static_cast<CLayerTilemapElement*>(e);
        if (map->layer == nullptr) return false;
        Tilemap_EnsureOwnCells(map);
        if (map->tiles == nullptr) return false;
        tileset = Tilemap_Tileset(map);
        if (tileset == nullptr) {
            RaiseError("%s", message);
            return false;
        }
        sprite = Sprite_AtIndex(tileset->collision_sprite);
        if (sprite == nullptr) return false;
        precise_sprite = sprite->collisionKind == k_collide_precise;
        mask = sprite->GetCollisionMask(0);
        // Rectangle sprites carry no masks here; a precise one without its mask cannot be tested.
        if (precise_sprite && mask == nullptr) return false;
        if (tileset->tile_width <= 0 || tileset->tile_height <= 0) return false;
        tw = tileset->tile_width;
        th = tileset->tile_height;
        ox = map->x + map->layer->xoffset;
        oy = map->y + map->layer->yoffset;
        return true;
    }

    // The cells an extent covers: columns and rows of both ends, ordered and clamped. A shape
    // wholly left of or above the tilemap covers no cell (floored, not truncated toward zero).
    bool Range(float x1, float y1, float x2, float y2, int32_t* c1, int32_t* r1, int32_t* c2, int32_t* r2) const
    {
        float a = (x1 - ox) / float(tw), b = (x2 - ox) / float(tw);
        float c = (y1 - oy) / float(th), d = (y2 - oy) / float(th);
        if (a > b) std::swap(a, b);
        if (c > d) std::swap(c, d);
        if (!(b >= 0.0f) || !(d >= 0.0f) || !(a < float(map->width)) || !(c < float(map->height))) return false;
        *c1 = int32_t(std::max(a, 0.0f));
        *r1 = int32_t(std::max(c, 0.0f));
        *c2 = int32_t(std::min(b, float(map->width - 1)));
        *r2 = int32_t(std::min(d, float(map->height - 1)));
        return *c1 <= *c2 && *r1 <= *r2;
    }

    // The masked word of a cell whose tile draws something at the current frame, else 0.
    uint32_t Tile(int32_t column, int32_t row) const
    {
        const uint32_t word = Tilemap_Effective(map, map->tiles[int64_t(row) * map->width + column]);
        return Tilemap_TileOf(tileset, word, Frame()) != 0 ? word : 0;
    }

    int32_t Frame() const { return TruncToInt32(double(map->frame)); }

    TileQuad Room(int32_t column, int32_t row) const
    {
        const float l = ox + float(column * tw), t = oy + float(row * th);
        return TileQuad{{{l, t}, {l + float(tw), t}, {l + float(tw), t + float(th)}, {l, t + float(th)}}};
    }

    TileQuad Source(uint32_t word) const
    {
        const int32_t per_row = std::max(sprite->width / tw, 1);
        const int32_t n = int32_t(Tilemap_TileOf(tileset, word, Frame()));
        return Tile_TransformCorners(n % per_row, n / per_row, tw, th, (word & k_TileMirror) != 0,
                                     (word & k_TileFlip) != 0, int32_t(word >> 30));
    }

    // Visits the non-empty cells of a range, columns outer; test answers whether a cell hits.
    template <class F>
    bool AnyCell(int32_t c1, int32_t r1, int32_t c2, int32_t r2, F test) const
    {
        for (int32_t c = c1; c <= c2; ++c)
            for (int32_t r = r1; r <= r2; ++r)
                if (const uint32_t word = Tile(c, r); word != 0 && test(c, r, word)) return true;
        return false;
    }
};

bool overlaps_box(const TileQuad& cell, float left, float top, float right, float bottom)
{
    return cell.c[2].x > left && cell.c[0].x <= right && cell.c[2].y > top && cell.c[0].y <= bottom;
}

constexpr const char* k_rect_message = "Tilemap_CollisionRect() - could not find tileset for this map";

}  // namespace

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t tilemap, bool prec)
{
    TileProbe p;
    int32_t c1, r1, c2, r2;
    if (!p.Open(tilemap, k_rect_message) || !p.Range(x1, y1, x2, y2, &c1, &r1, &c2, &r2)) return false;
    const float l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), b = std::max(y1, y2);
    const bool precise = prec && p.precise_sprite;
    return p.AnyCell(c1, r1, c2, r2, [&](int32_t c, int32_t row, uint32_t word) {
        if (!precise) return true;
        const TileQuad cell = p.Room(c, row);
        if (!overlaps_box(cell, l, t, r, b)) return false;
        return p.sprite->CollideTileRect(p.mask, cell, p.Source(word), l, t, r, b, p.sprite->width);
    });
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t tilemap, bool prec)
{
    TileProbe p;
    int32_t c1, r1, c2, r2;
    if (!p.Open(tilemap, k_rect_message) || !p.Range(x1, y1, x2, y2, &c1, &r1, &c2, &r2)) return false;
    const float l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), b = std::max(y1, y2);
    const bool precise = prec && p.precise_sprite;
    return p.AnyCell(c1, r1, c2, r2, [&](int32_t c, int32_t row, uint32_t word) {
        const TileQuad cell = p.Room(c, row);
        if (!precise) return Collision_RectOverlapsEllipse(cell, l, t, r, b);
        if (!overlaps_box(cell, l, t, r, b)) return false;
        return p.sprite->CollideTileEllipse(p.mask, cell, p.Source(word), l, t, r, b);
    });
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t tilemap, bool prec)
{
    TileProbe p;
    int32_t c1, r1, c2, r2;
    if (!p.Open(tilemap, "Tilemap_CollisionLine() - could not find tileset for this map") ||
        !p.Range(x1, y1, x2, y2, &c1, &r1, &c2, &r2))
        return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const bool precise = prec && p.precise_sprite;
    const float top = std::min(y1, y2), bottom = std::max(y1, y2);
    return p.AnyCell(c1, r1, c2, r2, [&](int32_t c, int32_t row, uint32_t word) {
        const TileQuad cell = p.Room(c, row);
        if (!precise) return Collision_LineHitsRect(cell, x1, y1, x2, y2);
        if (!overlaps_box(cell, x1, top, x2, bottom)) return false;
        // The part of the segment within the cell's columns.
        float ax = x1, ay = y1, bx = x2, by = y2;
        const float slope = x2 != x1 ? (y2 - y1) / (x2 - x1) : 0.0f;
        if (ax < cell.c[0].x) {
            ay += (cell.c[0].x - ax) * slope;
            ax = cell.c[0].x;
        }
        if (bx > cell.c[2].x) {
            by -= (bx - cell.c[2].x) * slope;
            bx = cell.c[2].x;
        }
        if (ay < cell.c[0].y && by < cell.c[0].y) return false;
        if (ay >= cell.c[2].y && by >= cell.c[2].y) return false;
        return p.sprite->CollideTileLine(p.mask, cell, p.Source(word), ax, ay, bx, by);
    });
}

bool Tilemap_PointPlace(float x, float y, int32_t tilemap, bool)
{
    TileProbe p;
    if (!p.Open(tilemap, "Tilemap_PointPlace() - could not find tileset for this map")) return false;
    int32_t c = 0, r = 0;
    if (!Tilemap_CellAtPixel(p.map, p.tileset, p.map->layer->xoffset, p.map->layer->yoffset, x, y, &c, &r))
        return false;
    if (c < 0 || r < 0 || c >= p.map->width || r >= p.map->height) return false;
    const uint32_t word = p.Tile(c, r);
    if (word == 0) return false;
    if (!p.precise_sprite) return true;
    // The point mapped through the tile's corners into the tileset's mask.
    const TileQuad cell = p.Room(c, r), src = p.Source(word);
    const float fx = (x + 0.5f - cell.c[0].x) / float(p.tw), fy = (y + 0.5f - cell.c[0].y) / float(p.th);
    const float mx = src.c[0].x + (src.c[1].x - src.c[0].x) * fx + (src.c[3].x - src.c[0].x) * fy;
    const float my = src.c[0].y + (src.c[1].y - src.c[0].y) * fx + (src.c[3].y - src.c[0].y) * fy;
    const int32_t ix = int32_t(mx), iy = int32_t(my);
    if (mx < 0.0f || my < 0.0f || ix >= p.sprite->width || iy >= p.sprite->height) return false;
    return p.sprite->PointInMask(ix, iy, p.mask);
}

bool Tilemap_InstancePlace(CInstance* inst, int32_t tilemap, bool prec)
{
    CSprite* own = Sprite_AtIndex(inst->m_mask_index >= 0 ? inst->m_mask_index : inst->m_sprite_index);
    if (own == nullptr) return false;
    const bool own_precise = own->collisionKind == k_collide_precise;
    if (own_precise && own->GetCollisionMask(0) == nullptr) return false;
    TileProbe p;
    if (!p.Open(tilemap, "Tilemap_InstancePlace() - could not find tileset for this map")) return false;
    const float* box = inst->m_bbox;
    // The overlap of the instance's box with the tilemap's extent.
    const float ex = p.ox + float(p.map->width * p.tw), ey = p.oy + float(p.map->height * p.th);
    const float l = std::max(box[0], p.ox), t = std::max(box[1], p.oy);
    const float r = std::min(box[2], ex), b = std::min(box[3], ey);
    if (l > r || t > b) return false;
    int32_t c1, r1, c2, r2;
    if (!p.Range(l, t, r, b, &c1, &r1, &c2, &r2)) return false;
    const bool precise = prec && (p.precise_sprite || own_precise);
    return p.AnyCell(c1, r1, c2, r2, [&](int32_t c, int32_t row, uint32_t word) {
        const TileQuad cell = p.Room(c, row);
        if (precise)
            return own->CollideTileMask(int32_t(inst->m_image_index), box, inst->m_x, inst->m_y, inst->m_image_xscale,
                                        inst->m_image_yscale, inst->m_image_angle, cell, p.Source(word), p.mask,
                                        p.sprite->width);
        const float ol = std::floor(std::max(box[0], cell.c[0].x) + 0.49999f);
        const float ot = std::floor(std::max(box[1], cell.c[0].y) + 0.49999f);
        const float orr = std::floor(std::min(box[2], cell.c[2].x) + 0.5f);
        const float ob = std::floor(std::min(box[3], cell.c[2].y) + 0.5f);
        return orr - ol > 0.0f && ob - ot > 0.0f;
    });
}

bool Tilemap_Position(int32_t tilemap, float* x, float* y)
{
    CLayerElement* e = CLayerManager::GetElementFromID(CLayerManager::GetTargetRoom(), tilemap);
    if (e == nullptr || e->type != LayerElementKind::Tilemap || e->layer == nullptr) return false;
    auto* map = static_cast<CLayerTilemapElement*>(e);
    if (map->tiles == nullptr && map->rle == nullptr) return false;
    *x = map->x + e->layer->xoffset;
    *y = map->y + e->layer->yoffset;
    return true;
}
