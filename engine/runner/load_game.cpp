// Start-up's step that finds and reads the game data file. The bundle and save areas and the
// game directory's options file come later with the file areas; until then the game file is
// read from the path the command line or the executable's directory gave.
#include "engine/runner/load_game.h"

#include <cstdio>
#include <string>

#include "engine/core/console.h"
#include "engine/core/message_box.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/game_data.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/startup.h"

namespace {
void print_row(DummyConsole& trace) {
    trace.Print("#########################################################################\n");
}
}  // namespace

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
    } else if (Launch_Options().headless) {
        throw RunnerExit{1};
    } else {
        RunnerHookTable& hooks = RunnerHooks();
        if (hooks.open_game_file_dialog == nullptr || !hooks.open_game_file_dialog(&path) || path.empty())
            throw RunnerExit{1};
    }
    trace.Output("RunnerLoadGame() - %s\n", path.c_str());
    game_file = path;

    trace.Output("QJG Game launching. Game file: %s\n", path.c_str());
    trace.Output("Reading File %s\n", path.c_str());
    if (!DataFile_ReadFile(path.c_str())) {
        MainConsole().Output("FAILED to load File %s\n", path.c_str());
        char text[4200];
        std::snprintf(text, sizeof text, "Unable to find game!!: %s", path.c_str());
        if (Launch_Options().headless) {
            DebugConsole().Output("%s\n", text);
        } else {
            ShowMessageBox(text);
        }
        throw RunnerExit{1};
    }
    trace.Output("Loaded File %s(%d)\n", path.c_str(), int32_t(GameData().size));
    // The compiled game's record for this pass, from the tables the game's runner registered.
    CompiledGame_CreateFromRegistered();
}
