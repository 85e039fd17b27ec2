// The runner's process entry: records the main thread, builds the command line, unpacks "@"
// files and runs the restart loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The process entry. "--help" (or "-h") prints the options and returns 0 before anything
// else; otherwise unknown arguments are named on stderr, "@" files are unpacked and the
// restart loop runs. Returns the exit code.
int Runner_Main(int argc, char** argv);

// The restart loop on the arguments (program path first): one pass of start-up, main loop
// and shutdown, then another while a relaunch was asked for. Starts from the launch state of
// a fresh process (Launch_ResetProcessState). Returns the exit code.
int32_t Runner_RunPasses(const std::vector<std::string>& args);

// One pass of the restart loop in two halves, around its main loop, for a host that runs the
// frames itself (Run_LoopTurn). BeginPass parses Launch_CommandLine() and starts the game up;
// EndPass ends the game, shuts down and decides on a relaunch (Launch_RestartRequested).
// Either may throw RunnerExit where the process would end; `ended` is the exit code of a
// process end requested during the pass (the game is discarded, not ended, then).
void Runner_BeginPass();
void Runner_EndPass(std::optional<int32_t> ended = std::nullopt);

// Undoes what launch options switch for the whole process rather than for one pass: the
// headless flag, suppressed error dialogs, the stopped collector, trace lines sent to the debug
// console. A process runs one game, so only a program that runs games one after another (the
// tests) needs it: Launch_ResetProcessState calls it.
void Runner_ResetOptionEffects();

// Names on stderr each argument that is no option and no option's value (they are passed over).
void Runner_ReportUnknownArguments(const std::vector<std::string>& args);

// The directory of the running executable, with its last "/".
std::string Runner_ExecutableDirectory();

// The thread id of the thread that entered the runner.
uint64_t Runner_MainThreadId();
