// Plugs rooms, backgrounds, the frame loop and the update order into start-up.
#include "engine/runner/room_install.h"

#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/game_data.h"
#include "engine/runner/background.h"
#include "engine/object/object_def.h"
#include "engine/object/path_asset.h"
#include "engine/object/timeline.h"
#include "engine/runner/frame.h"
#include "engine/runner/object_links.h"
#include "engine/runner/room.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/room_services.h"
#include "engine/runner/timeline_load.h"
#include "engine/runner/update.h"
#include "engine/script/dispatch.h"

void Rooms_ResetTables() {
    Room_ClearAll();
    Background_Init();
    TimeLine_Init();
    Path_FreeAll();
}

void Rooms_Install() {
    RegisterChunkReader("ROOM", ChunkPass::Second, Room_Load);
    RegisterChunkReader("BGND", ChunkPass::Second, Background_Load);
    RegisterChunkReader("TMLN", ChunkPass::Second, TimeLine_Load);
    RegisterChunkReader("PATH", ChunkPass::Second, Path_Load);

    DataFileHooks& d = DataFile_Hooks();
    d.instance_id_set_last = InstanceId_SetLast;
    d.saved_id_counter_set = SavedIdCounter_Set;
    d.room_order_load = [](const GeneralHeader& header) { RoomOrder_Load(header.room_order); };
    d.game_speed_set_fps = GameSpeed_SetFPS;
    GameSpeed_InstallHooks();

    RoomWorldHooks& h = RoomHooks();
    h.perform_event = PerformEvent;
    h.try_perform_event = TryPerformEvent;
    h.perform_event_all = PerformEventAll;
    Rooms_LinkObjectArea();

    RunnerHookTable& r = RunnerHooks();
    r.main_loop = Run_MainLoop;
    r.run_start = Run_Start;
    r.run_end_game = Run_EndGame;
    r.rooms_free_all = Room_FreeAll;
    r.persistent_carry_free = Room_FreeCarry;
    r.clear_deferred_lists = Instance_ClearDeferredLists;
    r.backgrounds_free_all = Background_Free;
    r.tileset_init_textures = Background_InitTextures;
    r.timelines_free_all = TimeLine_FreeAll;
    r.objects_free_all = [] {
        EventLists_Free();
        Object_FreeAll();
    };
}
