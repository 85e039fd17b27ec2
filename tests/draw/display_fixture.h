// A headless game window with the display services pointed at it, a graphics window record and
// switchable stand-ins for the application surface, the room, its views and the mouse.
#pragma once

#include "engine/draw/camera.h"
#include "engine/draw/display.h"
#include "engine/gfx/graphics_device.h"
#include "platform/window/headless/headless_window.h"
#include "tests/draw/builtins_draw_fixture.h"

namespace display_test {

using builtins_draw_test::Val;

inline platform::window::IWindow* s_window = nullptr;
inline platform::window::IWindowSystem* s_system = nullptr;
inline bool s_show_cursor = true;
inline int32_t s_mouse_x = 0, s_mouse_y = 0;
inline bool s_room = false;
inline int32_t s_room_w = 0, s_room_h = 0;
inline bool s_app_enabled = false, s_keep_aspect = false;
inline int32_t s_app_w = 0, s_app_h = 0;
inline bool s_view_on_screen[8] = {};

class DisplayTest : public ::testing::Test, public builtins_draw_test::Caller {
protected:
    void SetUp() override
    {
        s_show_cursor = true;
        s_mouse_x = s_mouse_y = 0;
        s_room = false;
        s_room_w = s_room_h = 0;
        s_app_enabled = s_keep_aspect = false;
        s_app_w = s_app_h = 0;
        for (bool& v : s_view_on_screen) v = true;
        platform::window::WindowDesc desc;
        desc.title = "test";
        desc.client = {200, 100, 640, 480};
        std::string error;
        m_owned = m_system.CreateWindow(desc, &error);
        ASSERT_NE(m_owned, nullptr) << error;
        m_window = m_system.Window();
        s_window = m_window;
        s_system = &m_system;
        m_state.width = 640;
        m_state.height = 480;
        gfx::Window_SetState(&m_state);
        gfx::Graphics_Pacing().display_reset_countdown = 0;
        DisplayServices services;
        services.window = [] { return s_window; };
        services.window_system = [] { return s_system; };
        services.show_cursor = [] { return s_show_cursor; };
        services.mouse_position = [](int32_t device, int32_t* x, int32_t* y) {
            if (device != 0) return false;
            *x = s_mouse_x;
            *y = s_mouse_y;
            return true;
        };
        services.room_size = [](int32_t* w, int32_t* h) {
            *w = s_room_w;
            *h = s_room_h;
            return s_room;
        };
        services.app_surface = [](int32_t* w, int32_t* h) {
            *w = s_app_w;
            *h = s_app_h;
            return s_app_enabled;
        };
        services.keep_aspect = [] { return s_keep_aspect; };
        services.view_on_screen = [](int32_t view) { return view >= 0 && view < 8 && s_view_on_screen[view]; };
        Display_SetServices(services);
        Display_ResetState();
        Window_InitViewPorts();
        CameraManager().Clear();
        RegisterAll();
    }
    void TearDown() override
    {
        UnregisterAll();
        Display_SetServices(DisplayServices{});
        Display_ResetState();
        Window_InitViewPorts();
        CameraManager().Clear();
        gfx::Window_SetState(nullptr);
        gfx::Graphics_Pacing().display_reset_countdown = 0;
        s_window = nullptr;
        s_system = nullptr;
    }

    // The window and back buffer become w x h.
    void SetClient(int32_t w, int32_t h)
    {
        m_state.width = w;
        m_state.height = h;
        platform::window::Rect c = m_window->ClientRect();
        m_window->SetClientRect({c.x, c.y, w, h});
    }

    gfx_test::Capture m_capture;
    platform::window::HeadlessWindowSystem m_system;
    std::unique_ptr<platform::window::IWindow> m_owned;
    platform::window::HeadlessWindow* m_window = nullptr;
    gfx::WindowState m_state;
};

}  // namespace display_test
