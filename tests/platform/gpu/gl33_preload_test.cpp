// Loading the OpenGL driver ahead of the context: in a process that has not loaded it, the
// preload brings the driver module in before any context is asked for, and the contexts made
// after it (surfaceless here, a window's under a display) still come up and draw.
#include <gtest/gtest.h>
#include <link.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/gpu/gl33/gl33_device.h"

using namespace platform::gpu;

namespace {

// Whether a Mesa driver module ("…_dri.so") is mapped in this process.
bool driver_loaded() {
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* name = info->dlpi_name;
            const size_t n = name != nullptr ? std::strlen(name) : 0;
            if (n >= 7 && std::strcmp(name + n - 7, "_dri.so") == 0) *static_cast<bool*>(out) = true;
            return 0;
        },
        &found);
    return found;
}

// Waits (up to a generous bound: the load runs on a loaded machine too) for the module.
bool driver_arrives() {
    for (int i = 0; i < 600 && !driver_loaded(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return driver_loaded();
}

// A device on the given context draws: a cleared target reads back its colour.
bool device_draws(IDevice& dev) {
    TextureDesc desc;
    desc.width = desc.height = 4;
    desc.format = TextureFormat::Rgba8;
    desc.render_target = true;
    TextureHandle target = dev.CreateTexture(desc, nullptr);
    if (!target) return false;
    dev.SetRenderTarget(target);
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    dev.Clear(k_clear_colour, colour, 1.0f, 0);
    uint8_t pixels[16 * 4] = {};
    const bool read = dev.ReadTexture(target, 0, 0, 4, 4, pixels);
    dev.Release(target);
    return read && pixels[20] == 51 && pixels[21] == 102 && pixels[22] == 153 && pixels[23] == 255;
}

// Each case runs in a process of its own, where no context was made before.
class Gl33Preload : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Gl33Preload, SurfacelessContextAfterThePreload) {
    EXPECT_EXIT(
        {
            if (driver_loaded()) std::exit(2);
            Gl33_PreloadDriver(false);
            Gl33_PreloadDriver(false);  // a second call starts nothing more
            if (!driver_arrives()) std::exit(3);
            std::string error;
            std::unique_ptr<IDevice> dev = CreateGl33HeadlessDevice(&error);
            std::exit(!dev ? 4 : device_draws(*dev) ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Gl33Preload, WindowContextAfterThePreload) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    EXPECT_EXIT(
        {
            if (driver_loaded()) std::exit(2);
            Gl33_PreloadDriver(true);
            if (!driver_arrives()) std::exit(3);
            if (SDL_Init(SDL_INIT_VIDEO) != 0) std::exit(6);
            Gl33_PrepareWindowAttributes();
            SDL_Window* window = SDL_CreateWindow("kilnary preload test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window == nullptr) std::exit(7);
            std::string error;
            std::unique_ptr<IDevice> dev = CreateGl33WindowDevice(window, &error);
            std::exit(!dev ? 4 : device_draws(*dev) ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
