// Connects the error display and the end of the process to the runner: the names an error
// heading shows, how an aborting error ends the game, the exit codes of game_end and of an
// uncaught exception, and the game options the frame loop and text drawing read.
#include "engine/app/app_install.h"

#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/draw_state.h"
#include "engine/gfx/image/embedded_images.h"
#include "engine/gfx/vertex_format.h"
#include "engine/object/event_types.h"
#include "engine/object/instance_save.h"
#include "engine/object/object_world.h"
#include "engine/object/object_def.h"
#include "engine/object/room_commands.h"
#include "engine/object/timeline.h"
#include "engine/runner/builtins_runner.h"
#include "engine/runner/frame.h"
#include "engine/runner/high_score.h"
#include "engine/runner/game_options.h"
#include "engine/runner/game_save.h"
#include "engine/runner/launch.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/startup.h"
#include "engine/runner/update.h"
#include "engine/runner/window.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "engine/text/text_services.h"

namespace {

// An aborting error (or the player's Abort) ends the game in order: the pending room that
// ends at once, and the quit message for the main loop.
void request_end_game()
{
    PendingRoom = -400;
    Window_PostQuit();
}

// The uncaught-exception handler has shown its report: the code becomes the process's exit
// code and the restart loop ends the pass (RunnerProcessEnd).
[[noreturn]] void end_process(int code)
{
    Launch_SetExitCode(code);
    throw RunnerProcessEnd{code};
}

}  // namespace

void App_InstallRunnerServices()
{
    ErrorDisplayHooks errors{};
    errors.room_name = Room_GetName;
    errors.timeline_name = TimeLine_GetName;
    errors.object_name = Object_GetName;
    errors.event_name = [](int32_t type, int32_t subtype) { return EventName_Get(uint32_t(type), uint32_t(subtype)); };
    // clear_input is the input area's (App_InstallInput).
    errors.request_end_game = request_end_game;
    Error_SetHooks(errors);
    Exception_SetExitHook(end_process);
    RoomCommand_Hooks().set_exit_code = Launch_SetExitCode;

    // Start-up and shutdown steps this build has something for.
    RunnerHookTable& runner = RunnerHooks();
    runner.register_embedded_images = EmbeddedImage_UseBuiltinTable;
    runner.precompute_circles = Draw_ResetCirclePrecision;
    // The variable-name tables start empty; errors show rather than throw until the game's
    // variables are set up, when the global-variable flags are made.
    runner.variable_tables_start = [] {
        Variable_InitTables(0, 0);
        Error_SetScriptExceptionsLive(false);
    };
    runner.variable_global_init = [] {
        GlobalVarFlags_Init();
        Error_SetScriptExceptionsLive(true);
    };
    // The rooms are gone; their instances go with the collector's shutdown, so the id table
    // forgets them here (a relaunch must not find the last game's instances by id).
    runner.instances_free_all = InstanceId_Clear;
    runner.vertex_formats_free = VertexFormat_FreeAll;
    // The next game brings its own display name.
    runner.clear_display_name = [] { GameData().header.display_name = nullptr; };

    // Freeze while inactive: the options ask for it and the window has lost the focus.
    Frame_Hooks().freeze_when_inactive = [] {
        return Game_Options().freeze_when_inactive && !Window_Record().display.has_focus;
    };
    // Game end puts the draw colour back to the game's start draw colour.
    Text_Services().start_colour = [] { return Game_Options().start_draw_colour & 0xFFFFFFu; };
    // The high-score table: reset early in start-up, loaded before the built-ins register,
    // saved at shutdown when it changed.
    runner.high_score_reset = HighScore_Reset;
    runner.high_score_load = HighScore_Load;
    runner.high_score_save_and_free = HighScore_SaveAndFree;
    // knl_release_mode switches the runtime checks through the runner's hooks; the high-score rows.
    Runner_SupplyBuiltins();
    // Saved games: the instance record of the room record, the load queued to the frame's
    // start (also by a pending load of the queued name) and the four rows.
    RoomWorldHooks& rooms = RoomHooks();
    rooms.instance_serialise = Instance_Serialise;
    rooms.instance_deserialise = Instance_Deserialise;
    rooms.instance_check = Instance_CheckRecord;
    Frame_Hooks().apply_queued_load = [] { Game_ApplyQueuedLoad(); };
    Update_Hooks().game_load = Game_Load;
    GameSave_SupplyBuiltins();
}
