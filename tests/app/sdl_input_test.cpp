// SDL's events through the SDL window system and the window procedure to the input layer's
// sink, on SDL's dummy video driver (no display needed): control characters, text beyond the
// 16-bit range, and touches and clicks that SDL doubles arriving once.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/runner/window.h"
#include "engine/runner/window_input.h"
#include "platform/window/sdl/sdl_window.h"

namespace {

namespace pw = platform::window;
using Call = RecordingInputSink::Call;

class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The driver choice goes back afterwards: a game started later in this process must
        // find no display and fall back to the headless window system, as the app tests expect.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        m_had_driver = driver != nullptr;
        if (m_had_driver) m_driver = driver;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Thread_MarkMain();
        std::string error;
        m_system = pw::CreateSdlWindowSystem(&error);
        if (!m_system) GTEST_SKIP() << "no SDL dummy video driver: " << error;
        pw::WindowDesc desc;
        desc.title = "input";
        desc.client = {0, 0, 320, 200};
        desc.graphics = false;
        m_window = m_system->CreateWindow(desc, &error);
        ASSERT_TRUE(m_window) << error;
        Window_ResetState();
        Window_SetSystem(m_system.get());
        // The app's own sink (the input layer's) goes back afterwards: the tests that run the
        // input layer later in this process need it.
        m_previous_sink = Window_HasInputSink() ? &Window_InputSink() : nullptr;
        Window_SetInputSink(&m_sink);
        pump();
        m_sink.log.clear();
    }
    void TearDown() override
    {
        Window_SetInputSink(m_previous_sink);
        Window_SetSystem(nullptr);
        Window_ResetState();
        m_window.reset();
        m_system.reset();
        if (m_had_driver) setenv("SDL_VIDEODRIVER", m_driver.c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
    }

    void pump()
    {
        SDL_PumpEvents();
        ProcessMessages();
    }
    static void push_key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod)
    {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void push_text(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
        SDL_PushEvent(&e);
    }
    static void push_button(Uint32 type, Uint32 which, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void push_finger(Uint32 type, SDL_TouchID touch, SDL_FingerID finger, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    std::vector<Call> calls_named(const char* name) const
    {
        std::vector<Call> out;
        for (const Call& c : m_sink.log)
            if (c.name == name) out.push_back(c);
        return out;
    }

    std::unique_ptr<pw::IWindowSystem> m_system;
    std::unique_ptr<pw::IWindow> m_window;
    RecordingInputSink m_sink;
    WindowInputSink* m_previous_sink = nullptr;
    bool m_had_driver = false;
    std::string m_driver;
};

TEST_F(SdlInputTest, ControlCharactersAndTextReachTheInputLayerAsCodePoints)
{
    push_key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0);
    push_key(SDL_KEYUP, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
    push_key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
    push_key(SDL_KEYUP, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
    push_key(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0);
    push_text("\xC3\xA9\xF0\x9F\x98\x80");
    pump();
    const std::vector<Call> want = {{"IO_OnChar", 8}, {"IO_OnChar", 3}, {"IO_OnChar", 0xE9}, {"IO_OnChar", 0x1F600}};
    EXPECT_EQ(calls_named("IO_OnChar"), want);
    // Control went down generic and by side before the C that it made a character of.
    const std::vector<Call> keys = calls_named("IO_OnKeyDown");
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[1].a, 17);
    EXPECT_EQ(keys[2].a, 162);
    EXPECT_EQ(keys[3].a, 'C');
}

TEST_F(SdlInputTest, TouchesAndClicksThatSdlDoublesArriveOnce)
{
    // A touch: SDL sends the finger and a mouse click of its own for it.
    push_finger(SDL_FINGERDOWN, 3, 0, 0.5f, 0.5f);
    push_button(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, 160, 100);
    push_button(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, 160, 100);
    push_finger(SDL_FINGERUP, 3, 0, 0.5f, 0.5f);
    pump();
    EXPECT_TRUE(calls_named("IO_OnMouseButtonDown").empty());
    EXPECT_TRUE(calls_named("IO_OnMouseButtonUp").empty());
    const std::vector<Call> touch = {{"IO_OnTouchDevice", 0, 160, 1}, {"IO_OnTouchDevice", 0, 160, 0}};
    EXPECT_EQ(calls_named("IO_OnTouchDevice"), touch);

    // A click: SDL may send it as a finger of the mouse's touch device too.
    m_sink.log.clear();
    push_button(SDL_MOUSEBUTTONDOWN, 0, 20, 30);
    push_finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.1f, 0.1f);
    push_button(SDL_MOUSEBUTTONUP, 0, 20, 30);
    push_finger(SDL_FINGERUP, SDL_MOUSE_TOUCHID, 0, 0.1f, 0.1f);
    pump();
    const std::vector<Call> clicks = {{"IO_OnMouseButtonDown", 1, 20, 30}, {"IO_OnMouseButtonUp", 1, 20, 30}};
    EXPECT_EQ(calls_named("IO_OnMouseButtonDown").size() + calls_named("IO_OnMouseButtonUp").size(), 2u);
    EXPECT_EQ(calls_named("IO_OnMouseButtonDown")[0], clicks[0]);
    EXPECT_EQ(calls_named("IO_OnMouseButtonUp")[0], clicks[1]);
    EXPECT_TRUE(calls_named("IO_OnTouchDevice").empty());
}

TEST_F(SdlInputTest, InjectedKeysAndNumLockStayWithThisApplication)
{
    m_system->InjectKey(0xA3, true);  // right Control
    m_system->InjectKey(0x08, true);
    pump();
    const std::vector<Call> downs = calls_named("IO_OnKeyDown");
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].a, 17);
    EXPECT_EQ(downs[1].a, 163);
    EXPECT_EQ(downs[2].a, 8);
    EXPECT_EQ(calls_named("IO_OnChar"), (std::vector<Call>{{"IO_OnChar", 8}}));

    const bool before = m_system->NumLock();
    m_system->SetNumLock(!before);
    EXPECT_EQ(m_system->NumLock(), !before);
    m_system->SetNumLock(before);
    EXPECT_EQ(m_system->NumLock(), before);
    // Nothing is held on the dummy keyboard.
    EXPECT_FALSE(m_system->KeyState('A'));
    EXPECT_FALSE(m_system->KeyState(300));
}

}  // namespace
