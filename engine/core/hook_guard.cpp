// The once-per-name report of empty hooks that were reached.
#include "engine/core/hook_guard.h"

#include <mutex>
#include <set>
#include <string>

#include "engine/core/console.h"

namespace {

// Hooks run on the main thread and on workers (audio, jobs), so the set is locked.
std::mutex g_lock;
std::set<std::string>& reported()
{
    static auto* names = new std::set<std::string>();
    return *names;
}

}  // namespace

void Hook_ReportEmpty(const char* name)
{
    const std::string text = name != nullptr ? name : "";
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!reported().insert(text).second) return;
    }
    DebugConsole().Output("Hook %s was reached but nobody installed it; what it does was skipped\n", text.c_str());
}

bool Hook_WasReported(const char* name)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return reported().count(name != nullptr ? name : "") != 0;
}
