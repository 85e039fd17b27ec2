// A world matrix set for a moment and then put back: the products kept with the old world are
// put back with it, so drawing under a temporary world (a text placed by its own transform)
// costs the multiplies of the new world only.
#pragma once

#include <cstdint>

#include "engine/gfx/matrix.h"
#include "engine/gfx/matrix_state.h"

namespace gfx {

struct WorldState {
    Matrix world;
    Matrix world_view;
    Matrix world_view_projection;
    // The view and projection the products were made with (a count of their changes).
    uint64_t views;
    // What culling had already made of the world (its scale, the planes by axis), when it had.
    float world_scale = 1.0f;
    bool world_scale_known = false;
    AxisCulling culling;
    bool culling_known = false;
};

// The world matrix now, with its products.
WorldState Matrix_SaveWorld();
// Sets the world matrix as Matrix_SetWorld does. While the view and projection are those of
// the saved state, its products and what culling had made of it are taken as they are;
// otherwise they are made anew.
void Matrix_RestoreWorld(const WorldState& saved);

} // namespace gfx
