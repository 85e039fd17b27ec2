// Start-up's step that finds and reads the game data file (from the path the command line or
// the executable's directory gave) and the engine's own options.ini beside it.
#include "engine/runner/load_game.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/core/common.h"
#include "engine/core/console.h"
#include "engine/core/file_read.h"
#include "engine/core/message_box.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/debug_info.h"
#include "engine/datafile/game_data.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/ini_file.h"
#include "engine/io/limit_options.h"
#include "engine/io/path_routines.h"
#include "engine/io/pre_graphics.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/startup.h"

namespace {
bool File_Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void print_row(DummyConsole& trace) {
    trace.Print("#########################################################################\n");
}

// The engine's options.ini beside the game file, read from the program directory alone: the
// save area's file of that name belongs to the game's scripts and is never consulted here.
void read_game_directory_options(const std::string& game_path) {
    DummyConsole& trace = StartupTraceConsole();
    const LaunchOptions& o = Launch_Options();
    PreGraphicsCommandLine fixed;
    fixed.multi_vb = o.multi_vb;
    fixed.no_vb = o.no_vb;
    fixed.manual_vsync = o.manual_vsync_from_command_line;
    fixed.sleep_margin_given = o.sleep_margin_given;
    PreGraphics_Reset(fixed);
    // Every game starts from the default bounds; its own options.ini may change them.
    Limits_ReadOptions(nullptr);

    size_t cut = game_path.rfind('/');
    if (cut == std::string::npos) cut = game_path.rfind('\\');
    if (cut == std::string::npos) return;
    std::string directory = Path_Lexical(FileSandbox_CurrentDirectory(), game_path.substr(0, cut));
    if (directory != "/") directory += "/";
    const std::string path = directory + "options.ini";
    trace.Output("Checking if INIFile exists at %s\n", path.c_str());
    std::vector<uint8_t> bytes;
    if (!File_IsPlainFile(path) || !LoadFileWhole(path, &bytes)) return;
    trace.Output("INIFile %s Exists, loading....\n", path.c_str());
    IniFile ini;
    ini.LoadFromText(std::string(bytes.begin(), bytes.end()));
    PreGraphicsInit(&ini, fixed, directory);
    Limits_ReadOptions(&ini);
}
}  // namespace

const char k_NoGameText[] =
    "No game to run: kilnary runs data.win beside the executable, or the file given with -game FILE "
    "(kilnary --help lists the options).";

const char* Runner_GameDirectory() { return Runner_GameState().game_directory.c_str(); }

void Runner_LoadGame() {
    DummyConsole& trace = StartupTraceConsole();
    std::optional<std::string>& game_file = Launch_GameFile();
    trace.Output("RunnerLoadGame: %s\n", game_file.has_value() ? game_file->c_str() : "(null)");

    std::string path;
    if (game_file.has_value() && !game_file->empty()) {
        path = *game_file;
        size_t slash = path.find_last_of('/');
        std::string& directory = Runner_GameState().game_directory;
        directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        print_row(trace);
        trace.Output("####!!!!$$$$$$ pwd - %s\n", directory.c_str());
        print_row(trace);
    } else {
        // Without a display (or in a headless run) there is nobody to ask: the line on stderr
        // says how to give a game.
        RunnerHookTable& hooks = RunnerHooks();
        bool asked = !Launch_Options().headless && hooks.open_game_file_dialog != nullptr;
        if (!asked || !hooks.open_game_file_dialog(&path) || path.empty()) {
            Console_Report(DebugConsole(), "%s", k_NoGameText);
            throw RunnerExit{1};
        }
    }
    trace.Output("RunnerLoadGame() - %s\n", path.c_str());
    game_file = path;
    // Only a regular file is a game: a FIFO would block start-up waiting for a writer, and a
    // device would be read without end. The name is printed escaped, so it stays one line.
    if (!File_IsRegular(path.c_str())) {
        const std::string text = "Unable to find game!!: " + Text_Escaped(path) +
                                 (File_Exists(path) ? " (not a regular file)" : "");
        MainConsole().Record(("FAILED to load File " + Text_Escaped(path) + "\n").c_str());
        Console_Report(DebugConsole(), "%s", text.c_str());
        if (!Launch_Options().headless) TryShowMessageBox(text.c_str());
        throw RunnerExit{1};
    }

    trace.Output("QJG Game launching. Game file: %s\n", path.c_str());
    read_game_directory_options(path);
    // The debug-info file beside the game (line maps, creation-code names) when there is one.
    DebugInfo_Free();
    DebugInfo_LoadBeside(path.c_str());
    trace.Output("Reading File %s\n", path.c_str());
    if (!DataFile_ReadFile(path.c_str())) {
        MainConsole().Record(("FAILED to load File " + Text_Escaped(path) + "\n").c_str());
        // One line on stderr whatever stderr is; a windowed run also shows it in a box.
        std::string text = "Unable to find game!!: " + Text_Escaped(path);
        Console_Report(DebugConsole(), "%s", text.c_str());
        if (!Launch_Options().headless) TryShowMessageBox(text.c_str());
        throw RunnerExit{1};
    }
    trace.Output("Loaded File %s(%d)\n", path.c_str(), int32_t(GameData().size));
    // The compiled game's record for this pass, from the tables the game's runner registered.
    CompiledGame_CreateFromRegistered();
}
