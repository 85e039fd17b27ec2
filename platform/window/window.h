// The game window and its message queue, in engine types; back ends are sdl/ (SDL2) and headless/.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::window {

// Key codes are the Windows virtual-key codes the engine and the games are written against,
// whatever the desktop underneath. Only the codes the engine names are listed; letters and
// digits are their upper-case ASCII codes ('A' 0x41, '0' 0x30).
namespace vk {
constexpr int32_t k_back = 0x08, k_tab = 0x09, k_clear = 0x0C, k_return = 0x0D;
constexpr int32_t k_shift = 0x10, k_control = 0x11, k_alt = 0x12, k_pause = 0x13, k_capital = 0x14;
constexpr int32_t k_escape = 0x1B, k_space = 0x20, k_prior = 0x21, k_next = 0x22, k_end = 0x23;
constexpr int32_t k_home = 0x24, k_left = 0x25, k_up = 0x26, k_right = 0x27, k_down = 0x28;
constexpr int32_t k_snapshot = 0x2C, k_insert = 0x2D, k_delete = 0x2E;
constexpr int32_t k_lwin = 0x5B, k_rwin = 0x5C, k_apps = 0x5D;
constexpr int32_t k_numpad0 = 0x60, k_multiply = 0x6A, k_add = 0x6B, k_subtract = 0x6D;
constexpr int32_t k_decimal = 0x6E, k_divide = 0x6F, k_f1 = 0x70, k_f4 = 0x73, k_f24 = 0x87;
constexpr int32_t k_numlock = 0x90, k_scroll = 0x91;
constexpr int32_t k_lshift = 0xA0, k_rshift = 0xA1, k_lcontrol = 0xA2, k_rcontrol = 0xA3;
constexpr int32_t k_lalt = 0xA4, k_ralt = 0xA5;
}  // namespace vk

// Modifier bits carried by input messages: the keys held, then the mouse buttons held.
constexpr uint32_t k_mod_shift = 0x1, k_mod_alt = 0x2, k_mod_control = 0x4;
constexpr uint32_t k_mod_left_button = 0x8, k_mod_right_button = 0x10, k_mod_middle_button = 0x20;

// One wheel notch, as the engine's wheel handling counts it.
constexpr int32_t k_wheel_notch = 120;

enum class MessageKind : uint8_t {
    KeyDown,          // key, specific_key, extended, repeat, modifiers
    KeyUp,            // key, specific_key, extended, modifiers
    Text,             // character and text: one code point, control characters included
    MouseMove,        // x, y in client coordinates
    MouseButtonDown,  // button, x, y
    MouseButtonUp,    // button, x, y
    MouseWheel,       // wheel (signed, k_wheel_notch a notch, away from the user positive), x, y on the screen
    PointerDown,      // pointer_id, x, y in client coordinates (touch)
    PointerUpdate,
    PointerUp,
    FocusGained,      // the window became the active window with the keyboard focus
    FocusLost,
    Resized,          // width, height: the new client size
    SizingStarted,    // the user began dragging the border
    SizingEnded,      // the drag ended
    Minimized,
    Restored,
    CloseRequested,   // the close box, the window manager, Alt+F4
    DevicesChanged,   // an input device was attached or removed
    DisplaysChanged,  // a display was attached, removed or turned, or its mode changed
};

struct Message {
    MessageKind kind = MessageKind::MouseMove;
    // Keys: the code a key-down message reports (16, 17, 18 for either Shift, Control or
    // Alt), the side-specific code (0xA0-0xA5; the key itself for every other key), and the
    // extended-key flag (right Control and Alt, the navigation cluster, numpad Enter and /).
    int32_t key = 0;
    int32_t specific_key = 0;
    bool extended = false;
    bool repeat = false;
    uint32_t modifiers = 0;
    // Text: the code point and its UTF-8 form (zero-terminated).
    uint32_t character = 0;
    char text[8] = {};
    int32_t button = 0;  // 1 left, 2 right, 3 middle, 4 and 5 the extra buttons
    int32_t x = 0, y = 0;
    int32_t wheel = 0;
    int32_t pointer_id = 0;
    int32_t width = 0, height = 0;
};

// Message constructors, for back ends and tests.
Message KeyMessage(MessageKind kind, int32_t key, uint32_t modifiers = 0, bool extended = false,
                   bool repeat = false, int32_t specific_key = 0);
Message TextMessage(uint32_t code_point);
Message MouseMessage(MessageKind kind, int32_t x, int32_t y, int32_t button = 0, uint32_t modifiers = 0);
Message WheelMessage(int32_t wheel, int32_t screen_x, int32_t screen_y, uint32_t modifiers = 0);
Message PointerMessage(MessageKind kind, int32_t pointer_id, int32_t x, int32_t y);
Message SizeMessage(int32_t width, int32_t height);
Message PlainMessage(MessageKind kind);
// The key message a keyboard would send for a virtual key: the side codes of Shift, Control and
// Alt (0xA0-0xA5) go out as the generic key with their side, the right-hand ones extended.
Message InjectedKeyMessage(int32_t key, bool down);
// The control character a key-down produces as text, which desktop text events leave out:
// backspace 8 (127 with Control), return 13 (10 with Control), tab 9 (none with Control),
// escape 27, and with Control the letters A-Z 1-26; 0 for every other key and whenever Alt is
// held (Windows makes those system characters, which are not text).
uint32_t ControlCharacter(int32_t key, uint32_t modifiers);
// Writes the UTF-8 form of a code point (at most 4 bytes plus the terminator); returns its length.
int EncodeUtf8(uint32_t code_point, char out[8]);

struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// The decorations around the client area: a window's outer rectangle is its client
// rectangle grown by these.
struct FrameExtents {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const FrameExtents&) const = default;
};

// A window is decorated (caption and border) or borderless; a decorated window may be
// resizable by the user. Fullscreen covers the display it is on, without decorations.
struct WindowStyle {
    bool decorated = true;
    bool resizable = false;
    bool fullscreen = false;
    bool operator==(const WindowStyle&) const = default;
};

// The system cursors, in the order of the engine's cursor table.
enum class CursorShape : uint8_t {
    Arrow, None, Cross, IBeam, SizeNESW, SizeNS, SizeNWSE, SizeWE, UpArrow, Wait, Hand, No,
    AppStarting, Help, SizeAll, None2
};

struct WindowDesc {
    std::string title;
    Rect client;              // the client area's screen position and size
    WindowStyle style;
    bool graphics = true;     // the graphics device will render into it
    bool visible = false;     // created hidden unless set; Show makes it visible
};

struct DisplayInfo {
    Rect bounds;
    float refresh_hz = 0;     // 0 when unknown
    bool primary = false;
};

class IWindow {
public:
    virtual ~IWindow() = default;
    // What the graphics back end of the same family renders into (an SDL_Window for the
    // sdl back end); null for the headless window.
    virtual void* NativeHandle() const = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual std::string Caption() const = 0;
    // The client area's screen position and size (0 x 0 while minimised is not reported:
    // the size is the one the window returns to).
    virtual Rect ClientRect() const = 0;
    // Moves and sizes the client area; a size change is reported as a Resized message.
    virtual void SetClientRect(const Rect& rect) = 0;
    // The decorations the window has now.
    virtual FrameExtents Frame() const = 0;
    virtual void SetStyle(const WindowStyle& style) = 0;
    virtual WindowStyle Style() const = 0;
    // Client-size limits the user's resizing keeps to; 0 or less means no limit.
    virtual void SetSizeLimits(int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    // Raises the window above the others and asks for the keyboard focus.
    virtual void Raise() = 0;
    virtual bool HasFocus() const = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    virtual bool Minimized() const = 0;
    virtual void SetCursorShape(CursorShape shape) = 0;  // None and None2 hide the cursor
    virtual CursorShape Cursor() const = 0;
    // While captured, mouse messages keep coming when the pointer leaves the window.
    virtual void SetMouseCapture(bool on) = 0;
    // Moves the pointer to a client point.
    virtual void WarpMouse(int32_t x, int32_t y) = 0;
};

// The windowing system: makes the window and delivers the messages of its windows in order.
// All calls on the main thread.
class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;
    virtual const char* Name() const = 0;
    // Null, with *error set, when no window can be made.
    virtual std::unique_ptr<IWindow> CreateWindow(const WindowDesc& desc, std::string* error) = 0;
    // Takes the next queued message; false when none is waiting.
    virtual bool PollMessage(Message* out) = 0;
    // The displays in enumeration order, the primary one marked.
    virtual std::vector<DisplayInfo> Displays() = 0;
    // The decorations a window of this style gets (zero for borderless and fullscreen).
    virtual FrameExtents FrameFor(const WindowStyle& style) const = 0;
    // The pointer's position on the screen; false when unknown.
    virtual bool GlobalMousePosition(int32_t* x, int32_t* y) = 0;
    // Whether the key of a virtual-key code is held on the keyboard right now (the mouse
    // buttons' codes 1, 2, 4, 5 and 6 included). The desktop tells a window system this only
    // while one of its windows has the keyboard focus, so the answer is the game window's view.
    virtual bool KeyState(int32_t key) = 0;
    // Queues the key-down or key-up of a virtual key behind the messages already waiting, as
    // the keyboard would send it; a key-down that makes a control character sends it too.
    virtual void InjectKey(int32_t key, bool down) = 0;
    // Num Lock as this application sees it, and setting it (for this application only).
    virtual bool NumLock() = 0;
    virtual void SetNumLock(bool on) = 0;
    // The desktop's clipboard as UTF-8 text. The defaults keep a clipboard inside this process,
    // which is what the headless back end offers. Setting the empty text empties it.
    virtual bool HasClipboardText() { return !m_local_clipboard.empty(); }
    virtual std::string ClipboardText() { return m_local_clipboard; }
    virtual void SetClipboardText(const std::string& text) { m_local_clipboard = text; }
    // The primary display's pixels per inch across (or down); 0 when the system cannot tell.
    virtual float DisplayDpi(bool /*horizontal*/) { return 0; }
    // The user's first preferred locale as "language" or "language_REGION" ("de_DE"); empty
    // when the system names none (the headless back end never does).
    virtual std::string PreferredLocale() { return {}; }

protected:
    std::string m_local_clipboard;
};

// The decorations both back ends assume before a real frame can be measured: a 23-pixel
// caption over a 4-pixel border padded by 4 (resizable) or a 3-pixel fixed border.
FrameExtents NominalFrame(const WindowStyle& style);

}  // namespace platform::window
