// The runner's process entry: records the main thread, builds the command line, unpacks "@"
// files and runs the restart loop.
#pragma once

#include <cstdint>
#include <string>

// The process entry. Returns the exit code.
int Runner_Main(int argc, char** argv);

// The restart loop on a command line: one pass of start-up, main loop and shutdown, then
// another while a relaunch was asked for. Returns the exit code.
int32_t Runner_RunPasses(const std::string& command_line);

// One pass of the restart loop in two halves, around its main loop, for a host that runs the
// frames itself (Run_LoopTurn). BeginPass parses Launch_CommandLine() and starts the game up;
// EndPass ends the game, shuts down and decides on a relaunch (Launch_RestartRequested).
// Either may throw RunnerExit where the process would end.
void Runner_BeginPass();
void Runner_EndPass();

// The command line text of an argument vector: the arguments joined by blanks, each one that
// is empty or holds a blank wrapped in double quotes.
std::string Runner_JoinArguments(int argc, const char* const* argv);

// The directory of the running executable, with its last "/".
std::string Runner_ExecutableDirectory();

// The thread id of the thread that entered the runner.
uint64_t Runner_MainThreadId();
