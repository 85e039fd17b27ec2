// The tile data word of tilemap cells (index, mirror, flip, rotate), the masks every use of a
// word applies, and the cell operations of tilemap elements that the built-ins, the drawing and
// the saved-game reader share.
#pragma once

#include <cstdint>

#include "engine/layer/layer_types.h"

class CBackgroundAsset;
class CRoom;

// Bits 0-18 the tile index (0 is the empty tile), bit 28 mirror, bit 29 flip, bit 30 rotate;
// bits 19-27 are kept as stored and bit 31 is cleared by both default masks.
constexpr uint32_t k_TileIndexMask = 0x0007FFFF;
constexpr uint32_t k_TileMirror = 0x10000000;
constexpr uint32_t k_TileFlip = 0x20000000;
constexpr uint32_t k_TileRotate = 0x40000000;
constexpr uint32_t k_TileDefaultMask = 0x7FFFFFFF;

// The most cells one tilemap may hold; larger sizes are refused rather than allocated.
constexpr int64_t k_TilemapMaxCells = int64_t(1) << 26;

// The word as drawing and collisions see it: stored word AND data_mask AND the global mask.
inline uint32_t Tilemap_Effective(const CLayerTilemapElement* t, uint32_t word)
{
    return word & t->data_mask & Layers_GlobalTileMask();
}

// Gives the element cells of its own when they are still run-length coded in the room data
// (the coded runs are never written); nothing otherwise. Afterwards tiles is null only for a
// tilemap without cells.
void Tilemap_EnsureOwnCells(CLayerTilemapElement* t);

// A new zero-filled cell array for width x height cells (negative sides count as 0). False,
// leaving tiles null, when the product is 0 or above k_TilemapMaxCells; too_large tells which.
uint32_t* Tilemap_NewCells(int32_t width, int32_t height, bool* too_large);

// The tile set of an index through the layer world, null when none.
CBackgroundAsset* Layer_Tileset(int32_t index);
// The tile set of the element's tileset_index, null when none.
CBackgroundAsset* Tilemap_Tileset(const CLayerTilemapElement* t);

// The tilemap element of an id in the room, null when the id names none (or another kind).
CLayerTilemapElement* Tilemap_Find(CRoom* room, int32_t id);

// The cell under a pixel: false when the point lies outside the grid (ordered comparisons, so
// a NaN difference is inside). The column and row are those of the single-precision floor of
// the offset times the reciprocal of the tile size, truncated as the x86 conversion does.
bool Tilemap_CellAtPixel(const CLayerTilemapElement* t, const CBackgroundAsset* tileset, float layer_x,
                         float layer_y, float px, float py, int32_t* cx, int32_t* cy);

// The tile number a word shows at an animation frame, 0 for none: an empty index, an index
// outside the tile set (a word stored unchecked, or a mask changed after it was checked), a
// frame outside the table or an animation entry of 0.
uint32_t Tilemap_TileOf(const CBackgroundAsset* ts, uint32_t word, int32_t frame);
