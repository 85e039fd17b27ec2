// The process entry and the restart loop.
#include "engine/runner/entry.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/core/common.h"
#include "engine/core/console.h"
#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/core/gc.h"
#include "engine/core/job_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/timing.h"
#include "engine/gfx/image/embedded_images.h"
#include "engine/io/temp_directories.h"
#include "engine/runner/at_files.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/startup.h"
#include "engine/runner/update.h"

namespace {

uint64_t g_main_thread_id = 0;

bool file_opens(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// Points a console at the file an option names; the file stays open across passes while
// the option keeps naming it.
void apply_console_file(TConsole& console, const std::string& path) {
    if (path.empty() || console.FilePath() == path) return;
    if (!console.SetFile(path.c_str(), true))
        DebugConsole().Output("Unable to open %s for console output\n", path.c_str());
}

// What the parsed options change before start-up.
void apply_options() {
    const LaunchOptions& o = Launch_Options();
    RunnerHookTable& hooks = RunnerHooks();
    apply_console_file(MainConsole(), o.output_file);
    apply_console_file(DebugConsole(), o.debug_output_file);
    if (!o.debug_output_file.empty()) Console_SetTraceToDebug(true);
    if (o.sleep_margin_given) Timing_SetSleepMargin(o.sleep_margin < 0 ? 0 : o.sleep_margin);
    if (o.no_errors) Options_SetShowErrorDialogs(false);
    if (o.physics_assert_handler && hooks.physics_install_assert_handler) hooks.physics_install_assert_handler();
    if (o.headless) {
        // No dialogs and no collection in a run without a window.
        g_Headless = true;
        Error_SetDialogsSuppressed(true);
        GC_SetEnabled(false);
    }
    if (hooks.launch_options_parsed) hooks.launch_options_parsed(o);
    // Step 4: the crash handler (also on with "-fullminidump" and "-headless").
    if (o.minidump && hooks.crash_handler_install) hooks.crash_handler_install(o.full_minidump);
}

void run_one_pass() {
    std::optional<int32_t> ended;
    try {
        try {
            Runner_BeginPass();
            RunnerHookTable& hooks = RunnerHooks();
            if (!Launch_Options().headless && hooks.main_loop != nullptr) hooks.main_loop();
        } catch (const QJKNLException& e) {
            // A script exception that no frame caught, e.g. a fatal error while the game is
            // prepared: reported, and the process ends.
            HandleUncaughtException(e.Value());
        }
    } catch (const RunnerProcessEnd& end) {
        ended = end.code;
    }
    Runner_EndPass(ended);
}

}  // namespace

void Runner_ResetOptionEffects() {
    g_Headless = false;
    Error_SetDialogsSuppressed(false);
    GC_SetEnabled(true);
    Console_SetTraceToDebug(false);
}

void Runner_BeginPass() {
    Launch_ClearRestart();
    Runner_ResetPassState();

    // A data.win beside the executable is the default game.
    std::string beside = Runner_ExecutableDirectory() + "data.win";
    if (file_opens(beside)) Launch_GameFile() = beside;

    // The job workers start before the options start the threads that load the OpenGL driver
    // and SDL's video: a thread made while another thread loads a library waits for the
    // loader's lock, and the driver's load holds it for tens of milliseconds. The workers live
    // for the process, so a later pass finds them running.
    JobManager* jobs = JobManager_Create();
    jobs->Init();
    jobs->StartWorkers();
    // So does the thread that draws the built-in images, when the runner's set-up will record
    // the built-in table.
    void (*embedded)() = RunnerHooks().register_embedded_images;
    if (embedded == nullptr || embedded == EmbeddedImage_UseBuiltinTable) EmbeddedImage_StartBuiltin();

    ParseCommandLine(&Launch_CommandLine());
    apply_options();

    std::optional<std::string>& game_file = Launch_GameFile();
    if (game_file.has_value() && !game_file->empty()) {
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(*game_file, ec);
        if (!ec) *game_file = full.lexically_normal().string();
    }

    if (!Runner_Init()) throw RunnerExit{0};
    // Linux has no timer resolution to set; the frame loop's sleeps are precise enough.
    Runner_Startup();
}

void Runner_EndPass(std::optional<int32_t> ended) {
    RunnerHookTable& hooks = RunnerHooks();
    if (ended) Run_DiscardGame();
    else if (Runner_GameState().running == 0 && hooks.run_end_game != nullptr) hooks.run_end_game();
    if (hooks.input_shutdown) hooks.input_shutdown();
    if (hooks.profile_dump) hooks.profile_dump();

    Runner_Shutdown();
    Runner_Relaunch();
    Runner_ResetGlobals();
    if (hooks.pass_end) hooks.pass_end();
    if (ended) {
        Launch_ClearRestart();
        throw RunnerExit{*ended};
    }
}

uint64_t Runner_MainThreadId() { return g_main_thread_id; }

std::string Runner_ExecutableDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::string();
    std::string text = exe.string();
    size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

int32_t Runner_RunPasses(const std::vector<std::string>& args) {
    // A run starts as a fresh process does: the options, exit code and game file of an earlier
    // run in the same process, and what its options switched for the whole process ("-headless"
    // stops the collector), belong to that run. In a process that runs one game this changes
    // nothing.
    Launch_ResetProcessState();
    Launch_CommandLine() = args;
    try {
        do {
            run_one_pass();
        } while (Launch_RestartRequested());
    } catch (const RunnerExit& exit) {
        return exit.code;
    } catch (const RunnerProcessEnd& end) {
        // An uncaught exception during the shutdown itself.
        return end.code;
    }
    return Launch_ExitCode();
}

void Runner_ReportUnknownArguments(const std::vector<std::string>& args) {
    for (const std::string& arg : CommandLine_Unknown(args)) {
        if (!arg.empty() && arg[0] == '-')
            std::fprintf(stderr, "kilnary: unknown option \"%s\" passed over (kilnary --help lists the options)\n",
                         Text_Escaped(arg).c_str());
        else
            std::fprintf(stderr, "kilnary: argument \"%s\" passed over (a game file is given with -game FILE)\n",
                         Text_Escaped(arg).c_str());
    }
}

int Runner_Main(int argc, char** argv) {
    // Each argument is one value, as the system split them.
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    if (CommandLine_AsksForHelp(args)) {
        std::fputs(CommandLine_Usage().c_str(), stdout);
        return 0;
    }
    Runner_ReportUnknownArguments(args);
    // A run ended from outside (an interrupt, a kill, its terminal closing) takes its
    // temporary folder with it.
    TempDirectory_RemoveOnEndSignals();
    g_main_thread_id = static_cast<uint64_t>(syscall(SYS_gettid));
    Console_EchoWhenTerminal();
    // Only a run that starts a game rearranges the working directory.
    AtFiles_Unpack(nullptr);
    return Runner_RunPasses(args);
}
