// The current view, projection and world matrices with their products, the view rectangle,
// culling bounds and frustum planes derived from them.
#pragma once

#include <cstdint>

#include "engine/gfx/matrix.h"
#include "engine/script/knl/knl_constants.h"

namespace gfx {

// Indices of the matrix array: the three settable matrices and their two products.
enum MatrixType : int { k_matrix_view = knl::matrix_view, k_matrix_projection = knl::matrix_projection,
                        k_matrix_world = knl::matrix_world, k_matrix_world_view = 3, k_matrix_world_view_projection = 4, k_matrix_count = 5 };

// Sets view, projection or world (0..2) and recomputes world x view and world x view x
// projection; marks the built-in shaders' matrix constants for upload. Other types are ignored.
void Matrix_Set(int type, const Matrix& m);
// The matrix of type 0..4; identity for other types.
Matrix Matrix_Get(int type);
// The world matrix itself, and the largest length of its first three columns (how much it
// stretches a radius), kept until the world matrix changes: culling asks for both per sprite.
const Matrix& Matrix_World();
float Matrix_WorldScale();
// The world x view x projection product itself, as Matrix_Get(k_matrix_world_view_projection)
// copies it: a test made for many sprites reads a few of its entries without the copy.
const Matrix& Matrix_WorldViewProjection();
// All five back to identity (graphics start-up and tests).
void Matrix_ResetAll();

// Set when the world matrix is changed by a script; the view code reads and clears it.
void Graphics_SetViewsChangedFlag();
bool Graphics_TakeViewsChangedFlag();

// A new view or projection updates the culling extents: through the view code's hook when one
// is installed, else with Graphics_UpdateViewExtentsFull.
void Graphics_UpdateViewExtents(const Matrix& view, const Matrix& projection);

// Sets any of world, view and projection (null keeps it) and recomputes the products.
void Matrix_SetWorldViewProjection(const Matrix* world, const Matrix* view, const Matrix* projection);
// Replaces m by its inverse; false (m untouched) when the determinant is 0.
bool Matrix_Inverse(Matrix* m);
// The six planes (a, b, c, d) of view x projection: left, right, top, bottom, near, far.
void Matrix_ExtractFrustumPlanes(const Matrix& view_projection, float planes[6][4]);
const float (*Graphics_GetFrustum())[4];
// The frustum test in the form the usual 2-D drawing allows: with an identity world matrix and
// planes that each weigh one axis at most, a plane's value at a finite point is its one
// coefficient times that coordinate plus its distance (the terms of the other axes are zeros,
// which change no comparison). Null when the world or a plane is not of that form.
struct AxisCulling {
    bool usable = false;
    int8_t axis[6] = {};  // the axis each plane weighs (coef 0 for a plane that weighs none)
    float coef[6] = {}, dist[6] = {};
    float scale = 1.0f;  // Matrix_WorldScale()
    // The same six planes as two rows of four lanes, for a test of all of them at once: per
    // lane the bits that pick its plane's axis out of the point (all ones for that axis, none
    // for the others), its coefficient and its distance. Lanes 6 and 7 weigh nothing and lie
    // at an infinite distance, so every point is inside them.
    alignas(16) uint32_t lane_pick[3][8] = {};
    alignas(16) float lane_coef[8] = {}, lane_dist[8] = {};
    // The form a view that weighs several axes allows (a camera tilted or turned), with an
    // identity world: the point is the world's image of itself (at a finite point each
    // coordinate's sum x * 1 + y * 0 + z * 0 + 0 is the coordinate, the sign of a zero aside,
    // which changes no comparison), so a plane's value is a * x + b * y + c * z + d, summed in
    // that order. The six planes' coefficients as two rows of four lanes each; lanes 6 and 7
    // weigh nothing and lie at an infinite distance. planes_usable is false for any other world.
    bool planes_usable = false;
    alignas(16) float lane_a[8] = {}, lane_b[8] = {}, lane_c[8] = {}, lane_d[8] = {};
};
// Inline: every sprite drawn asks for it; only a stale form is rebuilt out of line.
extern bool g_AxisCullingStale;
extern AxisCulling g_AxisCulling;
const AxisCulling* Graphics_RebuildAxisCulling();
inline const AxisCulling* Graphics_GetAxisCulling() {
    if (g_AxisCullingStale) return Graphics_RebuildAxisCulling();
    return g_AxisCulling.usable ? &g_AxisCulling : nullptr;
}
// The plane form of the same culling (see planes_usable), whatever the planes weigh; null for a
// world other than the identity. Made and kept with the per-axis form.
inline const AxisCulling* Graphics_GetPlaneCulling() {
    if (g_AxisCullingStale) Graphics_RebuildAxisCulling();
    return g_AxisCulling.planes_usable ? &g_AxisCulling : nullptr;
}

struct ViewRect {
    float x, y, width, height, angle;
};
struct CullBounds {
    float left, top, right, bottom;
};
struct ProjectionRecord {
    bool orthographic;
    float znear, zfar;
};
void Graphics_SetView2D(float x, float y, float width, float height, float angle);
void Graphics_SetViewExtents(float x, float y, float width, float height, float angle);
void Graphics_UpdateViewExtentsFull(const Matrix& view, const Matrix& projection, const Matrix* inverse_view,
                                    const Matrix* inverse_view_projection);
ViewRect Graphics_GetViewRect();
CullBounds Graphics_GetCullBounds();
ProjectionRecord Graphics_GetProjectionRecord();
// The room size perspective views cull against (0 = no room, taken as 1 x 1).
void Graphics_SetRoomSize(int width, int height);

}  // namespace gfx
