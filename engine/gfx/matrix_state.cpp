// The matrix array of drawing: view, projection, world and their products.
#include "engine/gfx/matrix_state.h"

#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/state_cache.h"

namespace gfx {

namespace {

Matrix g_matrices[k_matrix_count] = {Matrix_Identity(), Matrix_Identity(), Matrix_Identity(), Matrix_Identity(),
                                     Matrix_Identity()};
bool g_views_changed = false;

}  // namespace

void Matrix_Set(int type, const Matrix& m) {
    if (type < 0 || type > k_matrix_world) return;
    // The pending batch was built under the old matrices.
    Batch_FlushHook();
    g_matrices[type] = m;
    Matrix_Multiply(&g_matrices[k_matrix_world_view], g_matrices[k_matrix_world], g_matrices[k_matrix_view]);
    Matrix_Multiply(&g_matrices[k_matrix_world_view_projection], g_matrices[k_matrix_world_view],
                    g_matrices[k_matrix_projection]);
    StateCache().MarkDirty(k_cache_matrices);
}

Matrix Matrix_Get(int type) {
    if (type < 0 || type >= k_matrix_count) return Matrix_Identity();
    return g_matrices[type];
}

void Matrix_ResetAll() {
    for (Matrix& m : g_matrices) m = Matrix_Identity();
}

void Graphics_SetViewsChangedFlag() { g_views_changed = true; }

bool Graphics_TakeViewsChangedFlag() {
    const bool was = g_views_changed;
    g_views_changed = false;
    return was;
}

void Graphics_UpdateViewExtents(const Matrix& view, const Matrix& projection) {
    if (Gfx_Hooks().update_view_extents) Gfx_Hooks().update_view_extents(view, projection);
}

}  // namespace gfx
