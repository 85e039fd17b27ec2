// The headless window system: no real window, a message queue that tests fill, a fixed display.
#pragma once

#include <deque>

#include "platform/window/window.h"

namespace platform::window {

class HeadlessWindow;

// Deterministic and threadless. Its one display is made at creation (SetDisplays changes them); what the engine does to
// its window is recorded so a test can read it back, and a size change the engine makes is
// queued as a Resized message, as a desktop would report it.
class HeadlessWindowSystem : public IWindowSystem {
public:
    explicit HeadlessWindowSystem(int32_t display_width = 1920, int32_t display_height = 1080,
                                  float refresh_hz = 60.0f);
    ~HeadlessWindowSystem() override;

    const char* Name() const override { return "headless"; }
    std::unique_ptr<IWindow> CreateWindow(const WindowDesc& desc, std::string* error) override;
    bool PollMessage(Message* out) override;
    std::vector<DisplayInfo> Displays() override
    {
        ++m_display_queries;
        return m_displays;
    }
    FrameExtents FrameFor(const WindowStyle& style) const override { return NominalFrame(style); }
    bool GlobalMousePosition(int32_t* x, int32_t* y) override;
    // Keys and buttons follow the key and button messages that pass through PollMessage (both
    // the generic and the side code of a modifier), and SetKeyState; losing the focus lets
    // every key go, as a desktop does.
    bool KeyState(int32_t key) override;
    void InjectKey(int32_t key, bool down) override;
    bool NumLock() override { return m_numlock; }
    void SetNumLock(bool on) override { m_numlock = on; }

    // Test controls.
    void SetKeyState(int32_t key, bool down);
    // The pointer moves on the desktop without a message to the window (over the desktop, or
    // another application's window).
    void MoveDesktopMouse(int32_t x, int32_t y)
    {
        m_mouse_x = x;
        m_mouse_y = y;
    }
    void Push(const Message& message) { m_queue.push_back(message); }
    size_t Pending() const { return m_queue.size(); }
    // New displays, reported as a DisplaysChanged message, as a desktop reports them.
    void SetDisplays(std::vector<DisplayInfo> displays)
    {
        m_displays = std::move(displays);
        m_queue.push_back(PlainMessage(MessageKind::DisplaysChanged));
    }
    // The next CreateWindow fails with this text (once).
    void FailNextCreate(std::string error) { m_fail_next = std::move(error); }
    // The live window, null when none exists.
    HeadlessWindow* Window() const { return m_window; }
    int WindowsCreated() const { return m_created; }
    // How often the displays were asked for.
    int DisplayQueries() const { return m_display_queries; }

private:
    friend class HeadlessWindow;
    std::deque<Message> m_queue;
    std::vector<DisplayInfo> m_displays;
    std::string m_fail_next;
    HeadlessWindow* m_window = nullptr;
    int m_created = 0;
    int m_display_queries = 0;
    int32_t m_mouse_x = 0, m_mouse_y = 0;
    bool m_keys[256] = {};
    bool m_numlock = false;
};

class HeadlessWindow : public IWindow {
public:
    HeadlessWindow(HeadlessWindowSystem& system, const WindowDesc& desc);
    ~HeadlessWindow() override;

    void* NativeHandle() const override { return nullptr; }
    void SetCaption(const std::string& text) override { m_caption = text; }
    std::string Caption() const override { return m_caption; }
    Rect ClientRect() const override { return m_client; }
    void SetClientRect(const Rect& rect) override;
    FrameExtents Frame() const override { return NominalFrame(m_style); }
    void SetStyle(const WindowStyle& style) override { m_style = style; }
    WindowStyle Style() const override { return m_style; }
    void SetSizeLimits(int32_t min_w, int32_t min_h, int32_t max_w, int32_t max_h) override;
    void Show() override { m_visible = true; ++m_show_calls; }
    void Hide() override { m_visible = false; }
    bool Visible() const override { return m_visible; }
    void Raise() override { ++m_raise_calls; }
    bool HasFocus() const override { return m_focus; }
    void Minimize() override { m_minimized = true; }
    void Restore() override { m_minimized = false; }
    bool Minimized() const override { return m_minimized; }
    void SetCursorShape(CursorShape shape) override { m_cursor = shape; }
    CursorShape Cursor() const override { return m_cursor; }
    void SetMouseCapture(bool on) override { m_captured = on; }
    void WarpMouse(int32_t x, int32_t y) override;

    // What a test reads back.
    bool Captured() const { return m_captured; }
    int ShowCalls() const { return m_show_calls; }
    int RaiseCalls() const { return m_raise_calls; }
    Rect SizeLimits() const { return m_limits; }  // min width, min height, max width, max height
    void SetFocus(bool on) { m_focus = on; }
    bool Graphics() const { return m_graphics; }

private:
    HeadlessWindowSystem& m_system;
    std::string m_caption;
    Rect m_client;
    WindowStyle m_style;
    Rect m_limits;
    CursorShape m_cursor = CursorShape::Arrow;
    bool m_visible = false, m_focus = true, m_minimized = false, m_captured = false, m_graphics = true;
    int m_show_calls = 0, m_raise_calls = 0;
};

}  // namespace platform::window
