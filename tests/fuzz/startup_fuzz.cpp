// libFuzzer target of a whole headless start-up: each input is a game data file, run through
// the real app (App_Install) and one pass of the restart loop with "-headless": the container,
// every chunk reader of both passes, PrepareGame, the first room and shutdown. Any input must
// load or fail cleanly; a crash, a sanitizer report or a leak of state into the next pass is a
// finding. The graphics device is the null one, so an input runs in milliseconds. Seed it with
// datapack-built games (scripts/fuzz.sh builds the corpus).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/core/exception.h"
#include "engine/gfx/graphics_device.h"
#include "engine/runner/entry.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/startup.h"
#include "platform/gpu/gpu.h"

namespace {

// An uncaught script exception ends the process; here it ends the input instead.
struct ProcessExit {
    int code;
};

bool (*g_app_window_create)(int32_t, int32_t) = nullptr;

// The app's window step picks the graphics devices for the pass; the null device replaces them.
bool window_create_then_null_device(int32_t width, int32_t height) {
    bool made = g_app_window_create != nullptr && g_app_window_create(width, height);
    gfx::Graphics_SetDeviceFactories({{true, [] { return platform::gpu::CreateNullDevice(); }}});
    return made;
}

std::string& input_path() {
    static std::string path = "/tmp/kilnary_fuzz_startup_" + std::to_string(getpid()) + ".win";
    return path;
}

void setup_once() {
    static bool done = false;
    if (done) return;
    done = true;
    App_Install();
    RunnerHookTable& hooks = RunnerHooks();
    g_app_window_create = hooks.window_create;
    hooks.window_create = window_create_then_null_device;
    Exception_SetExitHook([](int code) { throw ProcessExit{code}; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setup_once();
    if (size > (1u << 22)) return 0;
    FILE* f = std::fopen(input_path().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    DebugConsole().SetEcho(false);
    MainConsole().SetEcho(false);
    try {
        Runner_RunPasses({"fuzz", "-headless", "-game", input_path()});
    } catch (const ProcessExit&) {
        // As the process would have ended: shut the pass down so the next input starts clean.
        Runner_Shutdown();
        Runner_ResetGlobals();
    }
    Launch_ResetProcessState();
    return 0;
}
