// The SDL2 window system and window: SDL events become engine messages with Windows key codes.
#include "platform/window/sdl/sdl_window.h"

#include <SDL2/SDL.h>

#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dynlib/dynlib.h"
#include "platform/window/sdl/sdl_keys.h"

namespace platform::window {
namespace {

// Under the leak checker the libraries SDL opened stay loaded (see KeepLoadedUntilExit).
void keep_loaded_libraries_until_exit() {
    if (dynlib::k_leak_checked) dynlib::KeepLoadedUntilExit();
}

// Starting X11 video, SDL opens an input method, and libX11 then reads the locale's whole
// Compose table (half a megabyte of text for the UTF-8 locales, the dead keys and compose
// sequences text entry uses). libX11 keeps a prepared copy of the table, and reads that on the
// next start, only in a directory that already exists: XCOMPOSECACHE, or ~/.compose-cache.
// Unless the user has one of them, the video start is given a directory in the game's cache
// (made owner-only, as libX11 asks); the variable is set only while the video starts, so no
// other library or child process sees it. libX11 writes no such copy for root.
class ComposeCacheScope {
public:
    ComposeCacheScope() {
        if (std::getenv("XCOMPOSECACHE") != nullptr) return;
        const char* home = std::getenv("HOME");
        const bool has_home = home != nullptr && home[0] == '/';
        struct stat st {};
        if (has_home && stat((std::string(home) + "/.compose-cache").c_str(), &st) == 0) return;
        const char* cache = std::getenv("XDG_CACHE_HOME");
        std::string dir;
        if (cache != nullptr && cache[0] == '/') dir = cache;
        else if (has_home) dir = std::string(home) + "/.cache";
        else return;
        dir += "/kilnary/x11-compose";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error || chmod(dir.c_str(), 0700) != 0) return;
        m_set = setenv("XCOMPOSECACHE", dir.c_str(), 1) == 0;
    }
    ~ComposeCacheScope() {
        if (m_set) unsetenv("XCOMPOSECACHE");
    }
    ComposeCacheScope(const ComposeCacheScope&) = delete;
    ComposeCacheScope& operator=(const ComposeCacheScope&) = delete;

private:
    bool m_set = false;
};

// Starting video, SDL connects to the desktop's session bus (for the input method and the
// screen saver). Where there is none (no DBUS_SESSION_BUS_ADDRESS, no bus socket in
// XDG_RUNTIME_DIR: a virtual display, a container, a machine without a desktop session) the
// bus library tries to start one: it forks the whole process to run dbus-launch, and the fork
// copies the page tables of a process that is reading its game and loading the OpenGL driver
// and leaves every page of it to be written again through a fault. A session bus started for
// the game would serve nothing the game asks for, so, only while the video starts, the address
// names no bus: SDL finds none, as it does where dbus-launch is not installed. Like the Compose
// cache's, the variable is set only while the video starts.
class SessionBusScope {
public:
    SessionBusScope() {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address != nullptr && address[0] != '\0') return;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        struct stat st {};
        // The bus library's own default: a socket of this user's named "bus" there.
        if (runtime != nullptr && runtime[0] == '/' && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
            S_ISSOCK(st.st_mode) && st.st_uid == getuid())
            return;
        m_was_empty = address != nullptr;
        m_set = setenv("DBUS_SESSION_BUS_ADDRESS", k_no_bus, 1) == 0;
    }
    ~SessionBusScope() {
        // Left alone if anything set another address meanwhile.
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!m_set || address == nullptr || std::strcmp(address, k_no_bus) != 0) return;
        if (m_was_empty) setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    SessionBusScope(const SessionBusScope&) = delete;
    SessionBusScope& operator=(const SessionBusScope&) = delete;

    // An address of no transport the bus library knows: the connection fails at once.
    static constexpr const char* k_no_bus = "disabled:";

private:
    bool m_set = false;
    bool m_was_empty = false;  // the variable was set, to nothing
};

// An X server can close a connection it has just accepted (Xvfb does while it resets after its
// last client left), and libxcb writes to its socket with no guard against a closed peer: the
// write raises SIGPIPE, whose default ends the whole process before libX11 can report the lost
// connection and SDL can fall back or the start be tried again. While the video starts, the
// starting thread holds SIGPIPE blocked, and a SIGPIPE raised meanwhile (a write's is sent to the
// thread that wrote) is taken off it before the old mask comes back. The process's own handling
// of the signal is left as it was.
class BrokenPipeScope {
public:
    BrokenPipeScope() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        // One already pending is not ours to take.
        m_was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        m_blocked = pthread_sigmask(SIG_BLOCK, &pipe, &m_old_mask) == 0;
    }
    ~BrokenPipeScope() {
        if (!m_blocked) return;
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        if (!m_was_pending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe, nullptr, &now) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old_mask, nullptr);
    }
    BrokenPipeScope(const BrokenPipeScope&) = delete;
    BrokenPipeScope& operator=(const BrokenPipeScope&) = delete;

private:
    sigset_t m_old_mask{};
    bool m_blocked = false;
    bool m_was_pending = false;
};

// Starts of the video subsystem tried while DISPLAY is set (waiting 10, 20, 40 ms between).
constexpr int k_video_start_attempts = 4;

// The hints every start of the video subsystem sets first.
//
// On X11 the window's context comes through GLX, SDL's own default: under Mesa's software
// renderer an EGL window surface sends every frame to the X server as a plain image and waits
// on its replies, which holds a frame to the server's pace. SDL_VIDEO_X11_FORCE_EGL in the
// environment still chooses EGL.
void set_video_hints() {
    // The runner handles its own signals, and minimising a fullscreen window on focus loss is
    // the engine's decision, not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
}

// Starts the video subsystem (the Compose cache's variable set by the caller); false, with
// *error, when it does not start or shows nothing.
//
// An X server can turn away a connection made just after another client left (Xvfb does,
// now and then), and SDL then starts without X11: a game restarted in its window would
// come back headless. While DISPLAY names a server, a start without it is tried again.
bool start_video(std::string* error) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool x_display = SDL_getenv("DISPLAY") != nullptr && (!asked || std::strcmp(asked, "x11") == 0);
    const char* driver = nullptr;
    bool invisible = false;
    for (int attempt = 0;; ++attempt) {
        bool started = false;
        {
            BrokenPipeScope broken_pipe;
            started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
        invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        const bool displayed = started && !invisible;
        if (displayed || !x_display || attempt == k_video_start_attempts - 1) {
            if (!started) {
                if (error) *error = std::string("SDL video: ") + SDL_GetError();
                return false;
            }
            break;
        }
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Delay(Uint32(10 << attempt));
    }
    // Without a display SDL falls back to drivers that show nothing and take no input; unless
    // one was asked for by name, that is no display, and the headless window system serves.
    if (invisible && !asked) {
        if (error) *error = std::string("SDL video: only the ") + driver + " driver is available";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

// A video start made on a thread of its own. Starting X11 video opens the input method (the
// Compose table, see above), and the first OpenGL window loads the GL library, whose first
// context makes the driver's screen and matches its configurations against the server's
// visuals: together most of the window's cost, none of which needs the window's size. The
// start-up thread reads the game's file meanwhile.
//
// SDL sets the process's locale from the environment while it opens the input method, and puts
// the old one back after. The start-up thread formats and reads numbers meanwhile, so it keeps a
// copy of the locale it had as its own until the subsystem's start has returned.
struct AheadStart {
    ComposeCacheScope compose_cache;  // set on the start-up thread, before the thread runs
    SessionBusScope session_bus;      // likewise
    std::thread::id starter = std::this_thread::get_id();
    locale_t own_locale = locale_t(0);     // the start-up thread's copy while the start runs
    locale_t earlier_locale = locale_t(0); // what the start-up thread used before
    bool video_done = false;  // the subsystem's start has returned (under g_ahead_lock)
    bool started = false;
    bool gl_loaded = false;   // a reference on SDL's OpenGL library, handed to the window system
    std::string error;
    std::thread thread;
};

// The start pending, made and taken by start-up's thread; other threads may wait for it. Never
// destroyed at exit (a raw pointer): the thread is joined by then (see JoinAheadAtExit).
std::mutex g_ahead_lock;
std::condition_variable g_ahead_changed;
AheadStart* g_ahead = nullptr;

void run_ahead(AheadStart* ahead, void (*prepare_graphics)()) {
    std::string error;
    const bool started = start_video(&error);
    {
        std::lock_guard<std::mutex> guard(g_ahead_lock);
        ahead->video_done = true;
        ahead->started = started;
        ahead->error = error;
    }
    g_ahead_changed.notify_all();
    if (started) {
        if (prepare_graphics) prepare_graphics();
        // What SDL_CreateWindow does first for an OpenGL window; it then finds the library loaded.
        ahead->gl_loaded = SDL_GL_LoadLibrary(nullptr) == 0;
    }
    // SDL keeps its per-thread data (the error text) until the thread that made it says it is
    // done; only threads SDL starts itself do that on their own.
    SDL_TLSCleanup();
}

// The start-up thread uses the process's locale again (the subsystem's start has returned).
// Another thread leaves it: the copy is the start-up thread's.
void restore_locale(AheadStart* ahead) {
    if (ahead->own_locale == locale_t(0) || std::this_thread::get_id() != ahead->starter) return;
    uselocale(ahead->earlier_locale);
    freelocale(ahead->own_locale);
    ahead->own_locale = locale_t(0);
}

// Waits for the thread and hands over its record (null when none is pending).
AheadStart* take_ahead() {
    AheadStart* ahead = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_ahead_lock);
        ahead = g_ahead;
        g_ahead = nullptr;
    }
    if (ahead == nullptr) return nullptr;
    if (ahead->thread.joinable()) ahead->thread.join();
    restore_locale(ahead);
    return ahead;
}

// The process must not end under a video start: the thread is joined by a thread-local object of
// the thread that started it, whose destructor exit runs before any other exit handler.
struct JoinAheadAtExit {
    ~JoinAheadAtExit() {
        AheadStart* ahead = nullptr;
        {
            std::lock_guard<std::mutex> guard(g_ahead_lock);
            ahead = g_ahead;
        }
        if (ahead != nullptr && ahead->thread.joinable()) ahead->thread.join();
    }
};

// A resize that the engine did not ask for is the user dragging the border (or the window
// manager sizing the window); SDL reports no start or end of a drag, so the drag is taken to
// have ended once the size has kept still this long.
constexpr Uint32 k_drag_quiet_ms = 250;

uint32_t modifiers_of(Uint16 mod) {
    uint32_t m = 0;
    if (mod & KMOD_SHIFT) m |= k_mod_shift;
    if (mod & KMOD_ALT) m |= k_mod_alt;
    if (mod & KMOD_CTRL) m |= k_mod_control;
    return m;
}

uint32_t button_modifiers(Uint32 state) {
    uint32_t m = 0;
    if (state & SDL_BUTTON_LMASK) m |= k_mod_left_button;
    if (state & SDL_BUTTON_RMASK) m |= k_mod_right_button;
    if (state & SDL_BUTTON_MMASK) m |= k_mod_middle_button;
    return m;
}

// SDL numbers the middle button 2 and the right one 3; the engine the other way round.
int32_t engine_button(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 3;
        case SDL_BUTTON_X1: return 4;
        case SDL_BUTTON_X2: return 5;
        default: return 0;
    }
}

// Decodes one code point of UTF-8 text at *p, moving past it; U+FFFD for a broken sequence.
uint32_t next_code_point(const unsigned char*& p) {
    const unsigned char c = *p++;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

SDL_SystemCursor system_cursor(CursorShape shape) {
    switch (shape) {
        case CursorShape::Cross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case CursorShape::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
        case CursorShape::SizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
        case CursorShape::SizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
        case CursorShape::SizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case CursorShape::SizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
        case CursorShape::Wait: return SDL_SYSTEM_CURSOR_WAIT;
        case CursorShape::Hand: return SDL_SYSTEM_CURSOR_HAND;
        case CursorShape::No: return SDL_SYSTEM_CURSOR_NO;
        case CursorShape::AppStarting: return SDL_SYSTEM_CURSOR_WAITARROW;
        case CursorShape::SizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
        // SDL has no up-arrow or help cursor: the arrow stands in for both.
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

class SdlWindowSystem;

class SdlWindow : public IWindow {
public:
    SdlWindow(SdlWindowSystem& system, SDL_Window* window, const WindowStyle& style)
        : m_system(system), m_window(window), m_style(style) {}
    ~SdlWindow() override;

    void* NativeHandle() const override { return m_window; }
    void SetCaption(const std::string& text) override { SDL_SetWindowTitle(m_window, text.c_str()); }
    std::string Caption() const override { return SDL_GetWindowTitle(m_window); }
    Rect ClientRect() const override {
        Rect r;
        SDL_GetWindowPosition(m_window, &r.x, &r.y);
        SDL_GetWindowSize(m_window, &r.width, &r.height);
        return r;
    }
    void SetClientRect(const Rect& rect) override;
    FrameExtents Frame() const override {
        if (!m_style.decorated || m_style.fullscreen) return {};
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0) return NominalFrame(m_style);
        return {left, top, right, bottom};
    }
    void SetStyle(const WindowStyle& style) override {
        if (style.fullscreen != m_style.fullscreen)
            SDL_SetWindowFullscreen(m_window, style.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        SDL_SetWindowBordered(m_window, style.decorated ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(m_window, style.resizable ? SDL_TRUE : SDL_FALSE);
        m_style = style;
    }
    WindowStyle Style() const override { return m_style; }
    void SetSizeLimits(int32_t min_w, int32_t min_h, int32_t max_w, int32_t max_h) override {
        SDL_SetWindowMinimumSize(m_window, min_w > 0 ? min_w : 0, min_h > 0 ? min_h : 0);
        // SDL takes 0 as "no limit" only for both at once; a missing one is made unreachable.
        if (max_w > 0 || max_h > 0)
            SDL_SetWindowMaximumSize(m_window, max_w > 0 ? max_w : 1 << 16, max_h > 0 ? max_h : 1 << 16);
        else
            SDL_SetWindowMaximumSize(m_window, 0, 0);
    }
    void Show() override { SDL_ShowWindow(m_window); }
    void Hide() override { SDL_HideWindow(m_window); }
    bool Visible() const override { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) != 0; }
    void Raise() override { SDL_RaiseWindow(m_window); }
    bool HasFocus() const override { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0; }
    void Minimize() override { SDL_MinimizeWindow(m_window); }
    void Restore() override { SDL_RestoreWindow(m_window); }
    bool Minimized() const override { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0; }
    void SetCursorShape(CursorShape shape) override;
    CursorShape Cursor() const override { return m_cursor; }
    void SetMouseCapture(bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }
    void WarpMouse(int32_t x, int32_t y) override { SDL_WarpMouseInWindow(m_window, x, y); }

    Uint32 Id() const { return SDL_GetWindowID(m_window); }
    // The size the engine asked for last, so that the resize it causes is not taken for a drag.
    int32_t expected_w = -1, expected_h = -1;

private:
    SdlWindowSystem& m_system;
    SDL_Window* m_window;
    WindowStyle m_style;
    CursorShape m_cursor = CursorShape::Arrow;
};

class SdlWindowSystem : public IWindowSystem {
public:
    SdlWindowSystem() = default;
    ~SdlWindowSystem() override {
        for (SDL_Cursor*& c : m_cursors)
            if (c) SDL_FreeCursor(c);
        keep_loaded_libraries_until_exit();
        ReleaseGlLibrary();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The reference on SDL's OpenGL library that a video start made ahead took; the first
    // window takes its own and this one is given back, so the window's end unloads the library
    // as it always did.
    void AdoptGlLibrary(bool loaded) { m_gl_reference = loaded; }
    void ReleaseGlLibrary() {
        if (!m_gl_reference) return;
        keep_loaded_libraries_until_exit();
        SDL_GL_UnloadLibrary();
        m_gl_reference = false;
    }

    const char* Name() const override { return "sdl"; }

    std::unique_ptr<IWindow> CreateWindow(const WindowDesc& desc, std::string* error) override {
        Uint32 flags = desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (desc.graphics) flags |= SDL_WINDOW_OPENGL;
        if (!desc.style.decorated) flags |= SDL_WINDOW_BORDERLESS;
        if (desc.style.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (desc.style.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_Window* w = SDL_CreateWindow(desc.title.c_str(), desc.client.x, desc.client.y, desc.client.width,
                                         desc.client.height, flags);
        ReleaseGlLibrary();
        if (!w) {
            if (error) *error = std::string("SDL_CreateWindow failed: ") + SDL_GetError();
            return nullptr;
        }
        auto window = std::make_unique<SdlWindow>(*this, w, desc.style);
        m_window = window.get();
        m_reported_w = desc.client.width;
        m_reported_h = desc.client.height;
        m_dragging = false;
        return window;
    }

    bool PollMessage(Message* out) override;

    std::vector<DisplayInfo> Displays() override {
        std::vector<DisplayInfo> out;
        const int n = SDL_GetNumVideoDisplays();
        for (int i = 0; i < n; ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayBounds(i, &r) != 0) continue;
            DisplayInfo d;
            d.bounds = {r.x, r.y, r.w, r.h};
            SDL_DisplayMode mode;
            if (SDL_GetCurrentDisplayMode(i, &mode) == 0) d.refresh_hz = float(mode.refresh_rate);
            d.primary = i == 0;  // SDL lists the primary display first
            out.push_back(d);
        }
        return out;
    }

    FrameExtents FrameFor(const WindowStyle& style) const override {
        // A live window of the same decoration shows what this desktop draws around it.
        if (m_window && style.decorated && !style.fullscreen && m_window->Style().decorated &&
            m_window->Style().resizable == style.resizable && !m_window->Style().fullscreen)
            return m_window->Frame();
        return NominalFrame(style);
    }

    bool GlobalMousePosition(int32_t* x, int32_t* y) override {
        SDL_GetGlobalMouseState(x, y);
        return true;
    }

    bool KeyState(int32_t key) override;
    void InjectKey(int32_t key, bool down) override;
    bool HasClipboardText() override { return SDL_HasClipboardText() == SDL_TRUE; }
    std::string ClipboardText() override
    {
        char* text = SDL_GetClipboardText();
        std::string out = text != nullptr ? text : "";
        SDL_free(text);
        return out;
    }
    void SetClipboardText(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
    float DisplayDpi(bool horizontal) override
    {
        float diagonal = 0, across = 0, down = 0;
        if (SDL_GetDisplayDPI(0, &diagonal, &across, &down) != 0) return 0;
        return horizontal ? across : down;
    }
    std::string PreferredLocale() override
    {
        SDL_Locale* locales = SDL_GetPreferredLocales();
        std::string out;
        if (locales != nullptr && locales[0].language != nullptr) {
            out = locales[0].language;
            if (locales[0].country != nullptr && locales[0].country[0] != '\0') out += std::string("_") + locales[0].country;
        }
        SDL_free(locales);
        return out;
    }
    bool NumLock() override { return (SDL_GetModState() & KMOD_NUM) != 0; }
    void SetNumLock(bool on) override {
        const SDL_Keymod mod = SDL_GetModState();
        SDL_SetModState(on ? SDL_Keymod(mod | KMOD_NUM) : SDL_Keymod(mod & ~KMOD_NUM));
    }

    SDL_Cursor* CursorFor(CursorShape shape) {
        SDL_Cursor*& c = m_cursors[size_t(shape)];
        if (!c) c = SDL_CreateSystemCursor(system_cursor(shape));
        return c;
    }
    void Forget(SdlWindow* window) {
        if (m_window == window) m_window = nullptr;
    }

private:
    void Translate(const SDL_Event& e);
    void WindowEvent(const SDL_WindowEvent& e);
    void SizeChanged(int32_t w, int32_t h);
    void Queue(const Message& m) { m_pending.push_back(m); }
    void RebuildKeyTable(bool numlock);

    SdlWindow* m_window = nullptr;
    std::deque<Message> m_pending;
    std::array<SDL_Cursor*, 16> m_cursors{};
    int32_t m_reported_w = 0, m_reported_h = 0;
    bool m_dragging = false;
    Uint32 m_last_drag_ms = 0;
    // Virtual key to the scancodes that report it, under the layout and Num Lock state it was
    // built for; rebuilt when either changes.
    std::array<std::vector<SDL_Scancode>, 256> m_scancodes_of;
    bool m_keys_stale = true;
    bool m_keys_numlock = false;
    bool m_gl_reference = false;
};

SdlWindow::~SdlWindow() {
    m_system.Forget(this);
    keep_loaded_libraries_until_exit();
    SDL_DestroyWindow(m_window);
}

void SdlWindow::SetClientRect(const Rect& rect) {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    if (w != rect.width || h != rect.height) {
        expected_w = rect.width;
        expected_h = rect.height;
        SDL_SetWindowSize(m_window, rect.width, rect.height);
    }
    SDL_SetWindowPosition(m_window, rect.x, rect.y);
}

void SdlWindow::SetCursorShape(CursorShape shape) {
    m_cursor = shape;
    if (shape == CursorShape::None || shape == CursorShape::None2) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (SDL_Cursor* c = m_system.CursorFor(shape)) SDL_SetCursor(c);
    SDL_ShowCursor(SDL_ENABLE);
}

void SdlWindowSystem::RebuildKeyTable(bool numlock) {
    for (auto& list : m_scancodes_of) list.clear();
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const KeyMapping k = Sdl_KeyFromScancode(sc, numlock, SDL_GetKeyFromScancode(SDL_Scancode(sc)));
        if (k.key <= 0 || k.key > 255) continue;
        m_scancodes_of[size_t(k.key)].push_back(SDL_Scancode(sc));
        if (k.specific_key != k.key && k.specific_key > 0 && k.specific_key < 256)
            m_scancodes_of[size_t(k.specific_key)].push_back(SDL_Scancode(sc));
    }
    m_keys_stale = false;
    m_keys_numlock = numlock;
}

bool SdlWindowSystem::KeyState(int32_t key) {
    if (key < 0 || key > 255) return false;
    // The mouse buttons have virtual keys of their own.
    Uint32 button = 0;
    switch (key) {
        case 1: button = SDL_BUTTON_LMASK; break;
        case 2: button = SDL_BUTTON_RMASK; break;
        case 4: button = SDL_BUTTON_MMASK; break;
        case 5: button = SDL_BUTTON_X1MASK; break;
        case 6: button = SDL_BUTTON_X2MASK; break;
        default: break;
    }
    if (button != 0) return (SDL_GetMouseState(nullptr, nullptr) & button) != 0;
    const bool numlock = NumLock();
    if (m_keys_stale || numlock != m_keys_numlock) RebuildKeyTable(numlock);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (SDL_Scancode sc : m_scancodes_of[size_t(key)])
        if (int(sc) < count && state[sc]) return true;
    return false;
}

void SdlWindowSystem::InjectKey(int32_t key, bool down) {
    if (key <= 0 || key > 255) return;
    Queue(InjectedKeyMessage(key, down));
    if (down)
        if (const uint32_t c = ControlCharacter(key, modifiers_of(Uint16(SDL_GetModState())))) Queue(TextMessage(c));
}

bool SdlWindowSystem::PollMessage(Message* out) {
    SDL_Event e;
    while (m_pending.empty() && SDL_PollEvent(&e)) Translate(e);
    if (m_pending.empty() && m_dragging && SDL_GetTicks() - m_last_drag_ms >= k_drag_quiet_ms) {
        m_dragging = false;
        Queue(PlainMessage(MessageKind::SizingEnded));
    }
    if (m_pending.empty()) return false;
    *out = m_pending.front();
    m_pending.pop_front();
    return true;
}

void SdlWindowSystem::SizeChanged(int32_t w, int32_t h) {
    // SDL reports one change twice (size changed, then resized): only a new size counts.
    if (w == m_reported_w && h == m_reported_h) return;
    m_reported_w = w;
    m_reported_h = h;
    if (m_window && w == m_window->expected_w && h == m_window->expected_h) {
        m_window->expected_w = m_window->expected_h = -1;
    } else {
        if (!m_dragging) Queue(PlainMessage(MessageKind::SizingStarted));
        m_dragging = true;
        m_last_drag_ms = SDL_GetTicks();
    }
    Queue(SizeMessage(w, h));
}

void SdlWindowSystem::WindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: SizeChanged(e.data1, e.data2); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Queue(PlainMessage(MessageKind::FocusGained)); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Queue(PlainMessage(MessageKind::FocusLost)); break;
        case SDL_WINDOWEVENT_MINIMIZED: Queue(PlainMessage(MessageKind::Minimized)); break;
        case SDL_WINDOWEVENT_RESTORED: Queue(PlainMessage(MessageKind::Restored)); break;
        case SDL_WINDOWEVENT_CLOSE: Queue(PlainMessage(MessageKind::CloseRequested)); break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: Queue(PlainMessage(MessageKind::DisplaysChanged)); break;
        default: break;
    }
}

void SdlWindowSystem::Translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT: WindowEvent(e.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& ks = e.key.keysym;
            const KeyMapping k = Sdl_KeyFromScancode(ks.scancode, (ks.mod & KMOD_NUM) != 0, ks.sym);
            if (k.key == 0) break;
            const uint32_t mods = modifiers_of(ks.mod);
            const bool down = e.type == SDL_KEYDOWN;
            Queue(KeyMessage(down ? MessageKind::KeyDown : MessageKind::KeyUp, k.key, mods, k.extended,
                             down && e.key.repeat != 0, k.specific_key));
            if (down)
                if (const uint32_t c = ControlCharacter(k.key, mods)) Queue(TextMessage(c));
            break;
        }
        case SDL_TEXTINPUT: {
            const auto* p = reinterpret_cast<const unsigned char*>(e.text.text);
            while (*p) Queue(TextMessage(next_code_point(p)));
            break;
        }
        // SDL doubles a touch as a mouse (which = SDL_TOUCH_MOUSEID) and a mouse as a touch
        // (touchId = SDL_MOUSE_TOUCHID): each arrives once, by its own kind.
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            Queue(MouseMessage(MessageKind::MouseMove, e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const int32_t b = engine_button(e.button.button);
            if (b == 0) break;
            Queue(MouseMessage(e.type == SDL_MOUSEBUTTONDOWN ? MessageKind::MouseButtonDown
                                                             : MessageKind::MouseButtonUp,
                               e.button.x, e.button.y, b, modifiers_of(Uint16(SDL_GetModState()))));
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            int32_t notches = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches == 0) break;
            int gx = 0, gy = 0;
            const Uint32 buttons = SDL_GetGlobalMouseState(&gx, &gy);
            Queue(WheelMessage(notches * k_wheel_notch, gx, gy,
                               modifiers_of(Uint16(SDL_GetModState())) | button_modifiers(buttons)));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (!m_window || e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const Rect r = m_window->ClientRect();
            const MessageKind kind = e.type == SDL_FINGERDOWN ? MessageKind::PointerDown
                                     : e.type == SDL_FINGERUP ? MessageKind::PointerUp
                                                              : MessageKind::PointerUpdate;
            // Pointer id 0 is the mouse's and -1 none: fingers are numbered from 1.
            const int32_t id = int32_t((uint64_t(e.tfinger.fingerId) & 0x3FFFFFFFu) + 1);
            Queue(PointerMessage(kind, id, int32_t(e.tfinger.x * float(r.width)), int32_t(e.tfinger.y * float(r.height))));
            break;
        }
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED: Queue(PlainMessage(MessageKind::DevicesChanged)); break;
        case SDL_KEYMAPCHANGED: m_keys_stale = true; break;
        // SDL reports a display attached, removed or turned; a mode it sets itself (a
        // fullscreen window's) comes with the window's own size change.
        case SDL_DISPLAYEVENT: Queue(PlainMessage(MessageKind::DisplaysChanged)); break;
        // SDL_QUIT follows the close request of the last window, which is already reported.
        default: break;
    }
}

}  // namespace

std::unique_ptr<IWindowSystem> CreateSdlWindowSystem(std::string* error, void (*prepare_graphics)()) {
    if (AheadStart* ahead = take_ahead()) {
        std::unique_ptr<AheadStart> owned(ahead);
        if (!ahead->started) {
            if (error) *error = ahead->error;
            return nullptr;
        }
        auto system = std::make_unique<SdlWindowSystem>();
        system->AdoptGlLibrary(ahead->gl_loaded);
        return system;
    }
    set_video_hints();
    {
        ComposeCacheScope compose_cache;
        SessionBusScope session_bus;
        if (!start_video(error)) return nullptr;
    }
    if (prepare_graphics) prepare_graphics();
    return std::make_unique<SdlWindowSystem>();
}

void StartSdlVideoAhead(void (*prepare_graphics)()) {
    AbandonSdlVideoStartAhead();
    static thread_local JoinAheadAtExit join_at_exit;
    (void)join_at_exit;
    set_video_hints();
    auto ahead = std::make_unique<AheadStart>();
    ahead->earlier_locale = uselocale(locale_t(0));
    ahead->own_locale = duplocale(ahead->earlier_locale);
    if (ahead->own_locale != locale_t(0)) uselocale(ahead->own_locale);
    try {
        ahead->thread = std::thread(run_ahead, ahead.get(), prepare_graphics);
    } catch (const std::system_error&) {
        // Without a thread CreateSdlWindowSystem starts the subsystem itself, as it always could.
        restore_locale(ahead.get());
        return;
    }
    std::lock_guard<std::mutex> guard(g_ahead_lock);
    g_ahead = ahead.release();
}

void WaitForSdlVideoStartAhead() {
    std::unique_lock<std::mutex> guard(g_ahead_lock);
    // A start taken meanwhile (by start-up's thread) has returned too.
    g_ahead_changed.wait(guard, [] { return g_ahead == nullptr || g_ahead->video_done; });
    if (g_ahead != nullptr) restore_locale(g_ahead);
}

void AbandonSdlVideoStartAhead() {
    std::unique_ptr<AheadStart> ahead(take_ahead());
    if (!ahead || !ahead->started) return;
    keep_loaded_libraries_until_exit();
    if (ahead->gl_loaded) SDL_GL_UnloadLibrary();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace platform::window
