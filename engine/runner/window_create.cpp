// Creating and destroying the game window: its size on the screen, its styles, and its hooks into the graphics layer.
#include <algorithm>

#include "engine/core/console.h"
#include "engine/datafile/format/chunk_format.h"
#include "engine/datafile/game_data.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "engine/runner/window.h"
#include "engine/runner/window_input.h"

using platform::window::CursorShape;
using platform::window::DisplayInfo;
using platform::window::FrameExtents;
using platform::window::Rect;
using platform::window::WindowStyle;

namespace {

RunnerWindow g_window;

// The display records, with a stand-in primary display when the system lists none.
std::vector<DisplayInfo> displays_of(platform::window::IWindowSystem& system) {
    std::vector<DisplayInfo> d = system.Displays();
    if (d.empty()) {
        DisplayInfo only;
        only.bounds = {0, 0, 640, 480};
        only.primary = true;
        d.push_back(only);
    }
    return d;
}

size_t primary_index(const std::vector<DisplayInfo>& displays) {
    for (size_t i = 0; i < displays.size(); ++i)
        if (displays[i].primary) return i;
    return 0;
}

// The display holding the window's centre, else the primary one.
size_t display_of_window(const std::vector<DisplayInfo>& displays) {
    if (g_window.window) {
        const Rect r = g_window.window->ClientRect();
        const int32_t cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        for (size_t i = 0; i < displays.size(); ++i) {
            const Rect& b = displays[i].bounds;
            if (cx >= b.x && cx < b.x + b.width && cy >= b.y && cy < b.y + b.height) return i;
        }
    }
    return primary_index(displays);
}

// The refresh rate and index of the display the window is on, asked of the window system only
// when nothing is known or the window has moved or been sized since (see RunnerWindow).
int32_t refresh_display() {
    const Rect rect = g_window.window ? g_window.window->ClientRect() : Rect{};
    if (!g_window.refresh_known || !(rect == g_window.refresh_rect)) {
        const std::vector<DisplayInfo> d = displays_of(*g_window.system);
        const size_t i = display_of_window(d);
        g_window.refresh_hz = d[i].refresh_hz;
        g_window.refresh_display = int32_t(i);
        g_window.refresh_rect = rect;
        g_window.refresh_known = true;
    }
    return g_window.refresh_display;
}

// Wallpaper mode: the rectangle the window covers, by the monitor choice of the command line.
// With no monitor at all the primary screen stands in.
Rect wallpaper_rect(const RunnerWindow& w, int32_t sw, int32_t sh) {
    if (w.monitors.empty()) return {0, 0, sw, sh};
    const LaunchOptions& launch = Launch_Options();
    if (launch.monitor_mode == 2) {
        int32_t left = w.monitors[0].x, top = w.monitors[0].y, right = left, bottom = top;
        for (const Rect& m : w.monitors) {
            left = std::min(left, m.x);
            top = std::min(top, m.y);
            right = std::max(right, m.x + m.width);
            bottom = std::max(bottom, m.y + m.height);
        }
        return {left, top, right - left, bottom - top};
    }
    if (launch.monitor_mode == 1 && launch.monitor_index >= 0 && launch.monitor_index < int32_t(w.monitors.size()))
        return w.monitors[size_t(launch.monitor_index)];
    return w.monitors[size_t(w.primary_monitor)];
}

void centre_on_display(platform::window::IWindow& window) {
    const std::vector<DisplayInfo> d = displays_of(*g_window.system);
    const Rect& b = d[display_of_window(d)].bounds;
    Rect r = window.ClientRect();
    r.x = b.x + (b.width - r.width) / 2;
    r.y = b.y + (b.height - r.height) / 2;
    window.SetClientRect(r);
}

// What the graphics layer asks of the window.
void install_graphics_hooks() {
    gfx::WindowHooks& h = gfx::Graphics_WindowHooks();
    h.show_window = [] {
        if (g_window.window) g_window.window->Show();
    };
    h.process_messages = [] { ProcessMessages(); };
    h.apply_window_mode = [](bool fullscreen, int width, int height, bool centre) {
        platform::window::IWindow* win = g_window.window.get();
        if (!win) return;
        WindowStyle style = Window_PlatformStyle(g_window.block.current_style);
        style.fullscreen = fullscreen;
        win->SetStyle(style);
        // Going fullscreen or back can change the display's mode.
        g_window.refresh_known = false;
        if (fullscreen) return;
        Rect r = win->ClientRect();
        r.width = width;
        r.height = height;
        win->SetClientRect(r);
        if (centre) centre_on_display(*win);
    };
    h.resize_client = [](int width, int height) {
        if (!g_window.window) return;
        Rect r = g_window.window->ClientRect();
        r.width = width;
        r.height = height;
        g_window.window->SetClientRect(r);
    };
    h.refresh_info = [](double* composition, int* frequency, int* monitor) {
        *composition = 0;
        *frequency = int(Display_GetFrequency());
        if (g_window.system) *monitor = int(refresh_display());
    };
    h.monitor_size = [](int* width, int* height) {
        if (!g_window.system) return;
        const std::vector<DisplayInfo> d = displays_of(*g_window.system);
        const Rect& b = d[display_of_window(d)].bounds;
        *width = b.width;
        *height = b.height;
    };
}

}  // namespace

RunnerWindow& Window_Record() { return g_window; }

platform::window::WindowStyle Window_PlatformStyle(uint32_t style) {
    WindowStyle s;
    s.decorated = (style & k_WS_CAPTION) == k_WS_CAPTION;
    s.resizable = s.decorated && (style & k_WS_THICKFRAME) != 0;
    return s;
}

void Window_SetSystem(platform::window::IWindowSystem* system) {
    g_window.system = system;
    g_window.refresh_known = false;
}
platform::window::IWindow* Window_Platform() { return g_window.window.get(); }
void* Window_NativeHandle() { return g_window.window ? g_window.window->NativeHandle() : nullptr; }
int32_t& Window_PendingResizeCount() { return gfx::Graphics_Pacing().display_reset_countdown; }

void Window_FitToScreen(int32_t* width, int32_t* height, int32_t sw, int32_t sh, int32_t caption, bool keep_aspect) {
    // The ratios and products are single precision and truncated, as the window sizes always were.
    if (*width > sw) {
        if (keep_aspect) *height = int32_t(float(*height) * (float(sw) / float(*width)));
        *width = sw;
    }
    const int32_t room = sh - caption;
    if (*height > room) {
        if (keep_aspect) *width = int32_t(float(*width) * (float(room) / float(*height)));
        *height = room;
    }
}

bool Window_Create(int32_t width, int32_t height) {
    RunnerWindow& w = g_window;
    DummyConsole& trace = StartupTraceConsole();
    GeneralHeader& header = GameData().header;
    const uint32_t flags = header.info_flags;
    Window_InputSink().Gamepads_Init();
    w.wallpaper = Launch_Options().wallpaper;

    // Without a window system there is nothing to create the window on.
    std::vector<DisplayInfo> displays;
    if (w.system) displays = displays_of(*w.system);
    const size_t primary = displays.empty() ? 0 : primary_index(displays);

    if (w.wallpaper) {
        w.monitors.clear();
        for (size_t i = 0; i < displays.size(); ++i) {
            if (i == primary) w.primary_monitor = int32_t(w.monitors.size());
            w.monitors.push_back(displays[i].bounds);
        }
    }
    int32_t sw = displays.empty() ? 640 : displays[primary].bounds.width;
    int32_t sh = displays.empty() ? 480 : displays[primary].bounds.height;
    WindowBlock& b = w.block;

    if (!w.block_inherited) {
        if (w.wallpaper) {
            const Rect r = wallpaper_rect(w, sw, sh);
            w.origin_x = r.x;
            w.origin_y = r.y;
            width = r.width;
            height = r.height;
            header.window_width = uint32_t(width);
            header.window_height = uint32_t(height);
            sw = width;
            sh = height;
        } else {
            const bool borderless = (flags & datafile::gen::k_flag_borderless) != 0;
            int32_t caption = 0;
            if (!borderless && w.system) {
                const FrameExtents f = w.system->FrameFor({true, true, false});
                caption = f.top + f.bottom;
            }
            Window_FitToScreen(&width, &height, sw, sh, caption, (flags & datafile::gen::k_flag_keep_aspect) != 0);
        }
        b.client_width = b.outer_width = width;
        b.client_height = b.outer_height = height;
        b.windowed_style = (flags & datafile::gen::k_flag_resizable) ? k_WS_OVERLAPPEDWINDOW : k_WS_FIXEDWINDOW;
        b.borderless_style = k_WS_POPUP_SYSMENU;
        b.current_style = ((flags & datafile::gen::k_flag_borderless) || w.wallpaper) ? b.borderless_style : b.windowed_style;
        b.creation_style = b.current_style;
        if ((flags & datafile::gen::k_flag_fullscreen) || w.wallpaper) {
            b.creation_style = k_WS_POPUP;
            w.display.windowed_width = int32_t(header.window_width);
            w.display.windowed_height = int32_t(header.window_height);
        }
        w.initial_width = int32_t(header.window_width);
        w.initial_height = int32_t(header.window_height);
    } else {
        b.outer_width = b.client_width;
        b.outer_height = b.client_height;
        w.initial_width = b.client_width;
        w.initial_height = b.client_height;
        header.window_width = uint32_t(b.client_width);
        header.window_height = uint32_t(b.client_height);
    }

    // The client rectangle, and the outer one that the style's decorations make of it.
    Rect client;
    trace.Print("AdjustWindowRectEx\n");
    const WindowStyle style = Window_PlatformStyle(b.creation_style);
    const FrameExtents f = w.system ? w.system->FrameFor(style) : FrameExtents{};
    if (!w.block_inherited) {
        const int32_t left = (sw - width) / 2, top = (sh - height) / 2;
        const int32_t outer_left = left - f.left, outer_top = top - f.top;
        const int32_t outer_right = left + width + f.right, outer_bottom = top + height + f.bottom;
        const int32_t x = w.origin_x + (outer_left + sw - outer_right) / 2;
        const int32_t y = w.origin_y + (outer_top + sh - outer_bottom) / 2;
        b.outer_width = outer_right - outer_left;
        b.outer_height = outer_bottom - outer_top;
        b.x = x;
        b.y = y;
        client = {x + f.left, y + f.top, width, height};
    } else {
        w.display.windowed_width = b.saved_width;
        w.display.windowed_height = b.saved_height;
        b.outer_width = b.client_width + f.left + f.right;
        b.outer_height = b.client_height + f.top + f.bottom;
        client = {b.x, b.y, b.client_width, b.client_height};
    }

    trace.Print("CreateWindowEx\n");
    std::string error;
    platform::window::WindowDesc desc;
    desc.client = client;
    desc.style = style;
    desc.graphics = true;
    desc.visible = false;  // the graphics layer shows it at its first present
    if (w.system) w.window = w.system->CreateWindow(desc, &error);
    if (!w.window) {
        MainConsole().Print("Failed to create mainwindow\n");
        return false;
    }
    if (!w.block_inherited) b.window_handle = uint64_t(reinterpret_cast<uintptr_t>(w.window->NativeHandle()));

    w.window->SetCaption(header.display_name ? header.display_name : "");
    Window_ApplySizeLimits();
    if ((flags & datafile::gen::k_flag_show_cursor) && Game_Options().show_cursor) {
        w.current_cursor = CursorShape::Arrow;
        w.cursor_type = 0;
    } else {
        w.current_cursor = CursorShape::None;
        w.cursor_type = -1;
    }
    w.window->SetCursorShape(w.current_cursor);

    w.display.width = client.width;
    w.display.height = client.height;
    gfx::Window_SetState(&w.display);
    install_graphics_hooks();
    w.refresh_known = false;
    return true;
}

void Window_Destroy() {
    RunnerWindow& w = g_window;
    if (!w.window) return;
    w.window.reset();
    w.refresh_known = false;
    w.capture_count = 0;
    // The desktop mouse goes with the window.
    w.desktop_mouse_hook = false;
    w.desktop_mouse_seen = false;
    if (gfx::Window_GetState() == &w.display) gfx::Window_SetState(nullptr);
    gfx::Graphics_WindowHooks() = gfx::WindowHooks{};
}

void Window_ResetState() {
    RunnerWindow& w = g_window;
    w.display = gfx::WindowState{};
    w.refresh_known = false;
    // A resize still counting down belongs to the old window.
    Window_PendingResizeCount() = 0;
    w.wallpaper = false;
    w.monitors.clear();
    w.primary_monitor = 0;
    w.origin_x = w.origin_y = 0;
    w.desktop_mouse_hook = false;
    w.desktop_mouse_seen = false;
    w.initial_width = 640;
    w.initial_height = 480;
    w.current_cursor = CursorShape::None;
    w.cursor_type = 0;
    w.capture_count = 0;
    w.sizing = false;
    w.mouse_x = w.mouse_y = 0;
    w.display_resize = false;
    w.changing_display_mode = false;
    for (PointerRecord& p : w.pointers) p = PointerRecord{};
    w.thread_messages.clear();
    w.quit_posted = false;
}

void Window_ApplySizeLimits() {
    const WindowBlock& b = g_window.block;
    if (g_window.window) g_window.window->SetSizeLimits(b.min_width, b.min_height, b.max_width, b.max_height);
}

void Window_BringToFront() {
    if (!g_window.window) return;
    g_window.window->Show();
    g_window.window->Raise();
}

void Window_PostQuit() { g_window.quit_posted = true; }

void Window_PostThreadMessage(const ThreadMessage& message) { g_window.thread_messages.push_back(message); }

float Display_GetFrequency() {
    if (!g_window.system) return 0;
    refresh_display();
    return g_window.refresh_hz;
}

void Window_ForgetDisplayRefresh() { g_window.refresh_known = false; }
