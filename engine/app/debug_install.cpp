// Connects the developer tools of the debug area to the runner: the profiler's last dump at
// the end of the main loop and its release at shutdown.
#include "engine/app/app_install.h"

#include "engine/debug/profiler.h"
#include "engine/runner/runner_hooks.h"

void App_InstallDebug() {
    RunnerHookTable& hooks = RunnerHooks();
    hooks.profile_dump = [] { Profiler::DumpIfEnabled(); };
    hooks.profiler_free = [] { Profiler::Free(); };
}
