// One frame of the current room: the application surface, the views and their cameras, the
// back-buffer copy with keep-aspect bars, the GUI pass and the cursor; the 2-D camera cache
// that keeps repeated set-ups of the same rectangle from rebuilding matrices.
#include "engine/layer/room_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/draw/camera.h"
#include "engine/draw/display.h"
#include "engine/draw/draw_state.h"
#include "engine/draw/surface.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/native_shader.h"
#include "engine/gfx/state_cache.h"
#include "engine/gfx/render_state.h"
#include "engine/layer/layer_draw.h"
#include "engine/runner/room.h"
#include "engine/script/profile_sections.h"

namespace {

constexpr float k_unset_offset = 2147483648.0f;
constexpr float k_epsilon = 0.00001f;
constexpr int k_cache_size = 16;

struct CachedCamera {
    float x, y, w, h, angle;
    gfx::Matrix view, proj;
    int64_t stamp = -1;
};

struct FrameState {
    bool in_use = true;
    int32_t app_w = -1, app_h = -1;
    int32_t recorded_w = -1, recorded_h = -1;
    int32_t restore_w = -1, restore_h = -1;
    float port_x = 1, port_y = 1;
    bool drawing_gui = false;
    int32_t gui_w = -1, gui_h = -1;
    bool gui_max = false;
    float gui_sx = 1, gui_sy = 1;
    float gui_ox = k_unset_offset, gui_oy = k_unset_offset;
    gfx::Matrix window_to_gui = gfx::Matrix_Identity();
    int32_t current_view = 0;
    int64_t frame_number = 0;
    CachedCamera cache[k_cache_size];
};
FrameState g;

int32_t window_w() { return gfx::Graphics_GetWindowWidth(); }
int32_t window_h() { return gfx::Graphics_GetWindowHeight(); }

void ensure_app_size()
{
    if (g.app_w > 0 && g.app_h > 0) return;
    int w = 0, h = 0;
    gfx::Graphics_GetRenderSize(&w, &h);
    if (w <= 0 || h <= 0) {
        w = window_w();
        h = window_h();
    }
    g.app_w = w;
    g.app_h = h;
}

void deferred()
{
    if (Layer_World().process_deferred) Layer_World().process_deferred();
}

uint32_t window_clear_colour() { return 0xFF000000u | (Window_GetColour() & 0xFFFFFF); }

LayerViewExtents cull_extents()
{
    const gfx::CullBounds b = gfx::Graphics_GetCullBounds();
    return {b.left, b.top, b.right, b.bottom};
}

void draw_views(CRoom* room)
{
    CCameraManager& cams = CameraManager();
    if (room->clear_view_background) Draw_Clear(window_clear_colour());
    for (int32_t i = 0; i < k_RoomViewCount; ++i) {
        g.current_view = i;
        const RoomView& v = room->views[i];
        if (!v.visible) continue;
        // The view's surface id is kept in the view record's reserved word (-1 none).
        const int32_t surface = v.reserved;
        const bool into_surface = surface >= 0 && Surface_Exists(surface);
        int vx, vy, vw, vh;
        if (into_surface) {
            Batch_Flush();
            cams.SetActive(v.camera);
            Surface_SetTargetExt(0, surface);
            vx = vy = 0;
            vw = Surface_GetWidth(surface);
            vh = Surface_GetHeight(surface);
        } else {
            vx = int(float(v.port_x) * g.port_x);
            vy = int(float(v.port_y) * g.port_y);
            vw = int(float(v.port_w) * g.port_x);
            vh = int(float(v.port_h) * g.port_y);
        }
        gfx::Graphics_SetViewport(vx, vy, vw, vh);
        cams.SetActive(v.camera);
        if (CCamera* c = cams.GetActive()) {
            c->RunBeginScript();
            c->Apply();
        }
        Room_DrawView(cull_extents());
        cams.SetActive(v.camera);
        if (CCamera* c = cams.GetActive()) c->RunEndScript();
        cams.SetActive(-1);
        if (into_surface) Surface_ResetTarget();
    }
    Batch_Flush();
}

void draw_without_views(CRoom* room)
{
    CCameraManager& cams = CameraManager();
    g.current_view = 0;
    Batch_Flush();
    if (g.in_use) gfx::Graphics_SetViewport(0, 0, g.app_w, g.app_h);
    else gfx::Graphics_SetViewport(0, 0, window_w(), window_h());
    Views_SetActiveCamera(0, 0, float(room->width), float(room->height), 0);
    if (CCamera* c = cams.GetActive()) {
        c->RunBeginScript();
        c->Apply();
    }
    Room_DrawView(cull_extents());
    CCamera* def = cams.Find(cams.DefaultCameraId());
    if (def == nullptr) def = cams.GetDefault();
    if (def != nullptr) def->RunEndScript();
    cams.SetActive(-1);
}

void gui_extents(float sx, float sy, float ox, float oy)
{
    const float ww = float(window_w()), wh = float(window_h());
    const float left = std::floor((-ww / 2 - ox) / sx), right = std::ceil((ww / 2 - ox) / sx);
    const float top = std::floor((-wh / 2 - oy) / sy), bottom = std::ceil((wh / 2 - oy) / sy);
    gfx::Graphics_SetViewExtents(left, top, right - left, bottom - top, 0);
}

void gui_pass(int32_t subtype)
{
    const gfx::CullBounds b = gfx::Graphics_GetCullBounds();
    Room_PerformDrawEvent({b.left, b.top, b.right, b.bottom}, 8, subtype);
    deferred();
}

void draw_cursor()
{
    const LayerWorld& w = Layer_World();
    const int32_t sprite = w.cursor_sprite ? w.cursor_sprite() : -1;
    if (sprite < 0 || !w.sprite_exists || !w.sprite_exists(sprite) || !w.sprite_draw) return;
    gfx::Matrix view = gfx::Matrix_Identity();
    view.m[12] = -float(window_w()) / 2;
    view.m[13] = -float(window_h()) / 2;
    view.m[14] = 16000.0f;
    gfx::Matrix_Set(gfx::k_matrix_view, view);
    const SurfaceHooks& sh = Surface_Hooks();
    const bool culling = sh.culling_off();
    sh.set_culling_off(true);
    int32_t mx = 0, my = 0;
    if (w.mouse_raw) w.mouse_raw(&mx, &my);
    const uint32_t frame = w.frame_counter ? w.frame_counter() : 0;
    w.sprite_draw(sprite, float(frame), float(mx), float(my), 1, 1, 0, 0xFFFFFF, 1);
    sh.set_culling_off(culling);
}

}  // namespace

int32_t Views_CurrentView() { return g.current_view; }
bool Views_DrawingGui() { return g.drawing_gui; }
void Views_GetPortScale(float* x, float* y)
{
    *x = g.port_x;
    *y = g.port_y;
}
const gfx::Matrix& Views_WindowToGuiMatrix() { return g.window_to_gui; }
void RoomFrame_AppSurfaceSize(int32_t* width, int32_t* height)
{
    ensure_app_size();
    *width = g.app_w;
    *height = g.app_h;
}
void RoomFrame_Reset() { g = FrameState{}; }

void Room_DrawFrame()
{
    CRoom* room = Layer_CurrentRoom();
    if (room == nullptr) return;
    ++g.frame_number;
    ensure_app_size();
    const int32_t ww = window_w(), wh = window_h();
    const bool enabled = Surface_ApplicationEnabled();
    int32_t app = Surface_GetApplicationSurface();
    if (enabled) {
        if (!g.in_use && g.restore_w > 0 && g.restore_h > 0) {
            g.app_w = g.restore_w;
            g.app_h = g.restore_h;
        }
        if (app < 0 || !Surface_Exists(app)) {
            app = Surface_Create(g.app_w, g.app_h, -1, 6);
            Surface_SetApplicationSurface(app);
            g.recorded_w = g.app_w;
            g.recorded_h = g.app_h;
        }
        int32_t rw = 0, rh = 0;
        if (Surface_TakeApplicationResize(&rw, &rh)) {
            Surface_Resize(app, rw, rh);
            g.app_w = rw;
            g.app_h = rh;
        }
        // The surface table answers the application surface's size from what it is told.
        Surface_SetApplicationSize(g.app_w, g.app_h);
    } else {
        g.app_w = ww;
        g.app_h = wh;
        if (Surface_Exists(app)) Surface_Free(app, true);
        Surface_SetApplicationSurface(k_no_application_surface);
        app = k_no_application_surface;
    }
    g.in_use = enabled;

    gfx::Graphics_SetViewport(0, 0, ww, wh);
    Views_SetActiveCamera(0, 0, float(ww), float(wh), 0);
    g.port_x = g.port_y = 1;

    const LayerViewExtents window{0, 0, float(ww), float(wh)};
    const bool cleared = Room_PerformPreDrawEvent(window, 8, 76, room->clear_display_buffer);
    bool clear_later = false;
    if (room->clear_display_buffer && !cleared) {
        if (!g.in_use) {
            Draw_Clear(window_clear_colour());
        } else {
            // The window colour replaces the frame's pixels from here on, though the clear
            // itself waits (below): what the frame held is not needed any more.
            clear_later = true;
            gfx::Graphics_DiscardFrame();
        }
    }
    if (g.in_use) Surface_SetTargetExt(0, app);
    Views_UpdateCameras();
    if (room->views_enabled) draw_views(room);
    else draw_without_views(room);

    if (g.in_use) Surface_ResetTarget();
    gfx::Graphics_SetViewport(0, 0, ww, wh);
    gfx::Graphics_SetView2D(0, 0, float(ww), float(wh), 0);
    const gfx::Matrix frame_transform = gfx::Matrix_Get(gfx::k_matrix_world_view_projection);
    const float saved_x = g.port_x, saved_y = g.port_y;
    g.port_x = g.port_y = 1;
    // An application surface of the window's size is copied over the whole frame, so the window
    // colour under it only counts once a Post-Draw event runs: the clear waits for the first.
    const bool covered = clear_later && Surface_ApplicationDrawEnabled() && Surface_GetWidth(app) == ww &&
                         Surface_GetHeight(app) == wh;
    if (clear_later && !covered) Draw_Clear(window_clear_colour());
    bool clear_owed = covered && !Room_PerformDrawEventClearing(window, 8, 77, covered);
    deferred();
    if (SurfaceStack_Depth() > 0) {
        RaiseError("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
        return;
    }
    g.port_x = saved_x;
    g.port_y = saved_y;
    Draw_SetDepth(0);
    if (Surface_ApplicationDrawEnabled() && g.in_use) {
        const bool keep = Layer_World().keep_aspect && Layer_World().keep_aspect();
        Room_DrawApplicationSurface(app, 0, 0, ww, wh, keep, true, &frame_transform, clear_owed);
        clear_owed = false;
    }
    if (clear_owed) Draw_Clear(window_clear_colour());

    g.drawing_gui = true;
    Views_SetupGuiProjection();
    gui_pass(74);
    gui_pass(64);
    gui_pass(75);
    g.drawing_gui = false;
    draw_cursor();
    g.current_view = 0;
}

void Room_DrawView(const LayerViewExtents& extents)
{
    CodeProfileSection section(k_ProfileKindEngine, k_ProfDrawTheRoom);
    CRoom* room = Layer_CurrentRoom();
    if (room == nullptr) return;
    uint32_t flags = 0;
    if (room->clear_display_buffer) flags |= 2;
    if (room->show_colour) flags |= 1;
    if (flags != 0) Graphics_Clear(0xFF000000u | (room->colour & 0xFFFFFF), 1.0f, flags | 2);
    Room_PerformDrawEvent(extents, 8, 72);
    deferred();
    Room_DrawLayers(extents);
    deferred();
    Room_PerformDrawEvent(extents, 8, 73);
    deferred();
}

void Room_DrawApplicationSurface(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, bool keep_aspect,
                                 bool reset_states, const gfx::Matrix* frame_transform, bool clear_first)
{
    Batch_Flush();
    auto clear_owed = [&] {
        if (clear_first) Draw_Clear(window_clear_colour());
        clear_first = false;
    };
    if (!Surface_Exists(surface)) return clear_owed();
    const float sw = float(Surface_GetWidth(surface)), sh = float(Surface_GetHeight(surface));
    if (sw <= 0 || sh <= 0) return clear_owed();
    gfx::D3DStateCache& cache = gfx::StateCache();
    if (reset_states) {
        cache.Save();
        cache.SetRenderState(gfx::k_rs_cullmode, 0);
        cache.SetRenderState(gfx::k_rs_ztestenable, 0);
        cache.SetRenderState(gfx::k_rs_fogenable, 0);
        cache.SetRenderState(gfx::k_rs_blendenable, 0);
        cache.SetRenderState(gfx::k_rs_alphatestenable, 0);
    }
    float left = 0, top = 0, right = float(w), bottom = float(h);
    if (keep_aspect) {
        const float a = sw / sh;
        if (float(h) > float(w) / a) {
            const float drawn = sh / sw * float(w);
            top = (float(h) - drawn) * 0.5f;
            bottom = top + drawn;
        } else if (float(w) / a > float(h)) {
            const float drawn = a * float(h);
            left = (float(w) - drawn) * 0.5f;
            right = left + drawn;
        }
    }
    // Drawn unchanged over exactly the whole frame (no offset, scale, shader or state that alters
    // pixels, and the frame's own transform), the surface is copied rather than drawn.
    const bool whole_frame = frame_transform != nullptr && x == 0 && y == 0 && int32_t(sw) == w &&
                             int32_t(sh) == h && left == 0 && top == 0 && right == float(w) && bottom == float(h);
    const gfx::Matrix transform = gfx::Matrix_Get(gfx::k_matrix_world_view_projection);
    const bool copied = whole_frame && Shader_Current() == nullptr && cache.WritesPixelsUnchanged() &&
                        std::equal(std::begin(transform.m), std::end(transform.m), std::begin(frame_transform->m)) &&
                        Surface_CopyOntoFrame(surface);
    if (!copied) {
        clear_owed();
        Surface_DrawStretched(surface, float(x) + left, float(y) + top, right - left, bottom - top, 0xFFFFFF, 1.0f);
        Batch_Flush();
    }
    if (reset_states) cache.Restore();
}

void Room_UpdateApplicationSurfaceSize()
{
    CRoom* room = Layer_CurrentRoom();
    if (room == nullptr) return;
    int32_t w = 8, h = 8;
    if (room->views_enabled) {
        for (const RoomView& v : room->views) {
            if (!v.visible) continue;
            w = std::max(w, v.port_x + v.port_w);
            h = std::max(h, v.port_y + v.port_h);
        }
    } else {
        w = room->width;
        h = room->height;
    }
    w = std::min(w, window_w());
    h = std::min(h, window_h());
    if (w != g.recorded_w || h != g.recorded_h) {
        gfx::Graphics_SetRenderSize(w, h);
        // The surface is made lazily by the next frame at this size; once it exists only
        // surface_resize changes it, so the size it answers stays its own.
        const int32_t app = Surface_GetApplicationSurface();
        if (app < 0 || !Surface_Exists(app)) {
            g.app_w = w;
            g.app_h = h;
        }
    }
}

void Views_UpdateCameras()
{
    CRoom* room = Layer_CurrentRoom();
    if (room == nullptr) return;
    if (!room->views_enabled) {
        for (int32_t i = 0; i < k_RoomViewCount; ++i) Window_ClearViewPort(i);
        return;
    }
    CCameraManager& cams = CameraManager();
    for (int32_t i = 0; i < k_RoomViewCount; ++i) {
        const RoomView& v = room->views[i];
        if (!v.visible) continue;
        g.current_view = i;
        if (v.camera != -1)
            if (CCamera* c = cams.Find(v.camera)) c->Update();
    }
    g.current_view = 0;
    float min_x = 999999, min_y = 999999, max_x = -999999, max_y = -999999;
    bool any = false;
    for (int32_t i = 0; i < k_RoomViewCount; ++i) {
        const RoomView& v = room->views[i];
        Window_ClearViewPort(i);
        if (!v.visible) continue;
        any = true;
        Window_SetViewPort(i, float(v.port_x), float(v.port_y), float(v.port_w), float(v.port_h), v.view_x, v.view_y,
                           v.view_w, v.view_h, v.angle, v.reserved, v.camera);
        min_x = std::min(min_x, float(v.port_x));
        max_x = std::max(max_x, float(v.port_x + v.port_w));
        min_y = std::min(min_y, float(v.port_y));
        max_y = std::max(max_y, float(v.port_y + v.port_h));
    }
    // Without a visible view nothing is drawn through the ports; the scale stays 1.
    if (!any || max_x <= min_x || max_y <= min_y) return;
    ensure_app_size();
    g.port_x = float(g.app_w) / (max_x - min_x);
    g.port_y = float(g.app_h) / (max_y - min_y);
}

CCamera* Views_SetActiveCamera(float x, float y, float w, float h, float angle)
{
    CCameraManager& cams = CameraManager();
    CCamera* previous = cams.GetActive();
    CCamera* c = cams.Find(cams.DefaultCameraId());
    if (c == nullptr) c = cams.GetDefault();
    Views_ApplyCamera(x, y, w, h, angle, c);
    if (c != nullptr) cams.SetActive(c->GetID());
    return previous;
}

void Views_ApplyCamera(float x, float y, float w, float h, float angle, CCamera* c)
{
    if (c == nullptr) return;
    if (c->Is2D()) {
        auto close = [](float a, float b) { return std::fabs(a - b) <= k_epsilon; };
        for (CachedCamera& e : g.cache) {
            if (e.stamp < 0 || !close(e.h, h) || !close(e.w, w) || !close(e.x, x) || !close(e.y, y) ||
                !close(e.angle, angle))
                continue;
            e.stamp = g.frame_number;
            c->SetX(e.x);
            c->SetY(e.y);
            c->SetWidth(e.w);
            c->SetHeight(e.h);
            c->SetAngle(e.angle);
            c->SetViewMat(e.view);
            c->SetProjMat(e.proj);
            c->SetDirty(false);
            c->Apply();
            return;
        }
        c->SetX(x);
        c->SetY(y);
        c->SetWidth(w);
        c->SetHeight(h);
        c->SetAngle(angle);
        c->BuildOrthoView(x + w / 2, y + h / 2);
        c->Apply();
        CachedCamera* slot = nullptr;
        for (CachedCamera& e : g.cache)
            if (e.stamp < 0) {
                slot = &e;
                break;
            }
        if (slot == nullptr) {
            for (CachedCamera& e : g.cache)
                if (e.stamp < g.frame_number + 1 && (slot == nullptr || e.stamp < slot->stamp)) slot = &e;
        }
        if (slot != nullptr) *slot = CachedCamera{x, y, w, h, angle, c->GetViewMat(), c->GetProjMat(), g.frame_number};
        return;
    }
    // Perspective: the eye stands back by the width. The height is positive (+h / w): the
    // device projection already turns y downwards, and a negative one draws upside down.
    const float cx = x + w / 2, cy = y + h / 2;
    const float a = -angle * 3.14159265f / 180.0f;
    gfx::Matrix view, proj;
    gfx::Matrix_BuildLookAt(&view, {cx, cy, -w}, {cx, cy, 0}, {std::sin(a), std::cos(a), 0});
    gfx::Matrix_BuildPerspective(&proj, 1.0f, h / w, 1.0f, 32000.0f);
    c->SetViewMat(view);
    c->SetProjMat(proj);
    c->SetX(x);
    c->SetY(y);
    c->SetWidth(w);
    c->SetHeight(h);
    c->SetAngle(angle);
    c->SetDirty(false);
    c->Apply();
    gfx::Graphics_SetViewExtents(x, y, w, h, angle);
}

void Views_ComputeGuiMatrices(gfx::Matrix* view, gfx::Matrix* to_gui, float* sx, float* sy, float* ox, float* oy)
{
    *view = gfx::Matrix_Identity();
    *to_gui = gfx::Matrix_Identity();
    const float ww = float(window_w()), wh = float(window_h());
    ensure_app_size();
    const bool app = Surface_ApplicationEnabled();
    const float gw = g.gui_w >= 0 ? float(g.gui_w) : float(app ? g.app_w : window_w());
    const float gh = g.gui_h >= 0 ? float(g.gui_h) : float(app ? g.app_h : window_h());
    const DisplayRect r = Window_GetAppSurfaceRect();
    const float rw = float(r.right - r.left), rh = float(r.bottom - r.top);
    if (g.gui_max) {
        *ox = -std::floor(ww * 0.5f) + (g.gui_ox != k_unset_offset ? g.gui_ox : 0.0f);
        *oy = -std::floor(wh * 0.5f) + (g.gui_oy != k_unset_offset ? g.gui_oy : 0.0f);
        *sx = g.gui_sx;
        *sy = g.gui_sy;
    } else {
        *sx = gw > 0 ? rw / gw : 1.0f;
        *sy = gh > 0 ? rh / gh : 1.0f;
        *ox = -(rw * 0.5f);
        *oy = -(rh * 0.5f);
    }
    for (int row = 0; row < 3; ++row) {
        view->m[row * 4 + 0] *= *sx;
        view->m[row * 4 + 1] *= *sy;
    }
    view->m[12] += *ox;
    view->m[13] += *oy;
    view->m[14] += 16000.0f;
    to_gui->m[0] = 1.0f / *sx;
    to_gui->m[5] = 1.0f / *sy;
    to_gui->m[12] += -(ww * 0.5f + *ox) / *sx;
    to_gui->m[13] += -(wh * 0.5f + *oy) / *sy;
    to_gui->m[14] += -1.0f;
}

void Views_SetupGuiProjection()
{
    const int32_t ww = window_w(), wh = window_h();
    gfx::Graphics_SetViewport(0, 0, ww, wh);
    gfx::Matrix view, proj;
    float sx, sy, ox, oy;
    Views_ComputeGuiMatrices(&view, &g.window_to_gui, &sx, &sy, &ox, &oy);
    gfx::Matrix_BuildOrtho(&proj, float(ww), -float(wh), 1.0f, 32000.0f);
    gfx::Matrix_SetWorldViewProjection(nullptr, &view, &proj);
    gui_extents(sx, sy, ox, oy);
}

void Display_SetGuiTransform()
{
    gfx::Matrix view;
    float sx, sy, ox, oy;
    Views_ComputeGuiMatrices(&view, &g.window_to_gui, &sx, &sy, &ox, &oy);
    gfx::Matrix_Set(gfx::k_matrix_view, view);
    gui_extents(sx, sy, ox, oy);
}

void Display_SetGuiSize(int32_t width, int32_t height)
{
    g.gui_w = width;
    g.gui_h = height;
    g.gui_max = false;
    g.gui_ox = g.gui_oy = k_unset_offset;
    g.gui_sx = g.gui_sy = 1;
    if (g.drawing_gui) Display_SetGuiTransform();
}

void Display_GetGuiSize(int32_t* width, int32_t* height)
{
    *width = g.gui_w;
    *height = g.gui_h;
}

namespace {

int32_t gui_extent(bool horizontal)
{
    int32_t size = horizontal ? g.gui_w : g.gui_h;
    if (size < 0) {
        if (g.gui_max || !Surface_ApplicationEnabled()) {
            size = horizontal ? window_w() : window_h();
        } else {
            ensure_app_size();
            size = horizontal ? g.app_w : g.app_h;
        }
    }
    float scale = horizontal ? g.gui_sx : g.gui_sy;
    if (scale == 0) scale = 1;
    // A script may set any scale: a quotient outside the integer range (or not a number) is
    // held to it rather than converted out of range.
    const double extent = std::trunc(double(float(size) / scale));
    if (!(extent == extent)) return 0;
    return int32_t(std::clamp(extent, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

void Display_SetApplicationSurfaceEnabled(bool on)
{
    if (Surface_ApplicationEnabled()) {
        const int32_t app = Surface_GetApplicationSurface();
        if (Surface_Exists(app)) {
            g.restore_w = Surface_GetWidth(app);
            g.restore_h = Surface_GetHeight(app);
        } else {
            ensure_app_size();
            g.restore_w = g.app_w;
            g.restore_h = g.app_h;
        }
    }
    Surface_SetApplicationEnabled(on);
}

int32_t Display_GetGuiWidth() { return gui_extent(true); }
int32_t Display_GetGuiHeight() { return gui_extent(false); }

void Display_SetGuiMaximise(int32_t argc, const float* args)
{
    g.gui_max = true;
    g.gui_ox = g.gui_oy = k_unset_offset;
    g.gui_sx = g.gui_sy = 1;
    g.gui_w = g.gui_h = -1;
    // Two arguments that are both -1 keep the default scales.
    const bool default_scales = argc >= 2 && args[0] == -1 && args[1] == -1;
    if (argc >= 1 && !default_scales) g.gui_sx = args[0];
    if (argc >= 2 && !default_scales) g.gui_sy = args[1];
    if (argc >= 3) g.gui_ox = args[2];
    if (argc >= 4) g.gui_oy = args[3];
    if (g.drawing_gui) Display_SetGuiTransform();
}

void RoomFrame_FillSurfaceHooks(SurfaceHooks* hooks)
{
    hooks->set_active_camera = [](float x, float y, float w, float h, float angle) {
        Views_SetActiveCamera(x, y, w, h, angle);
    };
    hooks->apply_camera = [](float x, float y, float w, float h, float angle, CCamera* camera) {
        if (camera == nullptr) gfx::Graphics_SetView2D(x, y, w, h, angle);
        else Views_ApplyCamera(x, y, w, h, angle, camera);
    };
    hooks->setup_gui_projection = Views_SetupGuiProjection;
    hooks->gui_drawing = [] { return g.drawing_gui; };
}
