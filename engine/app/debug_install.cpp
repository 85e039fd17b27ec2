// Connects the developer tools of the debug area to the runner: the profiler's last dump at
// the end of the main loop and its release at shutdown; the debug overlay's frame calls in the
// graphics frame, its input capture, its log capture, its built-ins and what it shows.
#include "engine/app/app_install.h"

#include "engine/core/console.h"
#include "engine/datafile/game_data.h"
#include "engine/debug/debug_builtins.h"
#include "engine/debug/debug_font.h"
#include "engine/debug/debug_overlay.h"
#include "engine/debug/debug_windows.h"
#include "engine/debug/profiler.h"
#include "engine/draw/texture_groups.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/input/io_state.h"
#include "engine/object/room_commands.h"
#include "engine/runner/frame.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/code_entries.h"

namespace {

// Bit 0x80: each texture group's name and load state, one line each.
void draw_texture_group_info()
{
    const float step = float(DebugFont_LineHeight());
    float y = 40.0f;
    DebugDraw_TextOutlined(10.0f, y, 0xff000000u, 0xffffffffu, "Texture Group Info");
    for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
        const TextureGroup* group = TextureGroup_At(i);
        if (group == nullptr) continue;
        y += step;
        const char* status = group->failed ? "failed" : group->fetched ? "fetched" : group->loaded ? "loaded" : "unloaded";
        DebugDraw_TextOutlined(10.0f, y, 0xff000000u, 0xffffffffu, "Name: %s Status: %s", group->name.c_str(), status);
    }
}

bool game_version(int32_t version[4], const char** name)
{
    if (GameData().data == nullptr) return false;
    const GameOptions& o = Game_Options();
    version[0] = o.version_major;
    version[1] = o.version_minor;
    version[2] = o.version_revision;
    version[3] = o.version_build;
    *name = GameData().header.display_name;
    return true;
}

}  // namespace

void App_InstallDebug() {
    // Each script and event body run, and each built-in called through the function table,
    // while a frame is profiled is a section of its own.
    Code_ProfileHooks().enter = [](int32_t kind, int32_t id) {
        if (!ProfilerActive || id < 0) return false;
        Profiler::Push(kind, id);
        return true;
    };
    Code_ProfileHooks().leave = [] {
        if (ProfilerActive) Profiler::Pop();
    };
    RunnerHookTable& hooks = RunnerHooks();
    hooks.profile_dump = [] { Profiler::DumpIfEnabled(); };
    hooks.profiler_free = [] { Profiler::Free(); };

    gfx::Gfx_Hooks().overlay_new_frame = DebugOverlay_NewFrame;
    gfx::Gfx_Hooks().overlay_draw = DebugOverlay_Draw;
    Input_Hooks().overlay_wants_keyboard = DebugOverlay_WantsKeyboard;
    Input_Hooks().overlay_wants_mouse = DebugOverlay_WantsMouse;
    Input_Hooks().overlay_character = DebugOverlay_ForwardInput;
    DebugOverlayHooks& overlay = DebugOverlay_Hooks();
    overlay.draw_sync_group_debug = DebugOverlay_DrawSyncGroupView;
    overlay.draw_texture_group_info = draw_texture_group_info;
    overlay.game_version = game_version;
    overlay.frame_time_micros = [] { return int64_t(Frame_Timing().frame_delta); };
    // Until the overlay's first start the console's prints are captured already.
    ConsoleWriter_SetLogHook(DebugOverlay_LogHook);
    Console_SetLogHook(DebugOverlay_LogHook);
    Debug_SupplyBuiltins();
}

void App_DebugOptionsParsed(const LaunchOptions& options)
{
    DebugOverlayState& s = Debug_OverlayState();
    s.flags = options.overlay_flags;
    if ((options.overlay_flags & k_OverlayFpsWindow) != 0) s.second_flags = 0x40000002u;
}

void App_DebugGraphicsStarted() { DebugOverlay_Init(); }
