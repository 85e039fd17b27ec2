// Files in the running game: the sandbox's save area, program area and sandbox switch, the file
// registrar (handles, file-system built-ins, ini files, load_csv), the command line of
// parameter_string, the files of load_csv and of buffers, the temporary directory, and the
// shutdown that writes back the files scripts left open; and the platform group's
// operating-system rows.
#include <string>

#include "engine/app/app_install.h"
#include "engine/core/csv.h"
#include "engine/core/timing.h"
#include "engine/datafile/game_data.h"
#include "engine/io/buffer_files.h"
#include "engine/io/builtins_file.h"
#include "engine/io/builtins_os.h"
#include "engine/io/builtins_platform.h"
#include "engine/io/builtins_video.h"
#include "engine/io/file_handles.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/temp_directories.h"
#include "engine/io/video_player.h"
#include "engine/runner/frame.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "engine/runner/load_game.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/save_area.h"
#include "engine/script/builtin_registrars.h"
#include "platform/video/null/null_player.h"
#if KILNARY_VIDEO_VPX
#include "platform/video/vpx/vpx_player.h"
#endif

namespace {

// The game file's directory: start-up makes the game file's path absolute before it loads it.
std::string game_directory() { return Runner_GameDirectory(); }

}  // namespace

void App_InstallFiles()
{
    FileSandboxHooks& sandbox = FileSandbox_Hooks();
    sandbox.save_directory = SaveArea_GameDirectory;
    sandbox.program_directory = game_directory;
    sandbox.working_directory = game_directory;
    sandbox.sandbox_off = [] { return Game_Options().file_sandbox_off; };

    FileBuiltinHooks& files = File_Hooks();
    files.parameter_count = CommandLine_Count;
    files.parameter_string = CommandLine_Get;
    BuiltinRegistrars_Install(BuiltinRegistrar::File, File_RegisterBuiltins);
    Csv_SetFileSource(File_CsvSource());

    // Buffer files go through the sandbox like every other file.
    BufferFileServices& buffers = Buffer_FileServices();
    buffers.save_write = SaveArea_WriteFile;
    buffers.save_exists = SaveArea_FileExists;
    buffers.save_load = SaveArea_LoadFile;
    buffers.bundle_exists = BundleArea_FileExists;
    buffers.bundle_load = BundleArea_LoadFile;

    // Files still open when the game ends keep what was written to them.
    RunnerHooks().text_files_close_all = [] {
        TextFiles_CloseAll();
        BinFiles_CloseAll();
    };
    // A private temporary directory for each start-up, removed at shutdown with the cache
    // directory forgotten (the next game asks for its own).
    RunnerHooks().temp_directory_create = [] {
        const char* project = GameData().header.project_name;
        TempDirectory_Create(project != nullptr ? project : "");
    };
    RunnerHooks().temp_directory_remove = [] {
        TempDirectory_Remove();
        CacheDirectory_Reset();
    };
    // The platform group's operating-system rows: locale, version, network, URLs; and its
    // own: Base64, digests, cloud and analytics calls.
    OS_SupplyBuiltins();
    Platform_SupplyBuiltins();

    // Video over libwebm and libvpx, on the game's clock (so a host that drives the frames with
    // its own clock drives playback too); a build without them has the null player, which opens
    // nothing and says so on the debug console.
#if KILNARY_VIDEO_VPX
    static platform::video::VpxPlayer player(Timing_NowMicros);
#else
    static platform::video::NullPlayer player;
#endif
    VideoPlayer_SetBackEnd(&player);
    Frame_Hooks().video_update = VideoPlayer_Update;
    RunnerHooks().video_shutdown = [] {
        VideoPlayer_Shutdown();
        VideoDraw_Forget();
    };
    Video_SupplyBuiltins();
}
