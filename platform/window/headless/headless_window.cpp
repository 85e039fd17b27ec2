// The headless window system and its window: recorded state and a queue that tests push messages into.
#include "platform/window/headless/headless_window.h"

namespace platform::window {

HeadlessWindowSystem::HeadlessWindowSystem(int32_t display_width, int32_t display_height, float refresh_hz) {
    DisplayInfo d;
    d.bounds = {0, 0, display_width, display_height};
    d.refresh_hz = refresh_hz;
    d.primary = true;
    m_displays.push_back(d);
}

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

std::unique_ptr<IWindow> HeadlessWindowSystem::CreateWindow(const WindowDesc& desc, std::string* error) {
    if (!m_fail_next.empty()) {
        if (error) *error = m_fail_next;
        m_fail_next.clear();
        return nullptr;
    }
    ++m_created;
    return std::make_unique<HeadlessWindow>(*this, desc);
}

namespace {

// The virtual keys of the mouse buttons 1-5.
constexpr int32_t k_button_keys[6] = {0, 1, 2, 4, 5, 6};

}  // namespace

bool HeadlessWindowSystem::PollMessage(Message* out) {
    if (m_queue.empty()) return false;
    *out = m_queue.front();
    m_queue.pop_front();
    switch (out->kind) {
        case MessageKind::KeyDown:
        case MessageKind::KeyUp:
            SetKeyState(out->key, out->kind == MessageKind::KeyDown);
            SetKeyState(out->specific_key, out->kind == MessageKind::KeyDown);
            break;
        case MessageKind::MouseButtonDown:
        case MessageKind::MouseButtonUp:
            if (out->button >= 1 && out->button <= 5)
                SetKeyState(k_button_keys[out->button], out->kind == MessageKind::MouseButtonDown);
            break;
        case MessageKind::FocusLost:
            for (bool& k : m_keys) k = false;
            break;
        default: break;
    }
    // The pointer follows the moves and buttons that pass through, for GlobalMousePosition.
    if (m_window && (out->kind == MessageKind::MouseMove || out->kind == MessageKind::MouseButtonDown ||
                     out->kind == MessageKind::MouseButtonUp)) {
        const Rect r = m_window->ClientRect();
        m_mouse_x = r.x + out->x;
        m_mouse_y = r.y + out->y;
    }
    return true;
}

bool HeadlessWindowSystem::GlobalMousePosition(int32_t* x, int32_t* y) {
    *x = m_mouse_x;
    *y = m_mouse_y;
    return true;
}

bool HeadlessWindowSystem::KeyState(int32_t key) { return key >= 0 && key < 256 && m_keys[key]; }

void HeadlessWindowSystem::SetKeyState(int32_t key, bool down) {
    if (key >= 0 && key < 256) m_keys[key] = down;
}

void HeadlessWindowSystem::InjectKey(int32_t key, bool down) {
    if (key <= 0 || key > 255) return;
    Push(InjectedKeyMessage(key, down));
    if (!down) return;
    const uint32_t mods = (m_keys[vk::k_shift] ? k_mod_shift : 0) | (m_keys[vk::k_alt] ? k_mod_alt : 0) |
                          (m_keys[vk::k_control] ? k_mod_control : 0);
    if (const uint32_t c = ControlCharacter(key, mods)) Push(TextMessage(c));
}

HeadlessWindow::HeadlessWindow(HeadlessWindowSystem& system, const WindowDesc& desc)
    : m_system(system), m_caption(desc.title), m_client(desc.client), m_style(desc.style),
      m_visible(desc.visible), m_graphics(desc.graphics) {
    m_system.m_window = this;
}

HeadlessWindow::~HeadlessWindow() {
    if (m_system.m_window == this) m_system.m_window = nullptr;
}

void HeadlessWindow::SetClientRect(const Rect& rect) {
    const bool resized = rect.width != m_client.width || rect.height != m_client.height;
    m_client = rect;
    if (resized) m_system.Push(SizeMessage(rect.width, rect.height));
}

void HeadlessWindow::SetSizeLimits(int32_t min_w, int32_t min_h, int32_t max_w, int32_t max_h) {
    m_limits = {min_w, min_h, max_w, max_h};
}

void HeadlessWindow::WarpMouse(int32_t x, int32_t y) {
    m_system.m_mouse_x = m_client.x + x;
    m_system.m_mouse_y = m_client.y + y;
}

}  // namespace platform::window
