// What the game window does with each message: input to the input layer, size and focus to the window state, close to quit.
#include <algorithm>

#include "engine/core/console.h"
#include "engine/core/main_thread.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "engine/runner/startup.h"
#include "engine/runner/window.h"
#include "engine/runner/window_input.h"

using platform::window::Message;
using platform::window::MessageKind;
namespace vk = platform::window::vk;

namespace {

RunnerWindow& W() { return Window_Record(); }

// The close box, the window manager's close and Alt+F4 all end the game the same way: the
// line the launcher watches for, then the quit message. The window stays until shutdown.
void close_requested() {
    MainConsole().Print("###game_end###254\n");
    Window_PostQuit();
}

// Alt+Enter: fullscreen to the opposite of its state. The window built-ins own the full
// fullscreen switch; this is its request: remember the windowed size, set the flag and let
// the frame loop apply it.
void toggle_fullscreen() {
    gfx::WindowState& d = W().display;
    const bool on = !d.fullscreen_requested;
    if (on) {
        d.windowed_width = d.width;
        d.windowed_height = d.height;
    }
    d.fullscreen_requested = on;
    Window_PendingResizeCount() = 10;
}

// A key-down or key-up message: Alt and Control are reported generic first, then by side.
void key_message(const Message& m, bool down) {
    auto send = [&](int32_t key) {
        if (down)
            Window_KeyDown(key, m.modifiers, m.repeat);
        else
            Window_KeyUp(key, m.modifiers);
    };
    if (m.key == vk::k_alt) {
        send(vk::k_alt);
        send(m.extended ? vk::k_ralt : vk::k_lalt);
    } else if (m.key == vk::k_control) {
        send(vk::k_control);
        send(m.extended ? vk::k_rcontrol : vk::k_lcontrol);
    } else {
        send(m.key);
    }
}

// The size message: ignored once per process, and while the user drags the border.
void size_message(int32_t width, int32_t height) {
    RunnerWindow& w = W();
    if (w.skip_next_size) {
        w.skip_next_size = false;
        return;
    }
    if (!w.sizing) HandleThreadMessage({ThreadMessageKind::WindowResized, width, height});
}

// The non-client activation: take the focus back, and a fullscreen window that is not in
// exclusive mode asks for the display to be reset.
void nc_activate(bool active) {
    RunnerWindow& w = W();
    if (!w.display.has_focus && active) w.display.has_focus = true;
    if (w.display.fullscreen_requested && !w.display.borderless && !w.display.fullscreen_active) {
        DebugConsole().Print("Trying to reset display as we're not in fullscreen\n");
        Window_PendingResizeCount() = 10;
    }
}

// An exclusive-fullscreen window gets out of the way of another application and comes back.
void activate(bool active) {
    RunnerWindow& w = W();
    HandleThreadMessage({ThreadMessageKind::Activate, active ? 1 : 0, 0});
    if (w.window && w.display.fullscreen_requested && !w.display.borderless) {
        if (active)
            w.window->Restore();
        else
            w.window->Minimize();
    }
}

void focus_gained() {
    RunnerWindow& w = W();
    HandleThreadMessage({ThreadMessageKind::ActivateApp, 1});
    w.display.has_focus = true;
    nc_activate(true);
    activate(true);
    w.display.has_focus = true;
}

void focus_lost() {
    RunnerWindow& w = W();
    nc_activate(false);
    activate(false);
    HandleThreadMessage({ThreadMessageKind::ActivateApp, 0});
    w.display.has_focus = false;
    // Fingers that were down are gone: their records are freed, and a device among the first
    // ten is let go where it was, so it does not stay held while no finger holds it.
    for (int i = 0; i < k_PointerRecords; ++i) {
        PointerRecord& p = w.pointers[i];
        if (!(p.flags & 0x2)) continue;
        if (i < k_TouchDevices) Window_InputSink().IO_OnTouchDevice(i, p.x, p.y, false);
        p = PointerRecord{};
    }
}

void button_down(const Message& m) {
    RunnerWindow& w = W();
    if (w.wallpaper) return;
    if (++w.capture_count == 1 && w.window) w.window->SetMouseCapture(true);
    Window_InputSink().IO_OnMouseButtonDown(m.button, m.x, m.y);
}

void button_up(const Message& m) {
    RunnerWindow& w = W();
    if (w.wallpaper) return;
    if (w.capture_count > 0 && --w.capture_count == 0 && w.window) w.window->SetMouseCapture(false);
    Window_InputSink().IO_OnMouseButtonUp(m.button, m.x, m.y);
}

PointerRecord* find_pointer(int32_t id, int* index) {
    for (int i = 0; i < k_PointerRecords; ++i) {
        if (W().pointers[i].flags < 0 && W().pointers[i].id == id) {
            *index = i;
            return &W().pointers[i];
        }
    }
    return nullptr;
}

void set_device(int index, int32_t x, int32_t y, bool down) {
    if (index < k_TouchDevices) Window_InputSink().IO_OnTouchDevice(index, x, y, down);
}

// Touch pointers: a record per finger while it is down. A down with every record taken, or
// a move or up of a finger no record holds, is passed over.
void pointer_message(const Message& m) {
    RunnerWindow& w = W();
    int index = -1;
    if (m.kind == MessageKind::PointerDown) {
        for (int i = 0; i < k_PointerRecords; ++i) {
            if (w.pointers[i].flags >= 0) {
                index = i;
                break;
            }
        }
        if (index < 0) return;
        PointerRecord& p = w.pointers[index];
        p.x = m.x;
        p.y = m.y;
        p.id = m.pointer_id;
        p.flags = k_PointerDownNew;
        set_device(index, m.x, m.y, true);
        return;
    }
    PointerRecord* p = find_pointer(m.pointer_id, &index);
    if (!p) return;
    if (m.kind == MessageKind::PointerUpdate) {
        p->x = m.x;
        p->y = m.y;
        set_device(index, m.x, m.y, true);
        p->flags = k_PointerDownHeld;
    } else {
        set_device(index, m.x, m.y, false);
        p->x = m.x;
        p->y = m.y;
        p->id = -1;
        p->flags = 0;
    }
}

// The desktop pointer, when it moved since the last pump, as a mouse move of the game window.
void poll_desktop_mouse() {
    RunnerWindow& w = W();
    if (!w.desktop_mouse_hook || !w.window || !w.system) return;
    int32_t x = 0, y = 0;
    if (!w.system->GlobalMousePosition(&x, &y)) return;
    if (w.desktop_mouse_seen && x == w.desktop_mouse_x && y == w.desktop_mouse_y) return;
    w.desktop_mouse_seen = true;
    w.desktop_mouse_x = x;
    w.desktop_mouse_y = y;
    // A window message carries each coordinate in 16 bits.
    HandleThreadMessage({ThreadMessageKind::MouseMove, int16_t(x - w.origin_x), int16_t(y - w.origin_y)});
}

}  // namespace

void Window_SetDesktopMouseHook(bool on) {
    RunnerWindow& w = W();
    if (on == w.desktop_mouse_hook) return;
    if (on) MainConsole().Print("#######!!!!!####### Hooking Mouse Input\n");
    w.desktop_mouse_hook = on;
    w.desktop_mouse_seen = false;
}

void Window_HandleMessage(const Message& m) {
    RunnerWindow& w = W();
    switch (m.kind) {
        case MessageKind::KeyDown:
            // Alt+F4 is the system's close, not a key for the game.
            if (m.key == vk::k_f4 && (m.modifiers & platform::window::k_mod_alt)) {
                close_requested();
                return;
            }
            key_message(m, true);
            // Alt+Enter is the system's fullscreen switch when the game allows it; the keys
            // still reach the game.
            if (m.key == vk::k_return && (m.modifiers & platform::window::k_mod_alt) &&
                !(m.modifiers & platform::window::k_mod_control) && Game_Options().alt_enter_fullscreen)
                toggle_fullscreen();
            return;
        case MessageKind::KeyUp: key_message(m, false); return;
        case MessageKind::Text: HandleThreadMessage({ThreadMessageKind::Char, int32_t(m.character)}); return;
        case MessageKind::MouseMove: HandleThreadMessage({ThreadMessageKind::MouseMove, m.x, m.y}); return;
        case MessageKind::MouseButtonDown: button_down(m); return;
        case MessageKind::MouseButtonUp: button_up(m); return;
        case MessageKind::MouseWheel:
            if (m.wheel != 0)
                HandleThreadMessage({ThreadMessageKind::MouseWheel, m.wheel, m.x, m.y, int32_t(m.modifiers)});
            return;
        case MessageKind::PointerDown:
        case MessageKind::PointerUpdate:
        case MessageKind::PointerUp: pointer_message(m); return;
        case MessageKind::FocusGained: focus_gained(); return;
        case MessageKind::FocusLost: focus_lost(); return;
        case MessageKind::Resized: size_message(m.width, m.height); return;
        // A minimised window has no client area; restored, it has its old one again.
        case MessageKind::Minimized: size_message(0, 0); return;
        case MessageKind::Restored:
            if (w.window) {
                const platform::window::Rect r = w.window->ClientRect();
                size_message(r.width, r.height);
            }
            return;
        case MessageKind::SizingStarted: w.sizing = true; return;
        case MessageKind::SizingEnded:
            if (w.sizing) {
                w.sizing = false;
                HandleThreadMessage({ThreadMessageKind::SizingEnded});
            }
            return;
        case MessageKind::CloseRequested: close_requested(); return;
        case MessageKind::DevicesChanged: HandleThreadMessage({ThreadMessageKind::DeviceChange}); return;
        case MessageKind::DisplaysChanged: Window_ForgetDisplayRefresh(); return;
    }
}

void HandleThreadMessage(const ThreadMessage& t) {
    RunnerWindow& w = W();
    WindowInputSink& input = Window_InputSink();
    switch (t.kind) {
        case ThreadMessageKind::Activate:
            // Deactivated in favour of no window of ours: another application has the user.
            if (t.a == 0 && t.b == 0) input.PauseEvent_Register();
            return;
        case ThreadMessageKind::Close: close_requested(); return;
        case ThreadMessageKind::ActivateApp:
            input.IO_ClearAllKeys();
            input.IO_ClearMouseDevice(0);
            return;
        case ThreadMessageKind::Char: input.IO_OnChar(uint32_t(t.a)); return;
        case ThreadMessageKind::MouseMove:
            w.mouse_x = t.a;
            w.mouse_y = t.b;
            input.IO_OnMouseMove(t.a, t.b);
            return;
        case ThreadMessageKind::MouseWheel: {
            bool handled = false;
            if (t.a > 0)
                input.IO_OnWheelUp(uint32_t(t.d), t.b, t.c, &handled);
            else if (t.a < 0)
                input.IO_OnWheelDown(uint32_t(t.d), t.b, t.c, &handled);
            return;
        }
        case ThreadMessageKind::DeviceChange:
            input.Joystick_Rescan();
            input.XInput_DeviceChanged();
            if (!Launch_Options().no_direct_input) input.DirectInput_DevicesChanged();
            return;
        case ThreadMessageKind::KeyDown: input.IO_OnKeyDown(t.a, uint32_t(t.b), t.c != 0); return;
        case ThreadMessageKind::KeyUp: input.IO_OnKeyUp(t.a, uint32_t(t.b)); return;
        case ThreadMessageKind::ButtonDown: input.IO_OnMouseButtonDown(t.a, t.b, t.c); return;
        case ThreadMessageKind::ButtonUp: input.IO_OnMouseButtonUp(t.a, t.b, t.c); return;
        case ThreadMessageKind::WindowResized:
            if (w.display.fullscreen_requested || Window_PendingResizeCount() > 0 || w.changing_display_mode) return;
            w.display_resize = true;
            if (t.a != 0 && t.b != 0) {
                w.display.pending_width = t.a;
                w.display.pending_height = t.b;
            } else {
                w.display.pending_width = w.display.pending_height = -1;
            }
            Window_PendingResizeCount() = 10;
            return;
        case ThreadMessageKind::SizingEnded: {
            platform::window::Rect r;
            if (w.window) r = w.window->ClientRect();
            w.display_resize = true;
            w.display.pending_width = std::max(r.width, 1);
            w.display.pending_height = std::max(r.height, 1);
            Window_PendingResizeCount() = 10;
            return;
        }
    }
}

void Window_KeyDown(int32_t key, uint32_t modifiers, bool repeat) {
    Window_InputSink().IO_OnKeyDown(key, modifiers & 0x7, repeat);
}

void Window_KeyUp(int32_t key, uint32_t modifiers) { Window_InputSink().IO_OnKeyUp(key, modifiers & 0x7); }

void ProcessMessages() {
    if (!Thread_IsMain()) return;
    RunnerWindow& w = W();
    for (;;) {
        if (!w.thread_messages.empty()) {
            const ThreadMessage t = w.thread_messages.front();
            w.thread_messages.pop_front();
            HandleThreadMessage(t);
            continue;
        }
        Message m;
        if (w.system && w.system->PollMessage(&m)) {
            if (w.modeless_dialog_accepts && w.modeless_dialog_accepts(m)) continue;
            Window_HandleMessage(m);
            continue;
        }
        poll_desktop_mouse();
        // The quit message comes once the queue is empty, as a posted quit always does.
        if (w.quit_posted) {
            w.quit_posted = false;
            Runner_GameState().running = 0;
            Runner_GameState().quit_requested = true;
        }
        return;
    }
}
