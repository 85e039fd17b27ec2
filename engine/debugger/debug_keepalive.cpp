// The "Debugger Thread": while a modal dialog holds the main thread with a debugger connected,
// it serves the link every 16 milliseconds, so the debugger's commands are still answered.
// The main thread waits in the dialog for the thread's whole life, so the two never serve the
// link at once; only the stop flag is shared, under the record's "TermMutex".
#include <chrono>
#include <thread>

#include "engine/core/thread.h"
#include "engine/debug/profiler.h"
#include "engine/debugger/debug_link.h"
#include "engine/net/qj_server.h"

namespace {

ThreadRecord* g_thread = nullptr;

uint32_t serve(void* arg)
{
    auto* record = static_cast<ThreadRecord*>(arg);
    for (;;) {
        if (qjServer* server = Debug_Link().server) server->Process();
        if (Thread_StopRequested(record)) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

} // namespace

void Debug_StartKeepAliveThread()
{
    Profiler::SetPaused(true);
    if (g_thread != nullptr) return;
    g_thread = new ThreadRecord;
    if (!Thread_Start(g_thread, serve, g_thread, "Debugger Thread", 1)) {
        delete g_thread;
        g_thread = nullptr;
    }
}

void Debug_StopKeepAliveThread()
{
    Profiler::SetPaused(false);
    if (g_thread == nullptr) return;
    Thread_RequestStop(g_thread);
    Thread_Wait(g_thread);
    delete g_thread;
    g_thread = nullptr;
}

bool Debug_KeepAliveRunning() { return g_thread != nullptr; }
