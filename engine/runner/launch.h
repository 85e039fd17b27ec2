// The launch state of the process: command-line options, the token list, the game file path,
// the exit code and the relaunch request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The options of the command line. ParseCommandLine resets only the fields marked "reset on
// every parse"; every other field keeps its last value from one pass of the restart loop to
// the next, so a relaunch's short command line inherits them.
struct LaunchOptions {
    // Reset on every parse.
    bool old_exec = false;
    uint32_t overlay_flags = 0;
    bool debug = false;
    bool ext_calls_blocked = false;
    bool input_recording = false;
    bool input_playback = false;
    bool no_audio = false;
    bool in_a_window = false;

    // Kept from parse to parse.
    bool trace = false;
    bool vm_trace = false;
    bool no_errors = false;
    bool minidump = false;
    bool full_minidump = false;
    bool output_debug_string = false;
    bool physics_assert_handler = false;
    bool steam = false;
    bool network_debug = false;
    bool headless = false;
    bool sleep_margin_given = false;
    int32_t sleep_margin = 0;
    bool vb_method_from_command_line = false;
    bool multi_vb = false;  // "-multivb": several vertex buffers
    bool no_vb = false;     // "-novb": no vertex buffer
    bool manual_vsync_from_command_line = false;
    bool no_direct_input = false;
    bool wallpaper = false;
    bool monitor_given = false;
    int32_t monitor_mode = 0;  // 0 the primary monitor, 1 the numbered one, 2 all monitors
    int32_t monitor_index = 0;
    int32_t profile_dump_interval = 0;  // seconds between profile dumps; 0 only at the end
    std::string minidump_dir;
    std::string exit_file;
    std::string record_file;
    std::string playback_file;
    std::string output_file;
    std::string debug_output_file;
    std::string profile_dump_file;
    std::string debug_server;  // "-debugserver [HOST:]PORT": where the debugger link listens
    std::string debug_ping;    // "-debugping [HOST:]PORT": where its discovery pings go
};

// The debug overlay's flag words that "-debug" and "-audiodebug" ask for.
constexpr uint32_t k_OverlayDefaultWindows = 0x40000002;
constexpr uint32_t k_OverlayAudioWindow = 0x40000010;

// The token list keeps the first 100 arguments; further ones are parsed but not kept.
constexpr size_t k_MaxCommandLineTokens = 100;

LaunchOptions& Launch_Options();

// The game data file's path: none until step 2 of a pass or "-game" sets it.
std::optional<std::string>& Launch_GameFile();

// The arguments ParseCommandLine reads in the next pass, one argument one value: the first
// pass gets the process's arguments as the system split them (program path first), a
// relaunch the ones it builds. They are never joined into one text and split again, so a
// quote or a blank inside a file name stays part of that name.
std::vector<std::string>& Launch_CommandLine();

// Sets the options, the game file path and the token list from the arguments. A null list
// only resets the fields reset on every parse.
void ParseCommandLine(const std::vector<std::string>* args);

// The arguments that name no option and are no option's value, in order (the first argument,
// the program path, is not looked at). ParseCommandLine passes them over; the entry names
// them on stderr.
std::vector<std::string> CommandLine_Unknown(const std::vector<std::string>& args);
// Whether "--help" or "-h" stands among the arguments as an option (not as a value).
bool CommandLine_AsksForHelp(const std::vector<std::string>& args);
// The text "--help" prints: how to run kilnary and every option with its value.
std::string CommandLine_Usage();

// The tokens of the last parsed command line, the first one first.
int32_t CommandLine_Count();
const char* CommandLine_Get(int32_t index); // null outside the list

// The process's exit code (0 unless game_end or the uncaught-exception handler set one).
int32_t Launch_ExitCode();
void Launch_SetExitCode(int32_t code);

// Asks for another pass with a new game after this one ends (game_change); exit_target, when
// not empty, is started when that game ends in turn.
void Runner_RequestGameChange(const char* target, const char* exit_target);
bool Runner_GameChangePending();

// Decides after shutdown whether another pass follows; sets the restart flag and the next
// command line when it does.
void Runner_Relaunch();
bool Launch_RestartRequested();
void Launch_ClearRestart();

// Forgets every launch option, the game file, the tokens, the command line, the pending game
// change, the exit code and the process-wide effects of the options, as at process start (tests).
void Launch_ResetProcessState();
