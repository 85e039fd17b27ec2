// The per-thread record that holds the main-thread marker.
#include "engine/core/main_thread.h"

#include "engine/core/console.h"

namespace {
struct PerThreadRecord {
    uint32_t marker = 0;
};
thread_local PerThreadRecord t_record;
}  // namespace

void Thread_MarkMain() { t_record.marker = k_MainThreadMarker; }
void Thread_ClearMark() { t_record.marker = 0; }
bool Thread_IsMain() { return t_record.marker == k_MainThreadMarker; }

void Thread_AssertMain(const char* text) {
    if (Thread_IsMain()) return;
    DebugConsole().Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n",
                          text != nullptr ? text : "");
}
