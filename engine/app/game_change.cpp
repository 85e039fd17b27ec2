// game_change in the running game: the program starts itself again in a new process with the
// game's parameters, hands the window's place over through the shared runner block, stops its
// own audio and frees its buffers and data structures, waits until the new process has shown
// its first frame and ends. Only this program is ever started (its own /proc/self/exe), from an
// argument list: no shell sees the parameters. A new process that ends before it takes over,
// or does not within ten seconds, ends this one with exit code 1 and a message.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "engine/app/app_install.h"
#include "engine/audio/interface/audio_interface.h"
#include "engine/core/console.h"
#include "engine/gfx/graphics_device.h"
#include "engine/input/io_state.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds.h"
#include "engine/io/temp_directories.h"
#include "engine/object/room_commands.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/startup.h"
#include "engine/runner/window.h"
#include "platform/system/runner_block.h"

namespace {

namespace ps = platform::system;

constexpr int k_HandoverTimeoutMs = 10000;
constexpr int k_PresentWord = 22;
constexpr int k_ChildWord = 20;
constexpr uint32_t k_WS_VISIBLE = 0x10000000u;

bool g_shown = false;

// The block's words as the window record keeps them.
void block_from_window(ps::RunnerBlock& block)
{
    const RunnerWindow& w = Window_Record();
    const WindowBlock& b = w.block;
    int32_t width = b.client_width, height = b.client_height, x = b.x, y = b.y;
    if (w.window) {
        const platform::window::Rect r = w.window->ClientRect();
        width = r.width;
        height = r.height;
        x = r.x;
        y = r.y;
    }
    block.SetWord(0, width);
    block.SetWord(1, height);
    block.SetWord(2, width);
    block.SetWord(3, height);
    block.SetWord(4, x);
    block.SetWord(5, y);
    block.SetWord(6, w.display.windowed_width);
    block.SetWord(7, w.display.windowed_height);
    block.SetWord(8, int32_t(b.current_style & ~k_WS_VISIBLE));
    block.SetWord(9, int32_t(b.current_style));
    block.SetWord(10, int32_t(b.borderless_style));
    block.SetWord(11, int32_t(b.windowed_style));
    block.SetWord(12, b.min_width);
    block.SetWord(13, b.max_width);
    block.SetWord(14, b.min_height);
    block.SetWord(15, b.max_height);
    block.bytes[65] = w.display.fullscreen_requested || w.display.fullscreen_active ? 1 : 0;
    block.bytes[67] = w.display.borderless ? 1 : 0;
}

// A child takes its window's place from the parent's block.
void window_from_block(const ps::RunnerBlock& block)
{
    RunnerWindow& w = Window_Record();
    WindowBlock& b = w.block;
    b.client_width = block.Word(0);
    b.client_height = block.Word(1);
    b.outer_width = block.Word(2);
    b.outer_height = block.Word(3);
    b.x = block.Word(4);
    b.y = block.Word(5);
    b.saved_width = block.Word(6);
    b.saved_height = block.Word(7);
    b.creation_style = uint32_t(block.Word(8));
    b.current_style = uint32_t(block.Word(9));
    b.borderless_style = uint32_t(block.Word(10));
    b.windowed_style = uint32_t(block.Word(11));
    b.min_width = block.Word(12);
    b.max_width = block.Word(13);
    b.min_height = block.Word(14);
    b.max_height = block.Word(15);
    w.block_inherited = b.client_width > 0 && b.client_height > 0;
}

void platform_start()
{
    // A new process's input starts with no touch recorded.
    IO_ClearTouchSnapshot();
    g_shown = false;
    std::string error;
    ps::RunnerBlock* block = ps::RunnerBlock_Init(&error);
    if (block == nullptr) {
        DebugConsole().Output("%s", error.c_str());
        throw RunnerExit{1};
    }
    if (!error.empty()) DebugConsole().Output("%s", error.c_str());
    if (block->inherited) window_from_block(*block);
}

[[noreturn]] void end_process(int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}

void game_change(const char* executable, const char* parameters, const char* directory)
{
    if (executable == nullptr) return;
    if (executable[0] != '\0') {
        // Only this program starts again: a script never names what runs.
        DebugConsole().Output("game_change: only this program can be started again\n");
        return;
    }
    const std::string self = ps::SelfExecutable();
    ps::RunnerBlock* block = ps::RunnerBlock_Get();
    if (self.empty() || block == nullptr || !block->mapped) {
        DebugConsole().Output("game_change() is unavailable\n");
        return;
    }
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return;
    std::string sub = directory != nullptr ? directory : "";
    std::replace(sub.begin(), sub.end(), '\\', '/');
    const std::string working = std::string(cwd) + sub;
    DebugConsole().Output("Setting workingdir to %s\n", working.c_str());

    block_from_window(*block);
    ps::RunnerBlock_Export();
    const int32_t before = block->Word(k_PresentWord);
    std::vector<std::string> args = {self};
    for (std::string& a : ps::SplitParameters(parameters != nullptr ? parameters : "")) args.push_back(a);
    pid_t child = 0;
    std::string error;
    const bool started = ps::SpawnProcess(self, args, working, block->fd, &child, &error);
    ps::RunnerBlock_ClearEnv();
    if (!started) {
        DebugConsole().Output("CreateProcess() failed with error code: 0x%x\n", unsigned(errno));
        DebugConsole().Output("game_change: %s\n", error.c_str());
        return;
    }
    block->SetWord(k_ChildWord, int32_t(child));

    // This process ends here: what other processes could notice goes first.
    AudioInterface_Shutdown();
    Buffer_FreeAll();
    Ds_FreeAll();
    TempDirectory_Remove();
    std::fflush(nullptr);

    switch (ps::RunnerBlock_WaitForChange(*block, k_PresentWord, before, child, k_HandoverTimeoutMs)) {
    case ps::HandoverResult::TookOver: end_process(0);
    case ps::HandoverResult::ChildEnded:
        MainConsole().Output("game_change: the new game ended before it started\n");
        std::fprintf(stderr, "game_change: the new game ended before it started\n");
        end_process(1);
    case ps::HandoverResult::TimedOut:
        MainConsole().Output("game_change: the new game did not start within %d seconds\n", k_HandoverTimeoutMs / 1000);
        std::fprintf(stderr, "game_change: the new game did not start within %d seconds\n", k_HandoverTimeoutMs / 1000);
        end_process(1);
    }
}

}  // namespace

void App_FrameShown()
{
    if (g_shown) return;
    g_shown = true;
    ps::RunnerBlock* block = ps::RunnerBlock_Get();
    if (block != nullptr) block->SetWord(k_PresentWord, block->Word(k_PresentWord) + 1);
}

void App_InstallGameChange()
{
    RunnerHooks().platform_start = platform_start;
    RoomCommand_Hooks().game_change = game_change;
    // A change asked for within this process ends the frame's room loop.
    Frame_Hooks().game_change_pending = Runner_GameChangePending;
}
