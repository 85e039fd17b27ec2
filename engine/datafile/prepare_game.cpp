// The fixed order of PrepareGame with its console texts and failure messages.
#include "engine/datafile/prepare_game.h"

#include "engine/core/console.h"

namespace {
PrepareGameSteps g_steps;

bool fail(const char* message)
{
    if (g_steps.show_message) g_steps.show_message(message);
    return false;
}
} // namespace

PrepareGameSteps& PrepareGame_Steps() { return g_steps; }

bool PrepareGame()
{
    TConsole& out = MainConsole();
    out.Output("Audio_Init()\n");
    if (g_steps.audio_init) g_steps.audio_init();
    out.Output("Game_Prepare()\n");
    if (g_steps.game_prepare) g_steps.game_prepare();
    out.Output("Script_Prepare() \n");
    if (g_steps.script_prepare && g_steps.script_prepare() != 1)
        return fail("Failed to compile the scripts.");
    out.Output("TimeLine_Prepare() \n");
    if (g_steps.timeline_prepare && !g_steps.timeline_prepare())
        return fail("Failed to compile the actions in the time lines.");
    out.Output("Object_Prepare() \n");
    if (g_steps.object_prepare && !g_steps.object_prepare())
        return fail("Failed to compile the actions in the objects.");
    out.Output("Room_Prepare() \n");
    if (g_steps.room_prepare) g_steps.room_prepare();
    if (g_steps.sequence_bind && !g_steps.sequence_bind())
        return fail("Failed to prepare Sequences");
    if (g_steps.push_render_state) g_steps.push_render_state();
    out.Output("Finished PrepareGame() \n");
    return true;
}
