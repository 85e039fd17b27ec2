// The SDL window system on a real display (for example under xvfb-run); skips where there is none.
#include <EGL/egl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <locale.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "platform/gpu/gl33/gl33_device.h"
#include "platform/window/sdl/sdl_window.h"

using namespace platform::window;

namespace {

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
        std::string error;
        system = CreateSdlWindowSystem(&error);
        if (!system) GTEST_SKIP() << error;
        WindowDesc desc;
        desc.title = "kilnary window test";
        desc.client = {40, 30, 320, 240};
        desc.style = {true, true, false};
        desc.graphics = false;
        desc.visible = true;
        window = system->CreateWindow(desc, &error);
        ASSERT_TRUE(window) << error;
        drain(200);  // the mapping, focus and exposure the desktop reports first
    }
    void TearDown() override {
        window.reset();
        system.reset();
    }
    // Every message that arrives within ms milliseconds.
    std::vector<Message> drain(Uint32 ms) {
        std::vector<Message> out;
        const Uint32 end = SDL_GetTicks() + ms;
        do {
            Message m;
            while (system->PollMessage(&m)) out.push_back(m);
            SDL_Delay(5);
        } while (SDL_GetTicks() < end);
        return out;
    }
    static SDL_Event key_event(Uint32 type, SDL_Scancode sc, Uint16 mod, SDL_Keycode sym = SDLK_UNKNOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    static std::vector<Message> of_kind(const std::vector<Message>& all, MessageKind kind) {
        std::vector<Message> out;
        for (const Message& m : all)
            if (m.kind == kind) out.push_back(m);
        return out;
    }

    std::unique_ptr<IWindowSystem> system;
    std::unique_ptr<IWindow> window;
};

TEST_F(SdlWindowTest, WindowCarriesCaptionSizeAndANativeHandle) {
    EXPECT_STREQ(system->Name(), "sdl");
    EXPECT_NE(window->NativeHandle(), nullptr);
    EXPECT_EQ(window->Caption(), "kilnary window test");
    window->SetCaption("caf\xC3\xA9");
    EXPECT_EQ(window->Caption(), "caf\xC3\xA9");
    const Rect r = window->ClientRect();
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 240);
    EXPECT_TRUE(window->Visible());
    ASSERT_FALSE(system->Displays().empty());
    EXPECT_GT(system->Displays()[0].bounds.width, 0);
    window->SetCursorShape(CursorShape::Hand);
    EXPECT_EQ(window->Cursor(), CursorShape::Hand);
    window->SetCursorShape(CursorShape::None);
    EXPECT_EQ(window->Cursor(), CursorShape::None);
}

TEST_F(SdlWindowTest, ClipboardKeepsTheBytesAndEmptiesOnEmptyText) {
    const std::string text = "a\xF0\x9F\x98\x80\xC3\xA9";
    system->SetClipboardText(text);
    EXPECT_TRUE(system->HasClipboardText());
    EXPECT_EQ(system->ClipboardText(), text);
    system->SetClipboardText("");
    EXPECT_FALSE(system->HasClipboardText());
    EXPECT_EQ(system->ClipboardText(), "");
    EXPECT_GE(system->DisplayDpi(true), 0.0f);
}

TEST_F(SdlWindowTest, KeyEventsBecomeVirtualKeysWithTheirControlCharacters) {
    SDL_Event rctrl = key_event(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, KMOD_RCTRL);
    SDL_Event back = key_event(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, KMOD_NONE);
    SDL_Event kp = key_event(SDL_KEYUP, SDL_SCANCODE_KP_7, KMOD_NONE);  // Num Lock off: Home
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9\xE2\x82\xAC");
    for (SDL_Event* e : {&rctrl, &back, &kp, &text}) ASSERT_EQ(SDL_PushEvent(e), 1) << SDL_GetError();
    const std::vector<Message> all = drain(50);
    const std::vector<Message> downs = of_kind(all, MessageKind::KeyDown);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].key, 0x11);
    EXPECT_EQ(downs[0].specific_key, 0xA3);
    EXPECT_TRUE(downs[0].extended);
    EXPECT_EQ(downs[0].modifiers, k_mod_control);
    EXPECT_EQ(downs[1].key, 0x08);
    const std::vector<Message> ups = of_kind(all, MessageKind::KeyUp);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].key, 0x24);
    EXPECT_FALSE(ups[0].extended);
    const std::vector<Message> chars = of_kind(all, MessageKind::Text);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].character, 8u);   // made for the backspace key
    EXPECT_EQ(chars[1].character, 0xE9u);
    EXPECT_EQ(chars[2].character, 0x20ACu);
    EXPECT_STREQ(chars[2].text, "\xE2\x82\xAC");
}

TEST_F(SdlWindowTest, MouseWheelAndCloseEvents) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_RIGHT;
    down.button.x = 11;
    down.button.y = 22;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    for (SDL_Event* e : {&down, &wheel, &close}) ASSERT_EQ(SDL_PushEvent(e), 1);
    const std::vector<Message> all = drain(50);
    const std::vector<Message> buttons = of_kind(all, MessageKind::MouseButtonDown);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].button, 2);  // SDL's right button is the engine's button 2
    EXPECT_EQ(buttons[0].x, 11);
    const std::vector<Message> wheels = of_kind(all, MessageKind::MouseWheel);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].wheel, -2 * k_wheel_notch);
    EXPECT_EQ(of_kind(all, MessageKind::CloseRequested).size(), 1u);
}

TEST_F(SdlWindowTest, ResizingFromTheEngineIsNotTakenForADrag) {
    Rect r = window->ClientRect();
    r.width = 400;
    r.height = 300;
    window->SetClientRect(r);
    const std::vector<Message> all = drain(400);
    const std::vector<Message> sizes = of_kind(all, MessageKind::Resized);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().width, 400);
    EXPECT_EQ(sizes.back().height, 300);
    EXPECT_TRUE(of_kind(all, MessageKind::SizingStarted).empty());
    EXPECT_EQ(window->ClientRect().width, 400);
}

}  // namespace

namespace {

// The window made for graphics is the one the OpenGL device renders into and presents to.
TEST(SdlWindowGraphics, OpenGlDeviceRendersIntoTheWindow) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    std::string error;
    std::unique_ptr<IWindowSystem> system = CreateSdlWindowSystem(&error);
    if (!system) GTEST_SKIP() << error;
    platform::gpu::Gl33_PrepareWindowAttributes();
    WindowDesc desc;
    desc.client = {0, 0, 200, 150};
    desc.graphics = true;
    std::unique_ptr<IWindow> window = system->CreateWindow(desc, &error);
    if (!window) GTEST_SKIP() << "no OpenGL window: " << error;
    {
        std::unique_ptr<platform::gpu::IDevice> device =
            platform::gpu::CreateGl33WindowDevice(window->NativeHandle(), &error);
        ASSERT_TRUE(device) << error;
        int w = 0, h = 0;
        device->SwapChainSize(&w, &h);
        EXPECT_EQ(w, 200);
        EXPECT_EQ(h, 150);
        window->Show();
        platform::gpu::TextureHandle frame =
            device->CreateTexture({200, 150, platform::gpu::TextureFormat::Rgba8, true}, nullptr);
        ASSERT_TRUE(frame);
        EXPECT_EQ(device->Present(frame, 0), platform::gpu::Result::Ok);
        device->Release(frame);
    }
    window.reset();
}

// On X11 the window's OpenGL context comes through GLX unless the environment asks for EGL;
// either way it is the 3.3 core context the attributes ask for, and the device presents.
TEST(SdlWindowGraphics, TheContextComesThroughGlxUnlessTheEnvironmentAsksForEgl) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    // The variable is put back however the test leaves (a skip or a failed assertion returns
    // early), or the later SDL tests in this process would open their windows through EGL.
    struct SavedVariable {
        const char* before = std::getenv("SDL_VIDEO_X11_FORCE_EGL");
        const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
        ~SavedVariable()
        {
            if (saved) setenv("SDL_VIDEO_X11_FORCE_EGL", saved->c_str(), 1);
            else unsetenv("SDL_VIDEO_X11_FORCE_EGL");
        }
    } const restore;
    struct Case {
        const char* what;
        const char* force_egl;  // SDL_VIDEO_X11_FORCE_EGL, unset when null
        bool through_egl;
    };
    const Case cases[] = {
        {"GLX, the usual road", nullptr, false},
        {"EGL, when the environment asks", "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.force_egl) setenv("SDL_VIDEO_X11_FORCE_EGL", c.force_egl, 1);
        else unsetenv("SDL_VIDEO_X11_FORCE_EGL");
        std::string error;
        std::unique_ptr<IWindowSystem> system =
            CreateSdlWindowSystem(&error, platform::gpu::Gl33_PrepareWindowAttributes);
        if (!system) GTEST_SKIP() << error;
        if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) GTEST_SKIP() << "not X11";
        WindowDesc desc;
        desc.client = {0, 0, 64, 48};
        desc.graphics = true;
        std::unique_ptr<IWindow> window = system->CreateWindow(desc, &error);
        if (!window && c.through_egl) {
            system.reset();
            GTEST_SKIP() << "no EGL window here: " << error;
        }
        ASSERT_TRUE(window) << error;
        {
            std::unique_ptr<platform::gpu::IDevice> device =
                platform::gpu::CreateGl33WindowDevice(window->NativeHandle(), &error);
            ASSERT_TRUE(device) << error;
            EXPECT_EQ(eglGetCurrentContext() != EGL_NO_CONTEXT, c.through_egl);
            // The context is the core profile the attributes ask for (0x9126 is the profile
            // mask query, bit 1 the core profile).
            using GetIntegerv = void (*)(unsigned, int*);
            auto get_integer = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
            ASSERT_NE(get_integer, nullptr);
            int profile = 0;
            get_integer(0x9126, &profile);
            EXPECT_EQ(profile & 1, 1);
            platform::gpu::TextureHandle frame =
                device->CreateTexture({64, 48, platform::gpu::TextureFormat::Rgba8, true}, nullptr);
            ASSERT_TRUE(frame);
            EXPECT_EQ(device->Present(frame, 0), platform::gpu::Result::Ok);
            device->Release(frame);
        }
        window.reset();
        system.reset();
    }
}

// A video start made ahead on its own thread serves the next window system: the OpenGL library
// is loaded before any window, the first OpenGL window draws, and the window's end and the
// system's end give back what the start took (the library, the subsystem, the Compose cache's
// variable). A start replaced by another, or abandoned, leaves nothing started.
TEST(SdlWindowSystemStart, AVideoStartMadeAheadServesTheNextWindowSystem) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const bool compose_variable = std::getenv("XCOMPOSECACHE") != nullptr;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        StartSdlVideoAhead(platform::gpu::Gl33_PrepareWindowAttributes);
        // The second round's start is replaced by a new one before it is taken.
        if (round == 1) StartSdlVideoAhead(platform::gpu::Gl33_PrepareWindowAttributes);
        // SDL sets the process's locale while it starts; the starting thread keeps its own
        // until the start has returned, then uses the process's again.
        EXPECT_NE(uselocale(locale_t(0)), LC_GLOBAL_LOCALE);
        // Another thread may wait too; the starting thread's locale is left to it.
        bool other_kept_the_process_locale = false;
        std::thread other([&] {
            WaitForSdlVideoStartAhead();
            other_kept_the_process_locale = uselocale(locale_t(0)) == LC_GLOBAL_LOCALE;
        });
        other.join();
        EXPECT_TRUE(other_kept_the_process_locale);
        EXPECT_NE(uselocale(locale_t(0)), LC_GLOBAL_LOCALE);
        WaitForSdlVideoStartAhead();
        EXPECT_EQ(uselocale(locale_t(0)), LC_GLOBAL_LOCALE);
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            AbandonSdlVideoStartAhead();
            GTEST_SKIP() << "the video subsystem does not start here";
        }
        std::string error;
        std::unique_ptr<IWindowSystem> system =
            CreateSdlWindowSystem(&error, platform::gpu::Gl33_PrepareWindowAttributes);
        ASSERT_TRUE(system) << error;
        EXPECT_EQ(std::getenv("XCOMPOSECACHE") != nullptr, compose_variable);
        EXPECT_NE(SDL_GL_GetProcAddress("glGetString"), nullptr) << "the GL library is loaded before any window";
        WindowDesc desc;
        desc.client = {0, 0, 64, 48};
        desc.graphics = true;
        std::unique_ptr<IWindow> window = system->CreateWindow(desc, &error);
        ASSERT_TRUE(window) << error;
        {
            std::unique_ptr<platform::gpu::IDevice> device =
                platform::gpu::CreateGl33WindowDevice(window->NativeHandle(), &error);
            ASSERT_TRUE(device) << error;
            platform::gpu::TextureHandle frame =
                device->CreateTexture({64, 48, platform::gpu::TextureFormat::Rgba8, true}, nullptr);
            ASSERT_TRUE(frame);
            EXPECT_EQ(device->Present(frame, 0), platform::gpu::Result::Ok);
            device->Release(frame);
        }
        window.reset();
        EXPECT_EQ(SDL_GL_GetProcAddress("glGetString"), nullptr) << "the window's end unloads the GL library";
        system.reset();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
    // A start that no window system takes is stopped by its abandonment.
    StartSdlVideoAhead(platform::gpu::Gl33_PrepareWindowAttributes);
    AbandonSdlVideoStartAhead();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(uselocale(locale_t(0)), LC_GLOBAL_LOCALE);
    EXPECT_EQ(std::getenv("XCOMPOSECACHE") != nullptr, compose_variable);
    // Nothing pending: waiting and abandoning return at once.
    WaitForSdlVideoStartAhead();
    AbandonSdlVideoStartAhead();
}

// Each start of the window system in one process (a game restarted in its window) finds the
// X server again, though a connection made just after another client left can be turned away.
TEST(SdlWindowSystemStart, EveryStartInOneProcessFindsTheXServer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    for (int start = 0; start < 12; ++start) {
        SCOPED_TRACE(start);
        std::string error;
        std::unique_ptr<IWindowSystem> system = CreateSdlWindowSystem(&error);
        if (start == 0 && !system) GTEST_SKIP() << error;
        ASSERT_TRUE(system) << error;
        if (start == 0 && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) GTEST_SKIP() << "not X11";
        EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        WindowDesc desc;
        desc.client = {0, 0, 32, 24};
        desc.visible = false;
        std::unique_ptr<IWindow> window = system->CreateWindow(desc, &error);
        EXPECT_TRUE(window) << error;
        window.reset();
        system.reset();
    }
}

// The X11 video start gets a directory where libX11 keeps its prepared Compose table, only
// while it starts and only when the user has none of their own.
TEST(SdlWindowSystemStart, GivesLibX11AComposeCacheOnlyWhenTheUserHasNone) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("kilnary_compose_" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path ours = root / "cache" / "kilnary" / "x11-compose";
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const std::optional<std::string> home = saved("HOME"), cache = saved("XDG_CACHE_HOME"),
                                     compose = saved("XCOMPOSECACHE");
    struct Case {
        const char* what;
        const char* users_variable;  // XCOMPOSECACHE before the start, unset when null
        bool users_home_dir;         // ~/.compose-cache exists
        bool ours_made;
    };
    const Case cases[] = {
        {"none of the user's own", nullptr, false, true},
        {"the user's XCOMPOSECACHE", "/nonexistent/compose", false, false},
        {"the user's ~/.compose-cache", nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::create_directories(root / "home");
        if (c.users_home_dir) fs::create_directories(root / "home" / ".compose-cache");
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        if (c.users_variable) setenv("XCOMPOSECACHE", c.users_variable, 1);
        else unsetenv("XCOMPOSECACHE");
        std::string error;
        std::unique_ptr<IWindowSystem> system = CreateSdlWindowSystem(&error);
        const bool made = fs::is_directory(ours);
        const char* after = std::getenv("XCOMPOSECACHE");
        const std::string after_text = after ? after : "";
        system.reset();
        if (!error.empty() && !made) GTEST_SKIP() << error;
        EXPECT_EQ(made, c.ours_made);
        if (made) {
            struct stat st {};
            ASSERT_EQ(stat(ours.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u) << "libX11 uses only an owner-only directory";
        }
        EXPECT_EQ(after_text, c.users_variable ? c.users_variable : "") << "the variable is the user's after the start";
    }
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    restore("HOME", home);
    restore("XDG_CACHE_HOME", cache);
    restore("XCOMPOSECACHE", compose);
    fs::remove_all(root);
}

// Where the user has no session bus, the video start sees an address that names none (so the
// bus library does not fork the process to start one), only while it starts; a user's address
// or bus socket is left as it is.
TEST(SdlWindowSystemStart, NamesNoSessionBusOnlyWhereTheUserHasNone) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    namespace fs = std::filesystem;
    const fs::path runtime = fs::temp_directory_path() / ("kilnary_runtime_" + std::to_string(getpid()));
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const std::optional<std::string> address = saved("DBUS_SESSION_BUS_ADDRESS"), runtime_dir = saved("XDG_RUNTIME_DIR");
    struct Case {
        const char* what;
        const char* users_address;  // DBUS_SESSION_BUS_ADDRESS before the start, unset when null
        bool users_bus_socket;      // XDG_RUNTIME_DIR/bus exists
        const char* while_starting; // the address the start sees
    };
    const Case cases[] = {
        {"no bus of the user's", nullptr, false, "disabled:"},
        {"an empty address", "", false, "disabled:"},
        {"the user's address", "unix:path=/nonexistent/bus", false, "unix:path=/nonexistent/bus"},
        {"the user's bus socket", nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(runtime);
        fs::create_directories(runtime);
        // A plain file named "bus" is no bus: the bus library would still start one.
        std::ofstream(runtime / "bus").put('\n');
        if (c.users_bus_socket) {
            fs::remove(runtime / "bus");
            sockaddr_un where{};
            where.sun_family = AF_UNIX;
            std::strncpy(where.sun_path, (runtime / "bus").c_str(), sizeof where.sun_path - 1);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
            close(fd);
        }
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        if (c.users_address) setenv("DBUS_SESSION_BUS_ADDRESS", c.users_address, 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
        StartSdlVideoAhead(platform::gpu::Gl33_PrepareWindowAttributes);
        const std::optional<std::string> seen = saved("DBUS_SESSION_BUS_ADDRESS");
        WaitForSdlVideoStartAhead();
        std::string error;
        std::unique_ptr<IWindowSystem> system = CreateSdlWindowSystem(&error, platform::gpu::Gl33_PrepareWindowAttributes);
        const std::optional<std::string> after = saved("DBUS_SESSION_BUS_ADDRESS");
        system.reset();
        EXPECT_EQ(seen, c.while_starting ? std::optional<std::string>(c.while_starting) : std::nullopt);
        EXPECT_EQ(after, c.users_address ? std::optional<std::string>(c.users_address) : std::nullopt)
            << "the variable is the user's after the start";
    }
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    restore("DBUS_SESSION_BUS_ADDRESS", address);
    restore("XDG_RUNTIME_DIR", runtime_dir);
    fs::remove_all(runtime);
}

}  // namespace
