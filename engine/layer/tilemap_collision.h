// Tilemap collision tests: whether a rectangle, ellipse, segment, point or an instance's mask
// touches a non-empty tile of a tilemap, by the tiles' cells or, with a precise tileset sprite,
// by the tileset's collision mask turned as each tile is mirrored, flipped and rotated.
#pragma once

#include <cstdint>

#include "engine/sprite/sprite.h"

class CInstance;

// The tile's corners in the tileset image (top-left, top-right, bottom-right, bottom-left) for
// tile column c and row r, after mirror, flip and the rotation count.
TileQuad Tile_TransformCorners(int32_t column, int32_t row, int32_t tile_width, int32_t tile_height, bool mirror,
                               bool flip, int32_t rotation);

// The tilemap is the element id of a tilemap in the layer target room. A missing tileset raises
// the test's runtime error; anything else missing is no hit.
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t tilemap, bool prec);
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t tilemap, bool prec);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t tilemap, bool prec);
bool Tilemap_PointPlace(float x, float y, int32_t tilemap, bool prec);
// The instance's mask where it stands now (the caller has moved it to the trial position).
bool Tilemap_InstancePlace(CInstance* inst, int32_t tilemap, bool prec);
// The tilemap's origin (element offset plus layer offset); false without cell data.
bool Tilemap_Position(int32_t tilemap, float* x, float* y);
