// Crash reports in the running game: the handler the restart loop installs for "-minidump"
// (and "-fullminidump", "-headless"), its script stack, the report directory (the
// "-minidumpdir" value, else the loaded game's save area), and debug_event("CrashNow"). The
// run's temporary folder goes before the process ends.
#include <unistd.h>

#include <cstring>

#include "engine/app/app_install.h"
#include "engine/core/trace_frame.h"
#include "engine/io/temp_directories.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/save_area.h"
#include "engine/script/builtins_misc.h"
#include "platform/crash/crash.h"

namespace {

void put(int fd, const char* text)
{
    const size_t n = std::strlen(text);
    if (n > 0 && ::write(fd, text, n) < 0) return;
}

// One line per frame, innermost first: the script's name and, when known, ":" and its line.
void write_script_stack(int fd)
{
    int depth = 0;
    for (const TraceFrame* f = Trace_Head(); f != nullptr && depth < 256; f = f->previous, ++depth) {
        put(fd, f->name != nullptr ? f->name : "");
        if (f->line >= 0) {
            char digits[16];
            int n = 0;
            char tmp[16];
            int64_t v = int64_t(f->line) + 1;
            do {
                tmp[n++] = char('0' + v % 10);
                v /= 10;
            } while (v != 0);
            digits[0] = ':';
            for (int i = 0; i < n; ++i) digits[1 + i] = tmp[n - 1 - i];
            digits[1 + n] = '\0';
            put(fd, digits);
        }
        put(fd, "\n");
    }
}

const char* failing_function()
{
    const TraceFrame* f = Trace_Head();
    return f != nullptr ? f->name : nullptr;
}

void install_handler(bool full_memory)
{
    platform::crash::CrashConfig config;
    config.write_report = true;
    config.full = full_memory;
    config.directory = Launch_Options().minidump_dir;
    config.write_script_stack = write_script_stack;
    config.failing_function = failing_function;
    config.before_exit = TempDirectory_RemoveFromSignal;
    platform::crash::Install(config);
}

// Once the game is loaded its save area is known: reports go there unless "-minidumpdir" said.
void (*g_next_vm_init)() = nullptr;
void vm_init()
{
    if (g_next_vm_init) g_next_vm_init();
    if (platform::crash::Installed() && Launch_Options().minidump_dir.empty())
        platform::crash::SetReportDirectory(SaveArea_GameDirectory());
}

}  // namespace

void App_InstallCrashReports()
{
    RunnerHookTable& hooks = RunnerHooks();
    hooks.crash_handler_install = install_handler;
    if (hooks.vm_init != vm_init) {
        g_next_vm_init = hooks.vm_init;
        hooks.vm_init = vm_init;
    }
    Misc_Hooks().crash_now = [] { platform::crash::CrashNow(); };
}
