// Room and game commands: going to rooms, ending and restarting the game, sleeping and the
// scheduler resolution; the console writer the engine logs through; the game-function
// registrar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RValue;

// What the commands ask of the rooms and the frame loop (the runner's Room_Exists,
// Room_First, Room_Last, Room_Next, Room_Previous, the current room index and the scheduler
// resolution). Unset entries fall back to a room order of our own (RoomOrder_Set), the
// current index of object_world.h and a remembered resolution.
struct RoomCommandHooks {
    bool (*room_exists)(int32_t index) = nullptr;
    int32_t (*room_first)() = nullptr;
    int32_t (*room_last)() = nullptr;
    int32_t (*room_next)(int32_t index) = nullptr;
    int32_t (*room_previous)(int32_t index) = nullptr;
    int32_t (*current_room_index)() = nullptr;
    void (*set_scheduler_resolution)(int32_t millis) = nullptr;
    int32_t (*get_scheduler_resolution)() = nullptr;
    void (*game_change)(const char* exe, const char* params, const char* dir) = nullptr;
    // game_end's code becomes the process's exit code.
    void (*set_exit_code)(int32_t code) = nullptr;
    // While a debugger's restart is pending the game cannot be ended (game_end does nothing).
    bool (*debugger_restart_pending)() = nullptr;
    // Queues a message for the debugger link ("Game restarted", kind 2) unless the game is quiet.
    void (*debug_queue_message)(int32_t kind, const char* text) = nullptr;
};
RoomCommandHooks& RoomCommand_Hooks();
void RoomOrder_Set(const std::vector<int32_t>& order, int32_t room_count);
bool RoomCmd_Exists(int32_t index);
int32_t RoomCmd_First();
int32_t RoomCmd_Last();
int32_t RoomCmd_Next(int32_t index);      // -1 when none
int32_t RoomCmd_Previous(int32_t index);  // -1 when none
int32_t RoomCmd_CurrentIndex();

void Room_Goto(int32_t index);
void Room_GotoNext();
void Room_GotoPrevious();

// The code indices of the game-end scripts (the data file's list; start-up hands it over).
void Game_SetEndScripts(const std::vector<int32_t>& codes);
// Runs the game-end scripts once and asks for the end (-100).
void Game_RequestEnd();
// game_end's direct form: stores an exit code when given, ends the game and prints the
// game-end line on the release console.
void Game_End(int32_t argc, RValue** args);
void Game_Restart();
int32_t& Game_ExitCode();
void Game_ChangeDirect(const char* dir, const char* params);
void Scheduler_SetResolution(int32_t millis);
int32_t Scheduler_GetResolution();
// Puts the commands' state back (a new pass of the restart loop, tests).
void RoomCommands_Reset();

// ---- the console writer ----
// Prints printf-style text on the debug console (debug true) or the release console: cut
// to 4095 bytes, handed to the debugger capture, the overlay's log hook and the
// OutputDebugString switch when they are on, appended to the console's "-debugoutput" or
// "-output" file when one is set (opened in append mode for each message), and written to
// standard output with every "\r\n" and "\n\r" folded into "\n".
void ConsoleWriter_Print(bool debug, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void ConsoleWriter_SetFile(bool debug, const char* path);  // null: no file
void ConsoleWriter_SetLogHook(void (*hook)(const char* text));
void ConsoleWriter_SetDebuggerCapture(void (*capture)(const char* text));
using ConsoleTextHook = void (*)(const char* text);
ConsoleTextHook ConsoleWriter_LogHook();
ConsoleTextHook ConsoleWriter_DebuggerCapture();
void ConsoleWriter_SetOutputDebugString(bool on, void (*sink)(const char* text));
// The folding of line ends that standard output gets.
std::string Console_FoldLineEnds(const char* text);

// Supplies the game-function group's built-ins (the object area's registrar installs it).
void Object_SupplyGameFunctions();
// Supplies them and registers the whole game group's rows, in order (tests without start-up).
void Object_RegisterGameFunctions();
