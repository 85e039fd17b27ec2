// Connects the script runtime and the language layer to the value runtime's hooks, and drops
// their cached objects at the end of each pass of the restart loop.
#include "engine/app/app_install.h"
#include "engine/effects/effects.h"

#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/gfx/render_state.h"
#include "engine/object/collision_tree.h"
#include "engine/object/path_asset.h"
#include "engine/core/script_ref.h"
#include "engine/debugger/debug_link.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/runner/game_save.h"
#include "engine/runner/resource.h"
#include "engine/runner/update.h"
#include "engine/script/calls.h"
#include "engine/script/intrinsics.h"

void App_InstallScriptServices()
{
    // Slot lookup, built-in variable indices and method calls first; the language layer's
    // struct prototype, property reads, conversions and exception handling on top of them.
    ScriptRuntime_InstallServices();
    Language_InstallServices();
}

void App_EndPass()
{
    // The collector's shutdown forgot the global container (and with it the cached method,
    // instance and native prototypes) and its last sweep freed what it held, the language
    // layer's base prototype and handler among them. Left cached, the next pass would hang its
    // global object under freed memory. (The cameras and their internal instance went with the
    // rooms, before the sweep.)
    Language_Reset();
    // Graphics states a game left pushed belong to its pass.
    while (gfx::RenderStates().StackDepth() > 0) gfx::RenderStates().PopState(false);
    Language_InstallServices();
    // The debugger's evaluation instance went with the global container too.
    Debug_ForgetEvaluationInstance();
    // The room change that ended the game (-100 end, -400 end at once) belongs to that game;
    // left pending, the next pass would end before its first room.
    PendingRoom = -1;
    // The tags and language table of the game that ended.
    Resource_EndPass();
    // The collision tree's modes belong to the game that ended too: an all-instances query
    // puts every instance in the tree from then on, and the next game would keep paying for
    // it (every bounding box worked out whenever an instance moves or changes frame).
    CollisionTree_Shutdown();
    // Its paths: the next game's data file brings its own, and nothing else frees the last
    // game's before the process ends.
    Path_FreeAll();
    // Its vertex buffers: the graphics shutdown released their device buffers, and no script
    // of that game runs after it to use, submit or delete one, so the records go too. Left in
    // the table, the next game's first buffer would not get the first slot, and the last
    // game's records would still be held when the process ends.
    VertexBuffer_FreeAll();
    // Effect descriptions, instances' serials and the surface pool of the game that ended.
    EffectsManager::Reset();
    // A load queued in the last frame of the game that ended is that game's.
    Game_ForgetQueuedLoad();
    // A game whose unhandled-exception handler ended it stopped showing errors on its way out;
    // the next game shows its own.
    Error_SetIgnoreErrors(false);
    App_ExtensionsEndPass();
}
