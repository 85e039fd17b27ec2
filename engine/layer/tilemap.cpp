// Tilemap cells: expanding cells still coded in the room data, making and resizing cell
// arrays within the size limit, finding a tilemap by id and the cell under a pixel.
#include "engine/layer/tilemap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_world.h"
#include "engine/layer/room_layers.h"
#include "engine/runner/background.h"

uint32_t* Tilemap_NewCells(int32_t width, int32_t height, bool* too_large)
{
    const int64_t cells = int64_t(std::max(width, 0)) * int64_t(std::max(height, 0));
    if (too_large != nullptr) *too_large = cells > k_TilemapMaxCells;
    if (cells == 0 || cells > k_TilemapMaxCells) return nullptr;
    return new uint32_t[size_t(cells)]();
}

void Tilemap_EnsureOwnCells(CLayerTilemapElement* t)
{
    if (t->rle == nullptr) return;
    // The coded runs belong to the loaded game data: decode them into an own array and leave
    // them as they are.
    uint32_t* cells = Tilemap_NewCells(t->width, t->height, nullptr);
    if (cells != nullptr) Tilemap_DecodeRLE(t->rle, t->rle_size, cells, t->width * t->height);
    delete[] t->tiles;
    t->tiles = cells;
    t->rle = nullptr;
    t->rle_size = 0;
}

bool CLayerTilemapElement::Resize(int32_t new_width, int32_t new_height)
{
    if (new_width == width && new_height == height) return true;
    new_width = std::max(new_width, 1);
    new_height = std::max(new_height, 1);
    bool too_large = false;
    uint32_t* cells = Tilemap_NewCells(new_width, new_height, &too_large);
    if (cells == nullptr) return false;
    Tilemap_EnsureOwnCells(this);
    if (tiles != nullptr) {
        const int32_t rows = std::min(height, new_height), cols = std::min(width, new_width);
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(cells + size_t(r) * size_t(new_width), tiles + size_t(r) * size_t(width),
                        sizeof(uint32_t) * size_t(std::max(cols, 0)));
    }
    delete[] tiles;
    tiles = cells;
    width = new_width;
    height = new_height;
    return true;
}

CBackgroundAsset* Tilemap_Tileset(const CLayerTilemapElement* t) { return Layer_Tileset(t->tileset_index); }

CLayerTilemapElement* Tilemap_Find(CRoom* room, int32_t id)
{
    if (room == nullptr) return nullptr;
    CLayerElement* e = CLayerManager::GetElementFromID(room, id);
    return e != nullptr && e->type == LayerElementKind::Tilemap ? static_cast<CLayerTilemapElement*>(e) : nullptr;
}

bool Tilemap_CellAtPixel(const CLayerTilemapElement* t, const CBackgroundAsset* ts, float layer_x, float layer_y,
                         float px, float py, int32_t* cx, int32_t* cy)
{
    const float ox = t->x + layer_x, oy = t->y + layer_y;
    const float ew = float(ts->tile_width * t->width), eh = float(ts->tile_height * t->height);
    const float dx = px - ox, dy = py - oy;
    if (dx < 0 || dx >= ew || dy < 0 || dy >= eh) return false;
    // The reciprocal first, then the product, both in single precision.
    const float rx = 1.0f / float(ts->tile_width), ry = 1.0f / float(ts->tile_height);
    const float fx = dx * rx, fy = dy * ry;
    *cx = TruncToInt32(double(std::floor(fx)));
    *cy = TruncToInt32(double(std::floor(fy)));
    return true;
}

CBackgroundAsset* Layer_Tileset(int32_t index)
{
    const LayerWorld& w = Layer_World();
    return w.tileset_at != nullptr ? w.tileset_at(index) : nullptr;
}

uint32_t Tilemap_TileOf(const CBackgroundAsset* ts, uint32_t word, int32_t frame)
{
    const uint32_t index = word & k_TileIndexMask;
    if (index == 0 || int64_t(index) >= int64_t(ts->tile_count) || ts->frame_count <= 0) return 0;
    const int64_t at = int64_t(index) * ts->frame_count + frame;
    if (at < 0 || at >= int64_t(ts->tile_frames.size())) return 0;
    return ts->tile_frames[size_t(at)];
}
