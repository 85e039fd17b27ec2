// The one-frame pause signal after a deactivation.
#include "engine/input/pause_event.h"

#include "engine/core/console.h"

namespace {

bool g_pending = false;
bool g_paused = false;

} // namespace

void PauseEvent_Register() { g_pending = true; }

void PauseEvent_Update()
{
    if (g_pending) {
        DebugConsole().Output("Pause event has been registered for this frame\n");
        g_paused = true;
        g_pending = false;
    } else if (g_paused) {
        DebugConsole().Output("Pause event has been unregistered\n");
        g_paused = false;
    }
}

bool PauseEvent_IsPaused() { return g_paused; }

void PauseEvent_Reset() { g_pending = g_paused = false; }
