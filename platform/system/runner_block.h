// The shared runner block and the relaunch of the running program: a 136-byte block of shared
// memory (a memfd) that a child runner inherits through its descriptor, whose number travels
// in the environment variable KILNARY_RUNNER_BLOCK_HANDLE, and the start of that child from
// an argument list (never a shell).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::system {

constexpr size_t k_RunnerBlockSize = 136;
constexpr const char* k_RunnerBlockVariable = "KILNARY_RUNNER_BLOCK_HANDLE";

// The block: inherited when the variable names a descriptor (the variable is then removed;
// inherited is set), else made and filled with the defaults. Null, with error set, when an
// inherited block cannot be mapped; a block that cannot be made gives the process's own copy
// of the defaults (mapped is then false, and error says why).
struct RunnerBlock {
    uint8_t* bytes = nullptr;
    int fd = -1;
    bool mapped = false;
    bool inherited = false;
    // 32-bit words counted from 0.
    int32_t Word(int index) const;
    void SetWord(int index, int32_t value);
};
RunnerBlock* RunnerBlock_Init(std::string* error);
// The block made by the last RunnerBlock_Init (null before).
RunnerBlock* RunnerBlock_Get();
// Forgets the block (unmaps and closes it; tests and the end of a pass).
void RunnerBlock_Reset();
// Puts the block's descriptor in the environment variable / removes the variable.
void RunnerBlock_Export();
void RunnerBlock_ClearEnv();
// Fills bytes with the default block.
void RunnerBlock_Defaults(uint8_t* bytes);

// Splits a parameter text into arguments: blanks separate, double quotes group (a quote is
// kept with a backslash before it). Nothing else is interpreted.
std::vector<std::string> SplitParameters(const std::string& text);
// Starts executable with the arguments (argv[0] is the executable) in directory (empty: this
// one), keeping descriptor keep_fd open in the child (-1: none). False with error set.
bool SpawnProcess(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::string& directory, int keep_fd, pid_t* pid, std::string* error);
// This program's own path (/proc/self/exe resolved); empty when it cannot be read.
std::string SelfExecutable();

// How the wait for a child's take-over ended.
enum class HandoverResult { TookOver, ChildEnded, TimedOut };
// Waits until word `index` of the block differs from old, polling every few milliseconds;
// gives up when the child ends first or after timeout_ms.
HandoverResult RunnerBlock_WaitForChange(const RunnerBlock& block, int index, int32_t old, pid_t child,
                                         int timeout_ms);

}  // namespace platform::system
