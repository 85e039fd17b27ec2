// The calls start-up, shutdown and the restart loop make into areas that sit beside or above
// the runner. A null entry is passed over, so start-up runs before those areas exist; the app
// fills in what is built.
#pragma once

#include <cstdint>
#include <string>

struct LaunchOptions;

struct RunnerHookTable {
    // Runner_Init.
    void (*register_embedded_images)() = nullptr;  // the built-in embedded images
    void (*platform_start)() = nullptr;            // shared runner block and other platform set-up
    void (*temp_directory_create)() = nullptr;     // TempDirectory_Create
    void (*precompute_circles)() = nullptr;        // the drawing primitives' circle tables
    void (*wallpaper_init)() = nullptr;            // Wallpaper_Init
    void (*reset_window_state)() = nullptr;        // the window-state flags and per-game values
    void (*particles_init)() = nullptr;            // Particles_Init
    void (*builtin_vars_init)() = nullptr;         // BuiltinVars_Init
    void (*variable_tables_start)() = nullptr;     // the variable-name tables' start
    void (*high_score_reset)() = nullptr;          // HighScore_Reset
    void (*clear_deferred_lists)() = nullptr;      // the relink and layer-move lists
    void (*camera_manager_create)() = nullptr;
    void (*process_messages)() = nullptr;          // ProcessMessages

    // Runner_Startup.
    void (*texture_load_manager_create)() = nullptr;
    // Window_Create with the header's window size; false when no window can be made (the
    // headless path then goes on without one).
    bool (*window_create)(int32_t width, int32_t height) = nullptr;
    void (*tileset_init_textures)() = nullptr;
    void (*sprite_init_textures)() = nullptr;
    void (*io_init)() = nullptr;
    bool (*splash_available)() = nullptr;
    void (*splash_show)(int32_t frame) = nullptr;  // 0..4 draws, -1 frees
    void (*particles_create_shape_textures)() = nullptr;
    void (*debug_init_remote_interface)() = nullptr;  // the debugger link, when asked for
    void (*vm_init)() = nullptr;                   // the value runtime's lookup-cache reset
    void (*wallpaper_init_network)() = nullptr;
    void (*variable_global_init)() = nullptr;      // the global-variable flag table
    void (*run_start)() = nullptr;                 // Run_Start
    void (*audio_system_status_event)() = nullptr;
    // The skeletal-animation kit's load errors: their count and the last text.
    int32_t (*spine_error_count)(const char** last_text) = nullptr;
    void (*high_score_load)() = nullptr;           // HighScore_Load, first of InitKNLFunctions
    // Asks the user for a game file when none is known (not in headless mode); false when
    // the user gives none.
    bool (*open_game_file_dialog)(std::string* path) = nullptr;

    // The restart loop.
    // Called after each parse of the command line, so the app can hand the options to the
    // areas below the runner that act on them ("-ext", "-steam", "-trace", "-noaudio", ...).
    void (*launch_options_parsed)(const LaunchOptions& options) = nullptr;
    void (*crash_handler_install)(bool full_memory) = nullptr;
    void (*physics_install_assert_handler)() = nullptr;
    void (*main_loop)() = nullptr;                 // runs frames while the running flag is 1
    void (*run_end_game)() = nullptr;              // Run_EndGame
    void (*input_shutdown)() = nullptr;
    void (*profile_dump)() = nullptr;
    void (*clear_save_working_directory)() = nullptr;
    void (*reset_save_prefix)() = nullptr;         // GetSavePrePend's cached prefix
    void (*clear_display_name)() = nullptr;
    // The end of every pass, after the collector's last sweep: caches that held the pass's
    // collected objects (prototypes, handlers, internal instances) are dropped here.
    void (*pass_end)() = nullptr;

    // Runner_Shutdown, in its order (each null entry is passed over).
    void (*gestures_free)() = nullptr;
    void (*network_shutdown)() = nullptr;
    // A video still playing stops (its decoder ends) and its frame surface goes.
    void (*video_shutdown)() = nullptr;
    void (*sequences_free_all)() = nullptr;
    // Every time source goes (their callbacks and arguments are the pass's script values).
    void (*time_sources_free_all)() = nullptr;
    void (*high_score_save_and_free)() = nullptr;
    void (*wallpaper_shutdown)() = nullptr;
    void (*rooms_free_all)() = nullptr;
    void (*instances_free_all)() = nullptr;
    void (*persistent_carry_free)() = nullptr;
    void (*objects_free_all)() = nullptr;
    void (*particles_free_all)() = nullptr;
    void (*sprites_free_all)() = nullptr;
    void (*temp_directory_remove)() = nullptr;
    void (*vertex_formats_free)() = nullptr;
    void (*backgrounds_free_all)() = nullptr;
    void (*texture_pages_free_all)() = nullptr;
    void (*fonts_free_all)() = nullptr;
    void (*text_files_close_all)() = nullptr;
    void (*timelines_free_all)() = nullptr;
    void (*profiler_free)() = nullptr;
    void (*audio_shutdown)() = nullptr;
    void (*window_destroy)() = nullptr;
    void (*async_requests_free_all)() = nullptr;   // the requests not delivered, before buffers and maps
    void (*buffers_free_all)() = nullptr;
    void (*mp_grids_free_all)() = nullptr;         // MpGrid_FreeAll
    void (*ds_free_all)() = nullptr;

    // Runner_SetReleaseMode.
    void (*ds_register_fast_grid_access)() = nullptr;
    void (*vertex_builtins_for_mode)(bool release) = nullptr;
};

RunnerHookTable& RunnerHooks();
