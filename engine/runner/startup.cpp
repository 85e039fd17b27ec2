// The order in which one pass of the runner comes up and goes down, with the console texts
// that mark each step. The steps themselves belong to their areas; areas that are not part of
// this build yet are reached through RunnerHooks() and passed over while their hook is empty.
#include "engine/runner/startup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "engine/core/console.h"
#include "engine/core/crc32.h"
#include "engine/core/errors.h"
#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/core/gc.h"
#include "engine/core/heap_warm.h"
#include "engine/core/job_manager.h"
#include "engine/core/main_thread.h"
#include "engine/core/memory_manager.h"
#include "engine/core/timing.h"
#include "engine/datafile/game_data.h"
#include "engine/datafile/prepare_game.h"
#include "engine/draw/builtins_draw.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/image/embedded_images.h"
#include "engine/gfx/render_state.h"
#include "engine/runner/engine_globals.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "engine/runner/load_game.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code_entries.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_names.h"

namespace {

// The heap mapped ahead of the window's device in a window (see HeapWarm_Begin): about what the
// default game maps on start-up's thread from its window's device to the end of its first
// frame (the frame textures and surfaces at the window's size, the driver's stores of the
// texture pages the first frame draws, the chunks and the first room). Two workers map it in
// about the time the window takes to open.
// Under the address and thread sanitizers freed blocks are kept aside rather than handed out
// again, so a warm-up would only add memory to every pass.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint64_t k_first_frame_heap = 0;
#else
constexpr uint64_t k_first_frame_heap = uint64_t(128) << 20;
#endif

RunnerHookTable g_hooks;
RunnerGameState g_game;
std::unique_ptr<ErrorDialogState> g_error_dialog;

template <class Fn, class... Args>
void run(Fn fn, Args... args) {
    if (fn != nullptr) fn(args...);
}

void set_caption(RValue* caption, const char* text) {
    free_value(caption);
    RValue_InitString(caption, text);
}

void free_caption(RValue* caption) {
    free_value(caption);
    value_init_unset(caption);
}

// "Init Graphics": the device for the window at the header's size and flags.
bool init_graphics(DummyConsole& trace) {
    const GeneralHeader& header = GameData().header;
    trace.Print("GR_D3D_Init()\n");
    if (!gfx::Graphics_Init(nullptr, int(header.window_width), int(header.window_height),
                            header.info_flags))
        return false;
    trace.Print("Tileset_InitTextures()\n");
    run(g_hooks.tileset_init_textures);
    trace.Print("Sprite_InitTextures()\n");
    run(g_hooks.sprite_init_textures);
    return true;
}

// Five splash frames, interpolated, on opaque black.
void show_splash() {
    if (Launch_Options().headless || g_hooks.splash_available == nullptr ||
        g_hooks.splash_show == nullptr || !g_hooks.splash_available())
        return;
    bool interpolation = gfx::Graphics_GetTextureInterpolation();
    gfx::RenderStates().SetTextureInterpolation(true);
    for (int32_t frame = 0; frame < 5; ++frame) {
        gfx::Graphics_BeginFrame();
        gfx::Graphics_ClearDevice(0xFF000000u, 1.0f, 1.0f, platform::gpu::k_clear_colour);
        g_hooks.splash_show(frame);
        gfx::Graphics_EndFrame(true);
        run(g_hooks.process_messages);
        gfx::Batch_FlushHook();
    }
    gfx::RenderStates().SetTextureInterpolation(interpolation);
    g_hooks.splash_show(-1);
}

// A data file that does not load ends the process with exit code 1 and one line on stderr
// naming the file and, when an error was raised, the first line of its message.
void report_load_failure() {
    DebugConsole().Record("Failed to load the game\n");
    std::string reason = Error_LastMessage();
    size_t start = reason.find_first_not_of("\r\n");
    reason = start == std::string::npos ? std::string() : reason.substr(start);
    reason = reason.substr(0, reason.find_first_of("\r\n"));
    const std::optional<std::string>& file = Launch_GameFile();
    Runner_ReportStartFailure("Failed to load the game " + file.value_or("") + (reason.empty() ? "" : ": ") + reason);
}

}  // namespace

RunnerHookTable& RunnerHooks() { return g_hooks; }
RunnerGameState& Runner_GameState() { return g_game; }
ErrorDialogState* Runner_ErrorDialogState() { return g_error_dialog.get(); }

void Runner_ResetGameState() {
    set_caption(&g_game.caption_score, "Score: '");
    set_caption(&g_game.caption_lives, "Lives: ");
    set_caption(&g_game.caption_health, "Health: ");
    g_game.score = 0;
    g_game.lives = -1;
    g_game.health = 100;
    g_game.show_score = true;
    g_game.show_lives = false;
    g_game.show_health = false;
    g_game.transition_kind = 0;
    g_game.view_current = 0;
    g_game.cursor_sprite = -1;
    // draw_enable_drawevent and the other drawing switches start on again.
    Draw_ResetSwitches();
    g_game.running = 0;
    g_game.debugger_pause = false;
    g_game.quit_requested = false;
    g_game.window_width = -1;
    g_game.window_height = -1;
    run(g_hooks.reset_window_state);
}

void Runner_ResetPassState() {
    // The error display's state (an abort under way, the last error) belongs to the game
    // that raised it; the options of the command line set its switches again after this.
    Error_ResetState();
    Options_ResetProcessValues();
    Runner_ResetGameState();
    g_game.start_time = 0;
    g_game.queued_save_name.clear();
    g_game.game_directory.clear();
    g_game.release_mode = false;
    g_error_dialog.reset();
    EngineGlobals_Reset();
}

bool Runner_Init() {
    try {
        run(g_hooks.register_embedded_images);
        if (g_hooks.register_embedded_images == nullptr)
            EmbeddedImage_UseBuiltinTable();
        Timing_Init();
        Crc32_InitTable();
        run(g_hooks.platform_start);
        run(g_hooks.temp_directory_create);
        run(g_hooks.precompute_circles);
        run(g_hooks.wallpaper_init);
        run(g_hooks.reset_window_state);
        run(g_hooks.particles_init);
        Runner_ResetGameState();
        run(g_hooks.builtin_vars_init);
        run(g_hooks.variable_tables_start);
        run(g_hooks.high_score_reset);
        run(g_hooks.clear_deferred_lists);
        run(g_hooks.camera_manager_create);
        run(g_hooks.process_messages);
    } catch (const QJKNLException& e) {
        // A script exception here is the uncaught-exception handler's; start-up goes on.
        HandleUncaughtException(e.Value());
    }
    return true;
}

void Runner_InitKNLFunctions() {
    DummyConsole& trace = StartupTraceConsole();
    trace.Print("HighScore..");
    run(g_hooks.high_score_load);
    InitKNLFunctions(&trace);
}

void Runner_Startup() {
    DummyConsole& trace = StartupTraceConsole();
    Thread_MarkMain();
    trace.Print("Create Error Form\n");
    g_error_dialog = std::make_unique<ErrorDialogState>();

    // The job manager and the texture-load manager live for the process: a relaunch finds
    // them made and running.
    JobManager* jobs = JobManager_Create();
    jobs->Init();
    jobs->StartWorkers();
    run(g_hooks.texture_load_manager_create);
    MemoryManager_Start();
    // While the game's file is read and the window opens, workers map heap memory that the
    // window's device and the first frame then allocate on this thread. A pass that ends
    // before its window (no game, a file that does not load) gives it back as it ends.
    if (!Launch_Options().headless) HeapWarm_Begin(k_first_frame_heap, jobs);
    struct EndWarmUp {
        ~EndWarmUp() { HeapWarm_End(); }
    } end_warm_up;

    trace.Output("\n***************************************\n*     Vexo Games Runner v%d.%d(%d)[r%d]    *\n"
                 "***************************************\t \n",
                 k_RunnerVersionMajor, k_RunnerVersionMinor, k_RunnerVersionBuild, k_RunnerRevision);
    LockRefStrings();
    UnlockRefStrings();

    // The data-file container reports on the trace console only when it prints.
    DataFile_SetTraceConsole(Console_TraceToDebug() ? &DebugConsole() : nullptr);
    DataFile_SetInAWindow(Launch_Options().in_a_window);
    DataFile_Hooks().init_knl_functions = Runner_InitKNLFunctions;
    Options_RegisterReader();

    Runner_LoadGame();
    g_game.start_time = double(std::time(nullptr));

    trace.Print("Get Resolution\n");
    GameDataState& data = GameData();
    // A file whose first pass fails is not read further: the later steps would work from a
    // header and tables that were never filled.
    if (!Code_Load(data.data, data.size) || Error_AbortInProgress()) {
        report_load_failure();
        return;
    }

    trace.Print("Create Window\n");
    if (g_hooks.window_create != nullptr &&
        g_hooks.window_create(int32_t(data.header.window_width), int32_t(data.header.window_height))) {
        g_game.window_width = int32_t(data.header.window_width);
        g_game.window_height = int32_t(data.header.window_height);
    }

    HeapWarm_End();
    trace.Print("Init Graphics\n");
    if (!init_graphics(trace)) return;

    trace.Print("IO Init\n");
    run(g_hooks.io_init);
    trace.Print("Process Messages\n");
    run(g_hooks.process_messages);
    trace.Print("Splash!\n");
    show_splash();
    trace.Print("Start Frame\n");
    gfx::Graphics_BeginFrame();
    trace.Print("Part Create Textures\n");
    run(g_hooks.particles_create_shape_textures);
    // The remote debugging interface starts only when the command line asks for it.
    trace.Print("Debug Init Remote Interface\n");
    run(g_hooks.debug_init_remote_interface);
    trace.Print("VM Init\n");
    run(g_hooks.vm_init);
    if (Launch_Options().wallpaper) {
        trace.Print("Wallpaper Network\n");
        run(g_hooks.wallpaper_init_network);
    }
    trace.Print("Create Load Form\n");
    trace.Print("Do The Work\n");
    std::srand(unsigned(std::time(nullptr)));
    Crc32_InitTable();

    // The options' defaults come first in the second chunk pass.
    Options_Reset();
    // An error raised while the chunks are read aborts the game: the file did not load.
    if (!LoadGameData() || Error_AbortInProgress()) {
        report_load_failure();
    } else {
        TConsole& out = MainConsole();
        out.Print("Variable_Global_Init()\n");
        run(g_hooks.variable_global_init);
        out.Print("PrepareGame()\n");
        if (PrepareGame()) {
            out.Print("Run_Start\n");
            run(g_hooks.run_start);
            run(g_hooks.audio_system_status_event);
        } else {
            // PrepareGame has shown its message; the game does not start.
            Launch_SetExitCode(1);
        }
    }

    if (g_hooks.spine_error_count != nullptr) {
        const char* last = "";
        int32_t errors = g_hooks.spine_error_count(&last);
        if (errors > 0)
            RaiseError("Spine Errors Detected: %d errors found - last error:\n%s\n see console output for "
                       "further errors",
                       errors, last != nullptr ? last : "");
    }
}

void Runner_FreePersistentCarry() { run(g_hooks.persistent_carry_free); }

void Runner_ReportStartFailure(const std::string& line) {
    Console_Report(DebugConsole(), "%s", line.c_str());
    Launch_SetExitCode(1);
}

void Runner_Shutdown() {
    try {
        run(g_hooks.gestures_free);
        // The platform's own shutdown hook has nothing to do here.
        run(g_hooks.network_shutdown);
        run(g_hooks.video_shutdown);
        run(g_hooks.sequences_free_all);
        run(g_hooks.time_sources_free_all);
        run(g_hooks.high_score_save_and_free);
        run(g_hooks.wallpaper_shutdown);
        Builtin_FreeTable();
        Variable_FreeTables();
        run(g_hooks.rooms_free_all);
        run(g_hooks.instances_free_all);
        Runner_FreePersistentCarry();
        run(g_hooks.objects_free_all);
        run(g_hooks.particles_free_all);
        run(g_hooks.sprites_free_all);
        run(g_hooks.temp_directory_remove);
        run(g_hooks.vertex_formats_free);
        run(g_hooks.backgrounds_free_all);
        run(g_hooks.texture_pages_free_all);
        Script_Free();
        BuiltinVar_ClearAll();
        run(g_hooks.fonts_free_all);
        run(g_hooks.text_files_close_all);
        run(g_hooks.timelines_free_all);
        // The code entries go with the game whose data their bytecode borrows: a next game in
        // this process (a game_change) would otherwise find them by number and run bytes of
        // data that is freed.
        CodeTable_Free();
        Code_End();
        run(g_hooks.profiler_free);
        run(g_hooks.audio_shutdown);
        gfx::Graphics_Shutdown();
        run(g_hooks.window_destroy);
        g_game.window_width = g_game.window_height = -1;
        run(g_hooks.async_requests_free_all);
        run(g_hooks.buffers_free_all);
        run(g_hooks.mp_grids_free_all);
        GC_Shutdown();
        run(g_hooks.ds_free_all);
        GC_CollectNow();
        GC_ResetGenerations();
    } catch (const QJKNLException& e) {
        HandleUncaughtException(e.Value());
    }
}

void Runner_ResetGlobals() {
    free_caption(&g_game.caption_score);
    free_caption(&g_game.caption_lives);
    free_caption(&g_game.caption_health);
    g_game.queued_save_name.clear();
    Launch_GameFile().reset();
    g_game.game_directory.clear();
    GeneralHeader& header = GameData().header;
    header.game_id = 0;
    for (uint32_t& word : header.reserved_words) word = 0;
    g_game.window_width = g_game.window_height = -1;
    run(g_hooks.reset_window_state);
    // The collector's shutdown forgot the global object and its container.
    GC_CollectNow();
    GC_ProcessFreedLists();
    ObjectFreeLists_Purge();
}

void Runner_SetReleaseMode(bool on) {
    g_game.release_mode = on;
    run(g_hooks.ds_register_fast_grid_access);
    run(g_hooks.vertex_builtins_for_mode, on);
}
