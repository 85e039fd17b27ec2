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

bool HeadlessWindowSystem::PollMessage(Message* out) {
    if (m_queue.empty()) return false;
    *out = m_queue.front();
    m_queue.pop_front();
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
