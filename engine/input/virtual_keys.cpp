// The on-screen virtual keys: their table, the per-frame hit test against the touch snapshot and
// the quads that show them.
#include "engine/input/virtual_keys.h"

#include "engine/draw/display.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/draw_vertex.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/input/io_state.h"
#include "engine/input/touch_point.h"
#include "engine/layer/room_draw.h"

namespace {

VirtualKey g_keys[k_VirtualKeyCount];
bool g_previous_hit[k_VirtualKeyCount];
// Whether any key of g_previous_hit is set: with no touch now either, an update changes nothing.
bool g_any_previous_hit = false;

constexpr uint32_t k_quad_colour = 0xFFFFFFFFu;
constexpr float k_quad_depth = 0.5f;

bool in_use(const VirtualKey& k) { return (k.flags & k_VirtualKeyInUse) != 0; }

// The hit test works in whole GUI units: the transformed point is truncated toward zero.
void hit_keys(const TouchPoint& t, bool* hit)
{
    float gx = 0, gy = 0;
    GuiTransform_Apply(float(t.x), float(t.y), &gx, &gy);
    const int32_t x = int32_t(gx), y = int32_t(gy);
    for (int i = 0; i < k_VirtualKeyCount; ++i) {
        const VirtualKey& k = g_keys[i];
        if (in_use(k) && k.x <= x && x < k.right && k.y <= y && y < k.bottom) hit[i] = true;
    }
}

// An orthographic projection over the whole window, pixel for pixel, y down; restored after.
class WindowProjection {
public:
    WindowProjection(int32_t width, int32_t height)
    {
        for (int t = 0; t < 3; ++t) m_saved[t] = gfx::Matrix_Get(t);
        gfx::Graphics_GetViewport(&m_vx, &m_vy, &m_vw, &m_vh);
        gfx::Graphics_SetViewport(0, 0, width, height);
        gfx::Matrix world = gfx::Matrix_Identity(), view = gfx::Matrix_Identity(), proj;
        view.m[12] = -float(width) * 0.5f;
        view.m[13] = -float(height) * 0.5f;
        view.m[14] = 16000.0f;
        gfx::Matrix_BuildOrtho(&proj, float(width), -float(height), 1.0f, 32000.0f);
        gfx::Matrix_SetWorldViewProjection(&world, &view, &proj);
    }
    ~WindowProjection()
    {
        gfx::Matrix_SetWorldViewProjection(&m_saved[gfx::k_matrix_world], &m_saved[gfx::k_matrix_view],
                                           &m_saved[gfx::k_matrix_projection]);
        gfx::Graphics_SetViewport(m_vx, m_vy, m_vw, m_vh);
    }

private:
    gfx::Matrix m_saved[3];
    int m_vx = 0, m_vy = 0, m_vw = 0, m_vh = 0;
};

} // namespace

void GuiTransform_Apply(float x, float y, float* gui_x, float* gui_y)
{
    gfx::Matrix view, to_gui;
    float sx, sy, ox, oy;
    Views_ComputeGuiMatrices(&view, &to_gui, &sx, &sy, &ox, &oy);
    const float* m = to_gui.m;
    *gui_x = x * m[0] + y * m[4] + m[12];
    *gui_y = x * m[1] + y * m[5] + m[13];
}

void VirtualKeys_Init()
{
    for (int i = 0; i < k_VirtualKeyCount; ++i) {
        g_keys[i] = VirtualKey{};
        g_keys[i].slot = uint16_t(i);
        g_previous_hit[i] = false;
    }
    g_any_previous_hit = false;
    for (int i = 0; i < k_TouchPointCount; ++i) IO_TouchSnapshot()[i] = TouchPoint{};
}

void VirtualKeys_Free() { VirtualKeys_Init(); }

VirtualKey* VirtualKey_At(int32_t slot)
{
    return slot >= 0 && slot < k_VirtualKeyCount ? &g_keys[slot] : nullptr;
}

VirtualKey* VirtualKey_FindFree()
{
    for (VirtualKey& k : g_keys)
        if (k.flags == 0) return &k;
    return nullptr;
}

void VirtualKey_Delete(int32_t slot)
{
    if (VirtualKey* k = VirtualKey_At(slot)) k->flags = 0;
}

void VirtualKeys_Clear()
{
    for (VirtualKey& k : g_keys) k.flags = 0;
}

void VirtualKeys_Update()
{
    bool hit[k_VirtualKeyCount] = {};
    bool touched = false;
    TouchPoint* snapshot = IO_TouchSnapshot();
    for (int i = 0; i < k_TouchPointCount; ++i) {
        TouchPoint& t = snapshot[i];
        if (!TouchPoint_Active(t)) continue;
        hit_keys(t, hit);
        touched = true;
        // Each snapshot is tested once.
        t.flags = 0;
    }
    // No key hit now nor before (most frames): every key stays unhit and none changes.
    if (!touched && !g_any_previous_hit) return;
    g_any_previous_hit = false;
    for (int i = 0; i < k_VirtualKeyCount; ++i) {
        const VirtualKey& k = g_keys[i];
        const bool changed = hit[i] != g_previous_hit[i];
        g_previous_hit[i] = hit[i];
        g_any_previous_hit |= hit[i];
        if (!in_use(k) || k.key < 1 || k.key > 255) continue;
        if (hit[i])
            IO_SetFrameKey(k.key, true, changed, false);
        else if (changed)
            IO_SetFrameKey(k.key, false, false, true);
    }
}

void VirtualKeys_Draw()
{
    int shown = 0;
    for (const VirtualKey& k : g_keys)
        if (k.flags & k_VirtualKeyShown) ++shown;
    if (shown == 0 || gfx::Graphics_Device() == nullptr) return;

    const int32_t win_w = gfx::Graphics_GetWindowWidth(), win_h = gfx::Graphics_GetWindowHeight();
    int32_t gui_w = -1, gui_h = -1;
    Display_GetGuiSize(&gui_w, &gui_h);
    if (gui_w <= 0) gui_w = win_w;
    if (gui_h <= 0) gui_h = win_h;
    if (win_w <= 0 || win_h <= 0 || gui_w <= 0 || gui_h <= 0) return;
    const DisplayRect app = Window_GetAppSurfaceRect();
    const float ox = float(app.left), oy = float(app.top);
    auto to_x = [&](int32_t g) { return float(g) / float(gui_w) * (float(win_w) - 2 * ox) + ox; };
    auto to_y = [&](int32_t g) { return float(g) / float(gui_h) * (float(win_h) - 2 * oy) + oy; };

    WindowProjection projection(win_w, win_h);
    GRTexture* white = Draw_WhiteTexture();
    for (const VirtualKey& k : g_keys) {
        if (!(k.flags & k_VirtualKeyShown)) continue;
        const float l = to_x(k.x), r = to_x(k.right), t = to_y(k.y), b = to_y(k.bottom);
        TexVertex* v = Draw_AllocVerts(k_prim_triangle_list, white, 6);
        Draw_SetVertex(v[0], l, t, k_quad_depth, k_quad_colour);
        Draw_SetVertex(v[1], r, t, k_quad_depth, k_quad_colour);
        Draw_SetVertex(v[2], r, b, k_quad_depth, k_quad_colour);
        Draw_SetVertex(v[3], r, b, k_quad_depth, k_quad_colour);
        Draw_SetVertex(v[4], l, b, k_quad_depth, k_quad_colour);
        Draw_SetVertex(v[5], l, t, k_quad_depth, k_quad_colour);
    }
    Batch_Flush();
}
