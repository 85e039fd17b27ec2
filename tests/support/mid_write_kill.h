// Kills a child process in the middle of a whole-file write, to show what the write leaves.
#pragma once

#include <functional>
#include <string>

enum class MidWriteKill {
    Killed,    // the child died with a temporary file of the write beside the target
    Missed,    // the write finished (or failed) before the child could be stopped
    TimedOut,  // no temporary file showed within the time given
};

// Forks a child that runs write_once (one write of target through File_WriteWhole) and exits.
// The parent watches target's directory for the write's temporary file (".<name>.tmp-...");
// the moment one holds bytes it stops the child, and when the file is still there (the
// rename has not happened) kills it with SIGKILL. A write that changes target in place is
// killed as soon as the change shows, and counts as Killed too, so the caller's check of the
// previous contents fails at once. The child runs nothing else of the test, so set up what
// it needs inside write_once.
MidWriteKill KillChildMidWrite(const std::string& target, const std::function<void()>& write_once,
                               int timeout_ms = 60000);

// The temporary files of writes of target left in its directory.
int CountTemporaryFiles(const std::string& target);
