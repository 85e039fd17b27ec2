// The start-up and shutdown order of one pass of the restart loop, and the records start-up
// creates: the game state's start values and the error dialog's state.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/rvalue.h"

// The engine's version as the start-up banner prints it.
constexpr int32_t k_RunnerVersionMajor = 2024;
constexpr int32_t k_RunnerVersionMinor = 4;
constexpr int32_t k_RunnerVersionBuild = 1;
constexpr int32_t k_RunnerRevision = 201;

// Game-state values that Runner_ResetGameState sets at the start of every pass.
struct RunnerGameState {
    RValue caption_score{};   // shared strings with one reference each
    RValue caption_lives{};
    RValue caption_health{};
    double score = 0;
    double lives = -1;
    double health = 100;
    bool show_score = true;
    bool show_lives = false;
    bool show_health = false;
    int32_t transition_kind = 0;
    int32_t view_current = 0;
    int32_t cursor_sprite = -1;
    bool draw_enable_drawevent = true;
    int32_t running = 0;      // the running flag: the main loop runs while it is 1
    bool debugger_pause = false;
    bool quit_requested = false;
    int32_t window_width = -1;  // unset until the window exists
    int32_t window_height = -1;
    double start_time = 0;    // seconds, when the game file was read
    std::string queued_save_name;
    std::string game_directory;
    bool release_mode = false;
};
RunnerGameState& Runner_GameState();

// What the runtime error display fills and the error dialog shows.
struct ErrorDialogState {
    std::string text;
    bool allow_ignore = false;
};
// Null before start-up's "Create Error Form" step.
ErrorDialogState* Runner_ErrorDialogState();

// Thrown where the process must end with an exit code (no game file in headless mode, no
// game chosen); the restart loop catches it and returns the code, so an in-process caller
// (a test) is not ended with it.
struct RunnerExit {
    int32_t code;
};

// Process-level services that need no game data. Always true.
bool Runner_Init();
// Reads the game data file, registers the built-ins, opens the window and the graphics
// device, reads the rest of the data, prepares the game and enters the first room. Stops
// early when the graphics device cannot be made.
void Runner_Startup();
void Runner_Shutdown();
// The end-of-pass reset.
void Runner_ResetGlobals();
// The game state's start values (the captions, score, lives, health and the flags).
void Runner_ResetGameState();
// Everything one pass of start-up sets, back to its start value; the restart loop calls it
// at the top of each pass so a relaunch in the same process starts clean.
void Runner_ResetPassState();
// Registers every built-in group in its fixed order (the header chunk's first-pass reader
// calls it), first loading the high-score table.
void Runner_InitKNLFunctions();
void Runner_SetReleaseMode(bool on);
void Runner_FreePersistentCarry();
// A game that cannot start (its data file does not load, or names no first room): the line
// goes to stderr once, whatever stderr is, and into the debug console's file, and the process
// will end with exit code 1.
void Runner_ReportStartFailure(const std::string& line);
