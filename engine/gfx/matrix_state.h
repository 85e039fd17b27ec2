// The current view, projection and world matrices with their products (what the batcher keeps).
#pragma once

#include "engine/gfx/matrix.h"

namespace gfx {

// Indices of the matrix array: the three settable matrices and their two products.
enum MatrixType : int { k_matrix_view = 0, k_matrix_projection = 1, k_matrix_world = 2,
                        k_matrix_world_view = 3, k_matrix_world_view_projection = 4, k_matrix_count = 5 };

// Sets view, projection or world (0..2) and recomputes world x view and world x view x
// projection; marks the built-in shaders' matrix constants for upload. Other types are ignored.
void Matrix_Set(int type, const Matrix& m);
// The matrix of type 0..4; identity for other types.
Matrix Matrix_Get(int type);
// All five back to identity (graphics start-up and tests).
void Matrix_ResetAll();

// Set when the world matrix is changed by a script; the view code reads and clears it.
void Graphics_SetViewsChangedFlag();
bool Graphics_TakeViewsChangedFlag();

// A new view or projection updates the culling extents through the view code's hook.
void Graphics_UpdateViewExtents(const Matrix& view, const Matrix& projection);

}  // namespace gfx
