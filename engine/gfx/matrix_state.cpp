// The matrix array of drawing (view, projection, world and their products), the view rectangle,
// culling bounds and frustum planes.
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/matrix_world_state.h"

#include <cmath>
#include <limits>

#include "engine/gfx/batcher.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_functions.h"
#include "engine/gfx/native_shader.h"
#include "engine/gfx/state_cache.h"

namespace gfx {

bool g_AxisCullingStale = true;  // the world, view or projection changed since it was made
AxisCulling g_AxisCulling;

namespace {

Matrix g_matrices[k_matrix_count] = {Matrix_Identity(), Matrix_Identity(), Matrix_Identity(), Matrix_Identity(),
                                     Matrix_Identity()};
bool g_views_changed = false;
bool g_frustum_stale = true;  // the view or projection changed since the planes were made
bool g_world_scale_stale = true;
float g_world_scale = 1.0f;
float g_frustum[6][4] = {};
bool& g_axis_culling_stale = g_AxisCullingStale;
AxisCulling& g_axis_culling = g_AxisCulling;
ViewRect g_view_rect = {0, 0, 1, 1, 0};
CullBounds g_bounds = {0, 0, 1, 1};
ProjectionRecord g_projection = {true, 1.0f, 32000.0f};
int g_room_w = 0, g_room_h = 0;
// Counts the changes of view and projection, so a saved world's products can be trusted.
uint64_t g_views_serial = 0;

// What follows any change of the three settable matrices.
void AfterChange(bool view_or_projection) {
    Matrix_Multiply(&g_matrices[k_matrix_world_view_projection], g_matrices[k_matrix_world_view],
                    g_matrices[k_matrix_projection]);
    if (ShaderRecord* s = Shader_Current(); s && s->u_matrices >= 0)
        ShaderUniform_SetMatrices(s->u_matrices, k_matrix_count, &g_matrices[0].m[0]);
    StateCache().MarkDirty(k_cache_matrices);
    if (view_or_projection) {
        g_frustum_stale = true;
        g_axis_culling_stale = true;
        ++g_views_serial;
    }
}

}  // namespace

void Matrix_Set(int type, const Matrix& m) {
    if (type < 0 || type > k_matrix_world) return;
    // The pending batch was built under the old matrices. The values are kept even before a
    // device exists, so start-up code and tests can set them early.
    if (Graphics_Device()) Batch_Flush();
    g_matrices[type] = m;
    if (type == k_matrix_world) g_world_scale_stale = true;
    g_axis_culling_stale = true;
    Matrix_Multiply(&g_matrices[k_matrix_world_view], g_matrices[k_matrix_world], g_matrices[k_matrix_view]);
    AfterChange(type != k_matrix_world);
}

void Matrix_SetWorldViewProjection(const Matrix* world, const Matrix* view, const Matrix* projection) {
    if (Graphics_Device()) Batch_Flush();
    if (world) {
        g_matrices[k_matrix_world] = *world;
        g_world_scale_stale = true;
    g_axis_culling_stale = true;
    }
    if (view) g_matrices[k_matrix_view] = *view;
    if (projection) g_matrices[k_matrix_projection] = *projection;
    if (world || view)
        Matrix_Multiply(&g_matrices[k_matrix_world_view], g_matrices[k_matrix_world], g_matrices[k_matrix_view]);
    AfterChange(view || projection);
}

WorldState Matrix_SaveWorld() {
    return WorldState{g_matrices[k_matrix_world], g_matrices[k_matrix_world_view],
                      g_matrices[k_matrix_world_view_projection], g_views_serial,
                      g_world_scale, !g_world_scale_stale, g_axis_culling, !g_axis_culling_stale};
}

void Matrix_RestoreWorld(const WorldState& saved) {
    if (saved.views != g_views_serial) {
        Matrix_SetWorld(saved.world);
        return;
    }
    // What Matrix_SetWorld does, with the products the saved world was set with.
    Graphics_SetViewsChangedFlag();
    if (Graphics_Device()) Batch_Flush();
    g_matrices[k_matrix_world] = saved.world;
    // A text drawn under its own world between two sprites would otherwise have the sprites'
    // culling made again each time.
    g_world_scale = saved.world_scale;
    g_world_scale_stale = !saved.world_scale_known;
    g_axis_culling = saved.culling;
    g_axis_culling_stale = !saved.culling_known;
    g_matrices[k_matrix_world_view] = saved.world_view;
    g_matrices[k_matrix_world_view_projection] = saved.world_view_projection;
    if (ShaderRecord* s = Shader_Current(); s && s->u_matrices >= 0)
        ShaderUniform_SetMatrices(s->u_matrices, k_matrix_count, &g_matrices[0].m[0]);
    StateCache().MarkDirty(k_cache_matrices);
}

Matrix Matrix_Get(int type) {
    if (type < 0 || type >= k_matrix_count) return Matrix_Identity();
    return g_matrices[type];
}

void Matrix_ResetAll() {
    for (Matrix& m : g_matrices) m = Matrix_Identity();
    g_frustum_stale = true;
    ++g_views_serial;
    g_world_scale_stale = true;
    g_axis_culling_stale = true;
}

const Matrix& Matrix_World() { return g_matrices[k_matrix_world]; }
const Matrix& Matrix_WorldViewProjection() { return g_matrices[k_matrix_world_view_projection]; }

float Matrix_WorldScale() {
    if (g_world_scale_stale) {
        const Matrix& w = g_matrices[k_matrix_world];
        float scale = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float a = w.m[c], b = w.m[4 + c], d = w.m[8 + c];
            scale = std::fmax(scale, std::sqrt(a * a + b * b + d * d));
        }
        g_world_scale = scale;
        g_world_scale_stale = false;
    }
    return g_world_scale;
}

void Graphics_SetViewsChangedFlag() { g_views_changed = true; }

bool Graphics_TakeViewsChangedFlag() {
    const bool was = g_views_changed;
    g_views_changed = false;
    return was;
}

void Graphics_UpdateViewExtents(const Matrix& view, const Matrix& projection) {
    if (Gfx_Hooks().update_view_extents)
        Gfx_Hooks().update_view_extents(view, projection);
    else
        Graphics_UpdateViewExtentsFull(view, projection, nullptr, nullptr);
}

bool Matrix_Inverse(Matrix* out) {
    // Cofactors in double: camera matrices mix large translations with small scales, and
    // single precision loses visible accuracy in their products.
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = out->m[i];
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0) return false;
    for (int i = 0; i < 16; ++i) out->m[i] = float(inv[i] / det);
    return true;
}

void Matrix_ExtractFrustumPlanes(const Matrix& vp, float planes[6][4]) {
    auto col = [&](int i, int r) { return vp.m[4 * r + i]; };
    const int sign[6][2] = {{0, 1}, {0, -1}, {1, -1}, {1, 1}, {2, 0}, {2, -1}};
    for (int p = 0; p < 6; ++p) {
        for (int r = 0; r < 4; ++r) {
            const float c = col(sign[p][0], r);
            // Plane 4 (near) is column 2 alone; the others are column 3 plus or minus a column.
            planes[p][r] = p == 4 ? c : col(3, r) + float(sign[p][1]) * c;
        }
        const float len = std::sqrt(planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] +
                                    planes[p][2] * planes[p][2]);
        if (len > 0.0f)
            for (float& v : planes[p]) v /= len;
    }
}

const AxisCulling* Graphics_RebuildAxisCulling() {
    {
        AxisCulling& c = g_axis_culling;
        const Matrix& w = g_matrices[k_matrix_world];
        c.usable = true;
        for (int i = 0; i < 16; ++i)
            if (w.m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) c.usable = false;
        c.planes_usable = c.usable;
        const float(*planes)[4] = Graphics_GetFrustum();
        for (int lane = 0; lane < 8; ++lane) {
            c.lane_a[lane] = lane < 6 ? planes[lane][0] : 0.0f;
            c.lane_b[lane] = lane < 6 ? planes[lane][1] : 0.0f;
            c.lane_c[lane] = lane < 6 ? planes[lane][2] : 0.0f;
            c.lane_d[lane] = lane < 6 ? planes[lane][3] : std::numeric_limits<float>::infinity();
        }
        for (int i = 0; i < 6 && c.usable; ++i) {
            // A plane that weighs no axis keeps axis 0 with its zero weight.
            int axis = -1;
            for (int a = 0; a < 3; ++a) {
                if (planes[i][a] == 0.0f) continue;
                if (axis >= 0) c.usable = false;
                axis = a;
            }
            c.axis[i] = int8_t(axis < 0 ? 0 : axis);
            c.coef[i] = planes[i][c.axis[i]];
            c.dist[i] = planes[i][3];
        }
        c.scale = Matrix_WorldScale();
        for (int lane = 0; lane < 8; ++lane) {
            for (int a = 0; a < 3; ++a) c.lane_pick[a][lane] = lane < 6 && c.axis[lane] == a ? ~0u : 0u;
            c.lane_coef[lane] = lane < 6 ? c.coef[lane] : 0.0f;
            c.lane_dist[lane] = lane < 6 ? c.dist[lane] : std::numeric_limits<float>::infinity();
        }
        g_axis_culling_stale = false;
    }
    return g_axis_culling.usable ? &g_axis_culling : nullptr;
}

const float (*Graphics_GetFrustum())[4] {
    if (g_frustum_stale) {
        Matrix vp;
        Matrix_Multiply(&vp, g_matrices[k_matrix_view], g_matrices[k_matrix_projection]);
        Matrix_ExtractFrustumPlanes(vp, g_frustum);
        g_frustum_stale = false;
    }
    return g_frustum;
}

void Graphics_SetViewExtents(float x, float y, float w, float h, float angle) {
    if (std::fabs(angle) < 0.001f) {
        g_bounds = {x - 0.999f, y - 0.999f, x + w + 0.999f, y + h + 0.999f};
        return;
    }
    const float rad = angle * k_deg_to_rad;
    const float c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    const float W = c * w + s * h, H = s * w + c * h;
    g_bounds = {x + (w - W) / 2, y + (h - H) / 2, x + (w + W) / 2, y + (h + H) / 2};
}

void Graphics_SetView2D(float x, float y, float w, float h, float angle) {
    g_view_rect = {x, y, w, h, angle};
    Graphics_SetViewExtents(x, y, w, h, angle);
    const float rad = -angle * k_deg_to_rad;
    Matrix view, projection;
    Matrix_BuildLookAt(&view, {x + w / 2, y + h / 2, -16000.0f}, {x + w / 2, y + h / 2, 0.0f},
                       {std::sin(rad), std::cos(rad), 0.0f});
    Matrix_BuildOrtho(&projection, w, -h, 1.0f, 32000.0f);
    g_projection = {true, 1.0f, 32000.0f};
    Matrix_SetWorldViewProjection(nullptr, &view, &projection);
}

void Graphics_UpdateViewExtentsFull(const Matrix& view, const Matrix& projection, const Matrix* inverse_view,
                                    const Matrix* inverse_view_projection) {
    if (projection.m[2 * 4 + 3] != 0.0f) {
        const float w = g_room_w > 0 ? float(g_room_w) : 1.0f, h = g_room_h > 0 ? float(g_room_h) : 1.0f;
        g_view_rect = {0, 0, w, h, 0};
        Graphics_SetViewExtents(0, 0, w, h, 0);
        return;
    }
    Matrix iv = inverse_view ? *inverse_view : view;
    if (!inverse_view) Matrix_Inverse(&iv);
    Matrix ivp;
    if (inverse_view_projection) {
        ivp = *inverse_view_projection;
    } else {
        Matrix_Multiply(&ivp, view, projection);
        Matrix_Inverse(&ivp);
    }
    auto len3 = [](const float* r) { return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]); };
    const float width = 2.0f * len3(&ivp.m[0]);
    const float height = 2.0f * len3(&ivp.m[4]);
    const float l1 = len3(&iv.m[4]);
    float cosine = l1 > 0.0f ? iv.m[5] / l1 : 1.0f;
    cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
    float angle = std::acos(cosine) / k_deg_to_rad;
    if (iv.m[4] < 0.0f) angle = 360.0f - angle;
    g_view_rect = {iv.m[12] - width / 2, iv.m[13] - height / 2, width, height, angle};
    Graphics_SetViewExtents(g_view_rect.x, g_view_rect.y, width, height, angle);
}

ViewRect Graphics_GetViewRect() { return g_view_rect; }
CullBounds Graphics_GetCullBounds() { return g_bounds; }
ProjectionRecord Graphics_GetProjectionRecord() { return g_projection; }
void Graphics_SetRoomSize(int width, int height) {
    g_room_w = width;
    g_room_h = height;
}

}  // namespace gfx
