// The game window: its creation and sizing, its state, and the handling of its messages.
//
// The window procedure, its class ("QJKilnaryQJ"), its icons from the program's icon
// resource and the desktop's window regions have no meaning on Linux: the window comes from
// the platform window system (platform/window), its messages arrive in engine types and
// Window_HandleMessage does what the window procedure does with each of them. Window styles
// keep their Windows values because the shared runner block and the window built-ins compare
// them; they are turned into the platform's decorated, resizable and fullscreen switches.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/gfx/graphics_device.h"
#include "engine/input/touch_point.h"
#include "platform/window/window.h"

// Window style values.
constexpr uint32_t k_WS_OVERLAPPEDWINDOW = 0x00CF0000;  // caption, menu, minimise, maximise, thick frame
constexpr uint32_t k_WS_FIXEDWINDOW = 0x00CA0000;       // caption, system menu, minimise box
constexpr uint32_t k_WS_POPUP = 0x80000000;
constexpr uint32_t k_WS_POPUP_SYSMENU = 0x80080000;
constexpr uint32_t k_WS_CAPTION = 0x00C00000;
constexpr uint32_t k_WS_THICKFRAME = 0x00040000;

// The platform style a style value stands for.
platform::window::WindowStyle Window_PlatformStyle(uint32_t style);

// The window's touch points (the input layer's type): 128 records, the first ten mirrored into
// the input layer's devices.
using PointerRecord = TouchPoint;
constexpr int k_PointerRecords = k_TouchPointCount;
constexpr int32_t k_PointerDownNew = k_TouchDownNew;
constexpr int32_t k_PointerDownHeld = k_TouchDownHeld;

// The window fields of the shared runner block that a child runner inherits from its parent.
// Focus, fullscreen, exclusive fullscreen and borderless fullscreen live in the graphics
// layer's window record (RunnerWindow::display), which the graphics code reads directly.
struct WindowBlock {
    int32_t client_width = 640, client_height = 480;
    int32_t outer_width = 640, outer_height = 480;
    int32_t x = 0, y = 0;
    int32_t saved_width = -1, saved_height = -1;
    uint32_t creation_style = 0, current_style = 0, borderless_style = 0, windowed_style = 0;
    int32_t min_width = -1, max_width = -1, min_height = -1, max_height = -1;
    uint64_t window_handle = 0;
};

// Thread messages: work posted to the main thread without a window, and the work the window
// messages share with them.
enum class ThreadMessageKind : uint8_t {
    Activate,        // a: 1 activated, 0 deactivated; b: 1 when a window of this thread takes over
    Close,
    ActivateApp,     // a: 1 the application became active
    Char,            // a: the character
    MouseMove,       // a, b: client position
    MouseWheel,      // a: wheel (signed), b, c: screen position, d: modifiers
    DeviceChange,
    KeyDown,         // a: key, b: modifiers, c: repeat
    KeyUp,           // a: key, b: modifiers
    ButtonDown,      // a: button, b, c: client position
    ButtonUp,
    WindowResized,   // 1028: request the client size
    SizingEnded,     // 1029
};
struct ThreadMessage {
    ThreadMessageKind kind;
    int32_t a = 0, b = 0, c = 0, d = 0;
};

// The window state (process-wide, main thread).
struct RunnerWindow {
    platform::window::IWindowSystem* system = nullptr;
    std::unique_ptr<platform::window::IWindow> window;  // the game window; null when none
    // The graphics layer's view of the window: client size, focus, fullscreen flags, the
    // saved windowed size (windowed_width/height) and the requested size (pending_width/height).
    gfx::WindowState display;
    WindowBlock block;
    bool block_inherited = false;     // a child runner: the parent's block was mapped
    bool wallpaper = false;

    std::vector<platform::window::Rect> monitors;  // wallpaper mode only
    int32_t primary_monitor = 0;
    int32_t origin_x = 0, origin_y = 0;
    // Wallpaper mode's desktop mouse: while the companion asks for it, the pointer's place on
    // the desktop reaches the game as mouse moves; the last place handed on.
    bool desktop_mouse_hook = false;
    bool desktop_mouse_seen = false;
    int32_t desktop_mouse_x = 0, desktop_mouse_y = 0;

    int32_t initial_width = 640, initial_height = 480;
    platform::window::CursorShape current_cursor = platform::window::CursorShape::None;
    int32_t cursor_type = 0;          // 0 arrow, -1 none
    int32_t capture_count = 0;
    bool sizing = false;
    bool skip_next_size = true;       // the first size message of the process is ignored; never reset
    int32_t mouse_x = 0, mouse_y = 0; // the last move, client coordinates
    bool display_resize = false;      // the display-resize flag the graphics layer acts on
    bool changing_display_mode = false;  // set by the graphics layer while it changes the mode

    PointerRecord pointers[k_PointerRecords];

    // The refresh rate of the display the window is on and that display's index, as last asked
    // of the window system, for the window's client rectangle then. The present asks for them
    // every frame; the system is asked again only once a display changed (DisplaysChanged), the
    // window's style changed, or the window moved or was sized.
    bool refresh_known = false;
    float refresh_hz = 0;
    int32_t refresh_display = 0;
    platform::window::Rect refresh_rect;

    std::deque<ThreadMessage> thread_messages;
    bool quit_posted = false;
    // A modeless dialog that takes its own messages first (none on Linux yet).
    bool (*modeless_dialog_accepts)(const platform::window::Message&) = nullptr;
};

RunnerWindow& Window_Record();

// The window system the window is made on (the app picks it; not owned). Without one,
// Window_Create makes no window.
void Window_SetSystem(platform::window::IWindowSystem* system);
// The game window, null when none exists; its native handle is what the graphics device
// renders into.
platform::window::IWindow* Window_Platform();
void* Window_NativeHandle();

// Creates the game window at the header's window size and flags (the general chunk must be
// read). Progress goes to the start-up trace console, failures to the main console. False,
// with no game window, when it cannot be made.
bool Window_Create(int32_t width, int32_t height);
// Destroys the window (a no-op without one) and unhooks it from the graphics layer.
void Window_Destroy();
// The per-pass window state back to its start values (the window itself is left alone). The
// "first size message is ignored" switch is per process and is not reset.
void Window_ResetState();
// Hands the block's client-size limits (0 or less: none) to the window, so the user's
// resizing keeps to them; the size-limit built-ins call it after changing a limit.
void Window_ApplySizeLimits();
// Shows the window, raises it and gives it the focus.
void Window_BringToFront();
// Posts the quit message: the next pump ends the main loop.
void Window_PostQuit();
// Wallpaper mode's desktop mouse (the live-wallpaper companion's "desktop_mouse"
// subscription): on, every message pump hands the desktop pointer's moves to the game as mouse
// moves relative to the window origin, wherever the pointer is; off, it stops. Linux desktops
// give no global mouse hook, so the pointer is read at each pump instead.
void Window_SetDesktopMouseHook(bool on);
void Window_PostThreadMessage(const ThreadMessage& message);
// The refresh rate of the display the window is on (the primary one without a window), 0
// when unknown.
float Display_GetFrequency();
// Whatever is known of the displays' refresh rates is asked again at the next question: the
// window system reported a change of the displays.
void Window_ForgetDisplayRefresh();
// The pending window resize count the frame loop counts down (shared with the graphics layer).
int32_t& Window_PendingResizeCount();

// The window procedure: what one window message does.
void Window_HandleMessage(const platform::window::Message& message);
void HandleThreadMessage(const ThreadMessage& message);
void Window_KeyDown(int32_t key, uint32_t modifiers, bool repeat);
void Window_KeyUp(int32_t key, uint32_t modifiers);
// Pumps every queued message (main thread only): thread messages, then window messages; the
// quit message stops the running flag and ends the pumping.
void ProcessMessages();

// The window size a header size becomes on a screen: too wide a window is cut to the
// screen's width (its height in proportion with keep-aspect), then too tall a one to the
// screen's height less c, the height of a caption and the border (0 when borderless).
void Window_FitToScreen(int32_t* width, int32_t* height, int32_t screen_width, int32_t screen_height,
                        int32_t caption, bool keep_aspect);
