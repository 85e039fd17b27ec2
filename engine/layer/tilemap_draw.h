// Tilemap and single-tile drawing: the visible cells of a tilemap, each tile picked through its
// tile set's animation table and turned by the word's mirror, flip and rotate bits.
#pragma once

#include <cstdint>

#include "engine/layer/layer_world.h"

class CBackgroundAsset;
class CLayer;
struct CLayerTilemapElement;

// With a layer the grid sits at the element's position plus the layer's offsets and draws at
// the current draw depth; without one at (x, y) and depth. Draws nothing for a missing tile
// set, a page not ready, an empty cell or an animation entry of 0.
void Layer_DrawTilemap(const LayerViewExtents* extents, CLayer* layer, CLayerTilemapElement* tilemap, float x, float y,
                       float depth);
// One tile of the tile set at (x, y) in the draw colour and alpha, masked by the global tile
// mask alone; frame is taken modulo the tile set's frame count.
void Tile_Draw(const LayerViewExtents* extents, const CBackgroundAsset* tileset, uint32_t word, int32_t frame, float x,
               float y, float depth);
