// The window and display state scripts see: size, place, fullscreen and border, caption,
// colour, cursor, mouse lock, size limits, monitors and frame-timing settings, carried out on
// the platform window (the headless window answers them like a real one).
#include "engine/draw/display.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/console.h"
#include "engine/core/timing.h"
#include "engine/gfx/graphics_device.h"
#include "platform/window/window.h"

using platform::window::FrameExtents;
using platform::window::IWindow;
using platform::window::IWindowSystem;
using platform::window::Rect;
using platform::window::WindowStyle;

namespace {

struct DisplayState {
    std::string caption;
    uint32_t colour = 0xFF000000u;
    int32_t cursor = 0;
    bool mouse_locked = false;
    int32_t lock_settle = 0;
    bool bordered = true;  // the current style is the bordered style
    bool resizable = false;
    int32_t requested_width = 0, requested_height = 0;
    bool changed = false;
    int32_t default_width = 640, default_height = 480;
    int32_t timing_method = 1;
    int32_t min_width = 0, max_width = 0, min_height = 0, max_height = 0;
};
DisplayState g;
DisplayServices g_services;

IWindow* Win() { return g_services.window ? g_services.window() : nullptr; }
IWindowSystem* System() { return g_services.window_system ? g_services.window_system() : nullptr; }
bool Wallpaper() { return g_services.wallpaper_mode && g_services.wallpaper_mode(); }
int32_t& PendingDisplayChange() { return gfx::Graphics_Pacing().display_reset_countdown; }

gfx::WindowState* GfxWindow() { return gfx::Window_GetState(); }

// The outer rectangle of the window: the client area grown by its decorations.
Rect OuterRect(IWindow* w)
{
    const Rect c = w->ClientRect();
    const FrameExtents f = w->Frame();
    return {c.x - f.left, c.y - f.top, c.width + f.left + f.right, c.height + f.top + f.bottom};
}

void ApplyStyle(bool bordered)
{
    IWindow* w = Win();
    if (!w) return;
    WindowStyle s = w->Style();
    s.decorated = bordered;
    s.resizable = bordered && g.resizable;
    // The client area keeps its place and size; the decorations grow or shrink around it.
    const Rect client = w->ClientRect();
    w->SetStyle(s);
    w->SetClientRect(client);
}

// The size of the display the window opens on: the device's, else the primary display's.
void DisplaySize(int32_t* width, int32_t* height)
{
    *width = gfx::Graphics_GetDisplayWidth();
    *height = gfx::Graphics_GetDisplayHeight();
    if ((*width > 0 && *height > 0) || !System()) return;
    for (const platform::window::DisplayInfo& d : System()->Displays()) {
        if (!d.primary) continue;
        *width = d.bounds.width;
        *height = d.bounds.height;
    }
}

// A client size that fits on the display. Windows holds a top-level window to its largest
// tracking size (about the screen), and a window larger than the display would put the game's
// edges (its buttons, its menus) where the player cannot see or reach them. The size shrinks
// with its shape kept, so the picture fills it without bars. The decorations may still reach
// past the display's edges, as a full-size window's do on Windows: Window_Center keeps the client
// area on the display first.
void FitToDisplay(int32_t* width, int32_t* height)
{
    int32_t dw = 0, dh = 0;
    DisplaySize(&dw, &dh);
    if (dw <= 0 || dh <= 0 || (*width <= dw && *height <= dh)) return;
    const double wide = double(*width) * double(dh), tall = double(*height) * double(dw);
    if (wide >= tall) {
        *height = std::clamp(int32_t(std::lround(double(*height) * dw / *width)), 1, dh);
        *width = dw;
    } else {
        *width = std::clamp(int32_t(std::lround(double(*width) * dh / *height)), 1, dw);
        *height = dh;
    }
}

void ApplySizeLimits()
{
    if (IWindow* w = Win()) w->SetSizeLimits(g.min_width, g.min_height, g.max_width, g.max_height);
}

}  // namespace

void Display_SetServices(const DisplayServices& services) { g_services = services; }
const DisplayServices& Display_Services() { return g_services; }

void Display_ResetState()
{
    g = DisplayState{};
    if (IWindow* w = Win()) {
        const WindowStyle s = w->Style();
        g.bordered = s.decorated || s.fullscreen;
        g.resizable = s.resizable;
        g.caption = w->Caption();
    }
}

int32_t Window_GetClientWidth()
{
    if (IWindow* w = Win()) return w->ClientRect().width;
    DebugConsole().Output("GetClientRect failed (%d)\n", 0);
    return 0;
}

int32_t Window_GetClientHeight()
{
    if (IWindow* w = Win()) return w->ClientRect().height;
    return 0;
}

int32_t Window_GetClientX() { return Win() ? Win()->ClientRect().x : 0; }
int32_t Window_GetClientY() { return Win() ? Win()->ClientRect().y : 0; }

void Window_SetPosition(int32_t x, int32_t y)
{
    IWindow* w = Win();
    if (!w || Window_GetFullscreen() || Wallpaper()) return;
    Rect c = w->ClientRect();
    c.x = x;
    c.y = y;
    w->SetClientRect(c);
}

void Window_SetSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0) return;
    g.requested_width = width;
    g.requested_height = height;
    FitToDisplay(&width, &height);
    IWindow* w = Win();
    gfx::WindowState* ws = GfxWindow();
    if (ws) {
        ws->pending_width = width;
        ws->pending_height = height;
    }
    if (!w) {
        DebugConsole().Output("GetClientRect failed (%d)\n", 0);
        return;
    }
    const Rect c = w->ClientRect();
    if ((c.width == width && c.height == height) || Window_GetFullscreen()) return;
    int32_t& pending = PendingDisplayChange();
    if (pending != 1 && pending <= 10) pending = 10;
    g.changed = true;
    if (gfx::Graphics_WindowHooks().resize_client) {
        gfx::Window_ApplyPendingSize();
    } else {
        // Without the runner's resize hook the window is sized here, keeping its corner.
        w->SetClientRect({c.x, c.y, width, height});
        if (ws) {
            ws->width = width;
            ws->height = height;
        }
    }
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    g.changed = true;
}

void Window_Center()
{
    IWindow* w = Win();
    if (!w || Window_GetFullscreen() || Wallpaper()) return;
    int32_t dw = 0, dh = 0;
    DisplaySize(&dw, &dh);
    const Rect outer = OuterRect(w);
    const FrameExtents f = w->Frame();
    Rect c = w->ClientRect();
    c.x = (dw - outer.width) / 2 + f.left;
    c.y = (dh - outer.height) / 2 + f.top;
    // A window whose decorations do not fit beside its client area keeps the client area (the
    // game's picture) on the display and lets the decorations reach past its edges.
    if (c.width <= dw) c.x = std::clamp(c.x, 0, dw - c.width);
    if (c.height <= dh) c.y = std::clamp(c.y, 0, dh - c.height);
    w->SetClientRect(c);
}

bool Window_GetFullscreen()
{
    const gfx::WindowState* ws = GfxWindow();
    return ws && ws->fullscreen_requested;
}

void Window_SetFullscreen(bool on)
{
    gfx::WindowState* ws = GfxWindow();
    if (!ws || ws->fullscreen_requested == on) return;
    if (on) {
        ws->windowed_width = gfx::Graphics_GetWindowWidth();
        ws->windowed_height = gfx::Graphics_GetWindowHeight();
    }
    ws->fullscreen_requested = on;
    if (ws->borderless) {
        // Borderless fullscreen is a borderless window; leaving it brings the border back.
        g.bordered = !on;
        ApplyStyle(!on);
    } else {
        g.changed = true;
    }
    PendingDisplayChange() = 10;
}

void Window_EnableBorderlessFullscreen(bool on)
{
    if (gfx::WindowState* ws = GfxWindow()) ws->borderless = on;
}

bool Window_GetBorderlessFullscreen()
{
    const gfx::WindowState* ws = GfxWindow();
    return ws && ws->borderless;
}

bool Window_GetShowBorder() { return g.bordered; }

void Window_SetShowBorder(bool show)
{
    if (show == g.bordered) return;
    g.bordered = show;
    if (Window_GetFullscreen()) return;
    ApplyStyle(show);
    PendingDisplayChange() = 10;
}

void Window_SetCaption(const char* text)
{
    g.caption = text ? text : "";
    Window_ApplyCaption();
}

const std::string& Window_GetCaption() { return g.caption; }

void Window_ApplyCaption()
{
    if (IWindow* w = Win()) w->SetCaption(g.caption);
}

void Window_SetColour(uint32_t colour) { g.colour = (colour & 0xFFFFFFu) | 0xFF000000u; }
uint32_t Window_GetColour() { return g.colour & 0xFFFFFFu; }

int32_t Window_CursorIndex(int32_t cursor)
{
    switch (cursor) {
        case 0: case -2: return 0;
        case -1: case -5: return 1;
        case -3: return 2;
        case -4: return 3;
        case -6: return 4;
        case -7: return 5;
        case -8: return 6;
        case -9: return 7;
        case -10: return 8;
        case -11: return 9;
        case -12: case -21: return 10;
        case -13: case -14: case -15: case -16: case -17: case -18: return 11;
        case -19: return 12;
        case -22: return 14;
        default: return -1;
    }
}

void Window_SetCursor(int32_t cursor)
{
    g.cursor = cursor;
    const int32_t index = g.mouse_locked ? 1 : Window_CursorIndex(cursor);
    if (index < 0) return;
    if (g_services.show_cursor && !g_services.show_cursor()) return;
    if (IWindow* w = Win()) w->SetCursorShape(platform::window::CursorShape(index));
}

int32_t Window_GetCursor() { return g.cursor; }

void Window_SetMouseLocked(bool locked)
{
    if (locked == g.mouse_locked) return;
    g.lock_settle = 10;
    g.mouse_locked = locked;
    Window_SetCursor(g.cursor);
}

bool Window_GetMouseLocked() { return g.mouse_locked; }
int32_t& Window_LockSettleCount() { return g.lock_settle; }

void Window_SetMousePos(int32_t x, int32_t y)
{
    IWindow* w = Win();
    if (!w || !w->HasFocus()) return;
    w->WarpMouse(x, y);
}

int32_t Window_GetMouseX()
{
    int32_t x = 0, y = 0;
    if (g_services.mouse_position) g_services.mouse_position(0, &x, &y);
    return x;
}

int32_t Window_GetMouseY()
{
    int32_t x = 0, y = 0;
    if (g_services.mouse_position) g_services.mouse_position(0, &x, &y);
    return y;
}

int32_t Window_GetMouseDeltaX()
{
    int32_t x = 0, y = 0;
    if (g_services.mouse_delta) g_services.mouse_delta(&x, &y);
    return x;
}

int32_t Window_GetMouseDeltaY()
{
    int32_t x = 0, y = 0;
    if (g_services.mouse_delta) g_services.mouse_delta(&x, &y);
    return y;
}

void Window_SetMinWidth(int32_t v) { g.min_width = v; ApplySizeLimits(); }
void Window_SetMaxWidth(int32_t v) { g.max_width = v; ApplySizeLimits(); }
void Window_SetMinHeight(int32_t v) { g.min_height = v; ApplySizeLimits(); }
void Window_SetMaxHeight(int32_t v) { g.max_height = v; ApplySizeLimits(); }

void Window_GetSizeLimits(int32_t* min_width, int32_t* max_width, int32_t* min_height, int32_t* max_height)
{
    *min_width = g.min_width;
    *max_width = g.max_width;
    *min_height = g.min_height;
    *max_height = g.max_height;
}

void Window_SetDefaultSize(int32_t width, int32_t height)
{
    g.default_width = width;
    g.default_height = height;
}
int32_t Window_GetDefaultWidth() { return g.default_width; }
int32_t Window_GetDefaultHeight() { return g.default_height; }

void Window_GetRequestedSize(int32_t* width, int32_t* height)
{
    *width = g.requested_width;
    *height = g.requested_height;
}

bool Window_TakeChangedFlag()
{
    const bool was = g.changed;
    g.changed = false;
    return was;
}

// The sleep margin is the frame loop's: the last milliseconds of each precise sleep poll.
int32_t Display_GetSleepMargin() { return Timing_GetSleepMargin(); }
void Display_SetSleepMargin(int32_t ms) { Timing_SetSleepMargin(ms < 0 ? 0 : ms); }
int32_t Display_GetTimingMethod() { return g.timing_method; }

void Display_SetTimingMethod(int32_t method)
{
    if (method < 0 || method > 2) return;
    g.timing_method = method;
    if (g_services.timing_method_changed) g_services.timing_method_changed(method);
}

void Display_Reset(int32_t antialias, bool vsync)
{
    gfx::Graphics_SetAntialias(antialias & 0xFF);
    gfx::Graphics_SetVsync(vsync);
    PendingDisplayChange() = 1;
}

bool Display_GetMousePosition(int32_t* x, int32_t* y)
{
    *x = *y = 0;
    return System() && System()->GlobalMousePosition(x, y);
}

void Display_SetMousePosition(int32_t x, int32_t y)
{
    IWindow* w = Win();
    if (!w || !w->HasFocus()) return;
    const Rect c = w->ClientRect();
    w->WarpMouse(x - c.x, y - c.y);
}

int32_t Display_EnumMonitors(double x1, double y1, double x2, double y2, std::vector<MonitorRecord>* out)
{
    out->clear();
    if (!System()) return 0;
    for (const platform::window::DisplayInfo& d : System()->Displays()) {
        const double left = d.bounds.x, top = d.bounds.y;
        const double right = left + d.bounds.width, bottom = top + d.bounds.height;
        MonitorRecord r{};
        if (x2 > left && x1 < right && y2 > top && y1 < bottom) {
            r.visible[0] = std::max(x1, left);
            r.visible[1] = std::max(y1, top);
            r.visible[2] = std::min(x2, right);
            r.visible[3] = std::min(y2, bottom);
        }
        r.monitor[0] = left;
        r.monitor[1] = top;
        r.monitor[2] = right;
        r.monitor[3] = bottom;
        out->push_back(r);
    }
    return int32_t(out->size());
}

int32_t Monitor_FindBest(int32_t x, int32_t y, int32_t width, int32_t height, const std::vector<DisplayRect>& monitors,
                         bool allow_nearest)
{
    const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
    int32_t best = -1;
    int64_t best_area = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const DisplayRect& m = monitors[i];
        const int64_t w = std::min<int64_t>(right, m.right) - std::max<int64_t>(x, m.left);
        const int64_t h = std::min<int64_t>(bottom, m.bottom) - std::max<int64_t>(y, m.top);
        if (w <= 0 || h <= 0) continue;
        if (best < 0 || w * h > best_area) {
            best = int32_t(i);
            best_area = w * h;
        }
    }
    if (best >= 0 || !allow_nearest) return best;
    double best_distance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < monitors.size(); ++i) {
        const DisplayRect& m = monitors[i];
        // The gap between the two rectangles along each axis (0 where they overlap on it).
        const double dx = double(std::max<int64_t>({0, m.left - right, int64_t(x) - m.right}));
        const double dy = double(std::max<int64_t>({0, m.top - bottom, int64_t(y) - m.bottom}));
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (distance < best_distance) {
            best_distance = distance;
            best = int32_t(i);
        }
    }
    return best;
}

void Window_KeepOnMonitor()
{
    IWindow* w = Win();
    if (!w || !System()) return;
    std::vector<DisplayRect> monitors;
    for (const platform::window::DisplayInfo& d : System()->Displays())
        monitors.push_back({d.bounds.x, d.bounds.y, d.bounds.x + d.bounds.width, d.bounds.y + d.bounds.height});
    const Rect c = w->ClientRect();
    const gfx::WindowState* ws = GfxWindow();
    const int32_t width = ws && ws->width > 0 ? ws->width : c.width;
    const int32_t height = ws && ws->height > 0 ? ws->height : c.height;
    if (Monitor_FindBest(c.x, c.y, width, height, monitors, false) >= 0) return;
    const int32_t nearest = Monitor_FindBest(c.x, c.y, width, height, monitors, true);
    if (nearest < 0) return;
    const DisplayRect& m = monitors[size_t(nearest)];
    int32_t x = c.x, y = c.y;
    if (x + width < m.left) x = m.left;
    else if (x > m.right) x = m.right - width;
    if (y + height < m.top) y = m.top;
    else if (y > m.bottom) y = m.bottom - height;
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    g.changed = true;
}
