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

// The command line text of an argument vector: the arguments joined by blanks, each one that
// is empty or holds a blank wrapped in double quotes.
std::string Runner_JoinArguments(int argc, const char* const* argv);

// The directory of the running executable, with its last "/".
std::string Runner_ExecutableDirectory();

// The thread id of the thread that entered the runner.
uint64_t Runner_MainThreadId();
