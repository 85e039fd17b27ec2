// Connects the debugger link: its server's hooks, the per-frame poll, the start-up step that
// listens when "-debugserver" asks, the error display's hold, the message queue's callers, the
// console capture and the bytecode machine's breakpoints.
#include "engine/app/app_install.h"
#include "engine/bytecode/vm_exec.h"
#include "engine/core/errors_display.h"
#include "engine/core/timing.h"
#include "engine/datafile/game_data.h"
#include "engine/debugger/debug_link.h"
#include "engine/draw/surface.h"
#include "engine/input/dialogs.h"
#include "engine/net/qj_server.h"
#include "engine/object/room_commands.h"
#include "engine/runner/frame.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtins_misc.h"

void App_InstallDebugger()
{
    DebugServerHooks& server = DebugServer_Hooks();
    server.packet = Debug_OnPacket;
    server.connected = Debug_OnConnected;
    server.disconnected = Debug_OnDisconnected;
    Frame_Hooks().debug_poll = Debug_Poll;
    RunnerHooks().debug_init_remote_interface = Debug_InitRemoteInterface;

    ErrorDisplayHooks errors = Error_Hooks();
    errors.debugger_connected = Debug_IsConnected;
    errors.debugger_hold_error = Debug_HoldError;
    Error_SetHooks(errors);

    // The queue fills whether or not a debugger is connected (a debugger empties it).
    Misc_Hooks().debug_queue_message = [](int32_t kind, const char* text) { Debug_QueueMessage(kind, "%s", text); };
    Update_Hooks().debug_queue_message = [](const char* text) { Debug_QueueMessage(2, "%s", text); };
    SurfaceHooks surfaces = Surface_Hooks();
    surfaces.debug_message = [](int32_t kind, const char* text) {
        if (!GameData().header.quiet) Debug_QueueMessage(kind, "%s", text);
    };
    Surface_SetHooks(surfaces);
    ConsoleWriter_SetDebuggerCapture(Debug_CaptureConsoleText);

    VMDebugHooks& vm = VM_DebugHooks();
    vm.breakpoint = Debug_BreakpointHit;
    vm.replant = Debug_ApplyAllBreakpoints;
    vm.step = Debug_StepEnds;
    vm.hold = Debug_HoldAt;
    vm.evaluate = Debug_EvaluateCode;

    // The debugger's restart, and the game's restart telling the debugger.
    Update_Hooks().debug_reset_watches = Debug_ResetWatchesIfRequested;
    RoomCommandHooks& rooms = RoomCommand_Hooks();
    rooms.debugger_restart_pending = Debug_RestartPending;
    rooms.debug_queue_message = [](int32_t kind, const char* text) {
        if (!GameData().header.quiet) Debug_QueueMessage(kind, "%s", text);
    };

    // Modal dialogs keep the link served while they hold the main thread.
    DialogDebugHooks& dialogs = Dialog_DebugHooks();
    dialogs.debugger_connected = Debug_IsConnected;
    dialogs.keep_alive_start = Debug_StartKeepAliveThread;
    dialogs.keep_alive_stop = Debug_StopKeepAliveThread;
    dialogs.modal_message = [] {
        if (!GameData().header.quiet) Debug_QueueMessage(1, "Show modal dialog");
    };
    // A long run keeps the link served twice a second.
    vm.long_run = [] {
        if (Debug_Link().server != nullptr && Timing_NowMicros() - Debug_Link().last_service > 500000) Debug_Poll();
    };
}
