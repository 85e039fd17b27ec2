// The view-port table the room drawing fills each frame, the letterbox around the application
// surface, and window points turned into room points through the views (and back).
#include <cmath>

#include "engine/draw/camera.h"
#include "engine/draw/display.h"
#include "engine/draw/surface.h"
#include "engine/gfx/graphics_device.h"

namespace {

struct ViewPort {
    bool active = false;
    float view_x = 0, view_y = 0, view_w = 0, view_h = 0;
    float port_x = 0, port_y = 0, port_w = 0, port_h = 0;
    float extra = 0;
    int32_t extra_int = 0;
    int32_t camera = -1;
};
constexpr int32_t k_ports = 32;
ViewPort g_ports[k_ports];
int32_t g_active_count = 0;

// Truncation toward zero that gives 0 for values no integer holds (a zero-width window).
int32_t Trunc(double v)
{
    if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483649.0) return 0;
    return int32_t(v);
}

// The letterbox inputs: application surface size (aw, ah), back buffer (bw, bh) and whether the
// surface is drawn aspect-kept (both the keep-aspect flag and the surface are on).
struct Frame {
    float aw, ah, bw, bh;
    bool letterboxed;
};

}  // namespace

bool Display_ApplicationSurfaceSize(int32_t* width, int32_t* height)
{
    const int32_t id = Surface_GetApplicationSurface();
    if (!Surface_ApplicationEnabled() || !Surface_Exists(id)) return false;
    *width = Surface_GetWidth(id);
    *height = Surface_GetHeight(id);
    return true;
}

namespace {

Frame CurrentFrame()
{
    const DisplayServices& s = Display_Services();
    Frame f{};
    f.bw = float(gfx::Graphics_GetWindowWidth());
    f.bh = float(gfx::Graphics_GetWindowHeight());
    int32_t aw = 0, ah = 0;
    const bool surface = s.app_surface ? s.app_surface(&aw, &ah) : Display_ApplicationSurfaceSize(&aw, &ah);
    if (aw <= 0 || ah <= 0) {
        aw = int32_t(f.bw);
        ah = int32_t(f.bh);
    }
    f.aw = float(aw);
    f.ah = float(ah);
    f.letterboxed = surface && s.keep_aspect && s.keep_aspect() && aw > 0 && ah > 0;
    return f;
}

void ClientSize(int32_t* w, int32_t* h)
{
    if (const gfx::WindowState* ws = gfx::Window_GetState(); ws && ws->width > 0) {
        *w = ws->width;
        *h = ws->height;
        return;
    }
    *w = Window_GetClientWidth();
    *h = Window_GetClientHeight();
}

// A window point in port coordinates (the shared first step of every conversion).
void WindowToPort(int32_t x, int32_t y, int32_t* px, int32_t* py)
{
    const Frame f = CurrentFrame();
    int32_t ox, oy, cw, ch;
    Window_GetLetterboxOffsets(&ox, &oy);
    ClientSize(&cw, &ch);
    float sx = 1, sy = 1;
    if (Display_Services().port_scale) Display_Services().port_scale(&sx, &sy);
    *px = Trunc(double(x - ox) * (double(f.aw) / double(cw - 2 * ox) / double(sx)));
    *py = Trunc(double(y - oy) * (double(f.ah) / double(ch - 2 * oy) / double(sy)));
}

bool IsCandidate(int32_t view)
{
    const DisplayServices& s = Display_Services();
    return g_ports[view].active && (!s.view_on_screen || s.view_on_screen(view));
}

// The highest candidate view whose port holds the window point; -1 when none.
int32_t SearchViews(int32_t x, int32_t y)
{
    int32_t px, py;
    WindowToPort(x, y, &px, &py);
    for (int32_t v = 7; v >= 0; --v) {
        if (!IsCandidate(v)) continue;
        const ViewPort& p = g_ports[v];
        if (!(float(px) >= p.port_x && float(px) < p.port_x + p.port_w)) continue;
        if (float(py) >= p.port_y && float(py) < p.port_y + p.port_h) return v;
    }
    return -1;
}

bool AnyCandidate()
{
    for (int32_t v = 0; v < 8; ++v)
        if (IsCandidate(v)) return true;
    return false;
}

// Through a perspective camera the inverse view-projection of a port point is a ray, not a
// point: read as an orthographic camera is read (x and y of the point at depth 0, undivided), it
// gives a point on the near plane scaled by the plane's distance, a few room units that hardly
// move with the pointer. The room point under the pointer is where the ray meets the room's
// plane z = 0, as the board's own pointer ray finds it; false when the ray runs along the plane
// or the matrix gives no finite point.
bool PerspectivePointToRoom(const float* m, float nx, float ny, int32_t* room_x, int32_t* room_y)
{
    double at[2][3];
    for (int i = 0; i < 2; ++i) {
        const double z = double(i);
        const double w = double(m[3]) * nx + double(m[7]) * ny + double(m[11]) * z + double(m[15]);
        if (w == 0.0) return false;
        for (int c = 0; c < 3; ++c)
            at[i][c] = (double(m[c]) * nx + double(m[4 + c]) * ny + double(m[8 + c]) * z + double(m[12 + c])) / w;
    }
    const double dz = at[1][2] - at[0][2];
    if (dz == 0.0) return false;
    const double t = -at[0][2] / dz;
    const double x = at[0][0] + (at[1][0] - at[0][0]) * t;
    const double y = at[0][1] + (at[1][1] - at[0][1]) * t;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    *room_x = Trunc(x + 0.5);
    *room_y = Trunc(y + 0.5);
    return true;
}

}  // namespace

void Window_InitViewPorts()
{
    // A game starts with the application surface as a fresh runner has it (on, drawn, no resize
    // pending), whatever the last game on this runner did.
    Surface_ResetApplicationState();
    for (ViewPort& p : g_ports) p = ViewPort{};
    g_active_count = 0;
}

void Window_SetViewPort(int32_t index, float port_x, float port_y, float port_w, float port_h, float view_x,
                        float view_y, float view_w, float view_h, float extra, int32_t extra_int, int32_t camera)
{
    if (index < 0 || index >= k_ports) return;
    ViewPort& p = g_ports[index];
    if (!p.active) ++g_active_count;
    p = ViewPort{true, view_x, view_y, view_w, view_h, port_x, port_y, port_w, port_h, extra, extra_int, camera};
}

void Window_ClearViewPort(int32_t index)
{
    if (index < 0 || index >= k_ports) return;
    if (g_ports[index].active) --g_active_count;
    g_ports[index].active = false;
}

int32_t Window_ActiveViewPorts() { return g_active_count; }

void Window_GetLetterboxOffsets(int32_t* x, int32_t* y)
{
    *x = *y = 0;
    const Frame f = CurrentFrame();
    if (!f.letterboxed) return;
    const float a = f.aw / f.ah;
    if (f.bh > f.bw / a) *y = Trunc((f.bh - f.ah / f.aw * f.bw) * 0.5f);
    else *x = Trunc((f.bw - a * f.bh) * 0.5f);
}

DisplayRect Window_GetAppSurfaceRect()
{
    const Frame f = CurrentFrame();
    if (!f.letterboxed) return {0, 0, int32_t(f.bw), int32_t(f.bh)};
    const float a = f.aw / f.ah;
    if (f.bh > f.bw / a) {
        const float e = f.ah / f.aw * f.bw;
        const int32_t top = Trunc((f.bh - e) * 0.5f);
        return {0, top, int32_t(f.bw), Trunc(e + float(top))};
    }
    const int32_t left = Trunc((f.bw - a * f.bh) * 0.5f);
    return {left, 0, Trunc(a * f.bh + float(left)), int32_t(f.bh)};
}

bool Window_PointToRoom(int32_t view, int32_t x, int32_t y, int32_t* room_x, int32_t* room_y)
{
    if (view < 0 || view >= k_ports) return false;
    const ViewPort& p = g_ports[view];
    if (!p.active || p.port_w == 0 || p.port_h == 0) return false;
    int32_t px, py;
    WindowToPort(x, y, &px, &py);
    px -= Trunc(p.port_x);
    py -= Trunc(p.port_y);
    CCamera* camera = CameraManager().Find(p.camera);
    if (!camera) {
        *room_x = px;
        *room_y = py;
        return true;
    }
    if (camera->IsDirty()) camera->Rebuild();
    const float nx = float(px) / p.port_w * 2.0f - 1.0f;
    const float ny = float(py) / p.port_h * 2.0f - 1.0f;
    const float* m = camera->GetInvViewProjMat().m;
    if (camera->GetProjMat().m[11] != 0.0f && PerspectivePointToRoom(m, nx, ny, room_x, room_y)) return true;
    *room_x = Trunc(m[0] * nx + m[4] * ny + m[12] + 0.5f);
    *room_y = Trunc(m[1] * nx + m[5] * ny + m[13] + 0.5f);
    return true;
}

void Window_RoomToPort(int32_t view, float x, float y, int32_t* port_x, int32_t* port_y)
{
    *port_x = Trunc(std::nearbyint(x));
    *port_y = Trunc(std::nearbyint(y));
    // Only a view registered this frame is projected: its port and camera are the ones being
    // drawn, so a read-back through it finds the pixel the room point was drawn at.
    if (view < 0 || view >= k_ports) return;
    const ViewPort& p = g_ports[view];
    if (!p.active || p.view_w == 0 || p.view_h == 0) return;
    CCamera* camera = CameraManager().Find(p.camera);
    if (!camera) return;
    const float* m = camera->GetViewProjMat().m;
    const float w = m[3] * x + m[7] * y + m[15];
    const float nx = (m[0] * x + m[4] * y + m[12]) / w;
    const float ny = (m[1] * x + m[5] * y + m[13]) / w;
    *port_x = Trunc((nx * 0.5f + 0.5f) * p.port_w + p.port_x);
    *port_y = Trunc((ny * 0.5f + 0.5f) * p.port_h + p.port_y);
}

void Window_ToRoom(int32_t x, int32_t y, int32_t* room_x, int32_t* room_y)
{
    int32_t ox, oy;
    Window_GetLetterboxOffsets(&ox, &oy);
    int32_t rw = 0, rh = 0;
    const DisplayServices& s = Display_Services();
    if (!s.room_size || !s.room_size(&rw, &rh)) {
        *room_x = x - ox;
        *room_y = y - oy;
        return;
    }
    if (AnyCandidate()) {
        const int32_t view = SearchViews(x, y);
        if (view >= 0 && Window_PointToRoom(view, x, y, room_x, room_y)) return;
    }
    int32_t cw, ch;
    ClientSize(&cw, &ch);
    *room_x = Trunc(double(x - ox) * double(rw) / double(cw - 2 * ox));
    *room_y = Trunc(double(y - oy) * double(rh) / double(ch - 2 * oy));
}

int32_t Window_ViewAtPoint(int32_t x, int32_t y)
{
    const DisplayServices& s = Display_Services();
    int32_t rw, rh;
    if (!s.room_size || !s.room_size(&rw, &rh) || !AnyCandidate()) return -1;
    return SearchViews(x, y);
}

namespace {

void DeviceMouse(int32_t device, int32_t* x, int32_t* y)
{
    *x = *y = 0;
    if (device < 0 || device > 9) return;
    const DisplayServices& s = Display_Services();
    int32_t wx = 0, wy = 0;
    if (s.mouse_position) s.mouse_position(device, &wx, &wy);
    int32_t rw, rh;
    if (!s.room_size || !s.room_size(&rw, &rh)) {
        *x = wx;
        *y = wy;
        return;
    }
    Window_ToRoom(wx, wy, x, y);
}

void ViewMouse(int32_t view, int32_t* x, int32_t* y)
{
    int32_t wx = 0, wy = 0;
    if (Display_Services().mouse_position) Display_Services().mouse_position(0, &wx, &wy);
    *x = *y = 0;
    Window_PointToRoom(view, wx, wy, x, y);
}

}  // namespace

int32_t Window_DeviceMouseRoomX(int32_t device)
{
    int32_t x, y;
    DeviceMouse(device, &x, &y);
    return x;
}

int32_t Window_DeviceMouseRoomY(int32_t device)
{
    int32_t x, y;
    DeviceMouse(device, &x, &y);
    return y;
}

int32_t Window_ViewMouseX(int32_t view)
{
    int32_t x, y;
    ViewMouse(view, &x, &y);
    return x;
}

int32_t Window_ViewMouseY(int32_t view)
{
    int32_t x, y;
    ViewMouse(view, &x, &y);
    return y;
}
