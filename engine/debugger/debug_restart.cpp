// The debugger's restart: the game restarts at the next frame; until it has, no breakpoint is
// planted and the game cannot be ended.
#include "engine/debugger/debug_link.h"
#include "engine/object/room_commands.h"

void Debug_Restart()
{
    DebugLink& link = Debug_Link();
    link.restart_pending = true;
    Debug_RestoreAllBreakpoints();
    Game_Restart();
    if (link.paused) Debug_SetPaused(false);
}

bool Debug_RestartPending() { return Debug_Link().server != nullptr && Debug_Link().restart_pending; }

void Debug_ResetWatchesIfRequested()
{
    DebugLink& link = Debug_Link();
    if (link.server == nullptr || !link.restart_pending) return;
    link.restart_pending = false;
    Debug_ApplyAllBreakpoints();
}
