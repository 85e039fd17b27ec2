// Connects the start of a game and the frame's housekeeping to the areas that own the work:
// the game's start values of the preparation, its failure message, the render state sent at every frame, the value runtime's caches at start-up, the
// frame wait's background jobs, the culling extents of a new view, and what a message box
// needs of the game window.
#include "engine/app/app_install.h"

#include "engine/core/console.h"
#include "engine/core/message_box.h"
#include "engine/datafile/game_data.h"
#include "engine/datafile/prepare_game.h"
#include "engine/draw/display.h"
#include "engine/draw/draw_state.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/matrix_state.h"
#include "engine/gfx/render_state.h"
#include "engine/input/io_state.h"
#include "engine/runner/frame.h"
#include "engine/runner/game_options.h"
#include "engine/runner/launch.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/splash.h"
#include "engine/runner/window.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/maths_group.h"
#include "engine/script/variable_access.h"

namespace {

// The start values of a game, set by the preparation before its first room.
void game_prepare()
{
    GameOptions& options = Game_Options();
    options.draw_colour = options.start_draw_colour;
    Draw_SetColour(options.draw_colour & 0xFFFFFFu);
    Draw_SetAlpha(float(options.draw_colour >> 24) / 255.0f);
    const GeneralHeader& header = GameData().header;
    if (header.has_game_speed) GameSpeed_SetFPS(header.game_speed);
    GameStateVars& vars = GameState_Vars();
    vars.lives = -1;
    vars.score = 0;
    vars.transition_kind = 0;
    vars.cursor_sprite = -1;
    Frame_Timing().frame_counter = 0;
    // The arrow (cr_default) when the options show the cursor, else none (cr_none).
    Window_SetCursor(options.show_cursor ? 0 : -1);
    gfx::RenderStates().SetTextureInterpolation((header.info_flags & gfx::k_gfx_interpolate) != 0);
}

// A failing preparation step: one line on the debug console, and a box when a window shows.
void show_message(const char* text)
{
    Console_Report(DebugConsole(), "%s", text);
    if (!Launch_Options().headless) TryShowMessageBox(text);
}

// A message box is modal: a button held over the game window must not keep the pointer
// captured, or the box could not be clicked.
void before_dialog()
{
    if (RunnerWindow* w = &Window_Record(); w->window) w->window->SetMouseCapture(false);
}

}  // namespace

void App_InstallStartupSteps()
{
    PrepareGameSteps& steps = PrepareGame_Steps();
    steps.game_prepare = game_prepare;
    steps.show_message = show_message;

    // Each frame starts by sending every render and sampler state again.
    Frame_Hooks().render_state_flush = [] { gfx::RenderStates().Flush(); };

    RunnerHookTable& runner = RunnerHooks();
    // The method values `method` caches belong to the collector of the pass that made them.
    runner.vm_init = MethodCache_Clear;
    // "-exit" hands over to another game, whose own folder becomes the working directory.
    runner.clear_save_working_directory = WorkingDirectory_Clear;
    // The splash image beside the game, over the first frames of a windowed start.
    runner.splash_available = Splash_IsAvailable;
    runner.splash_show = [](int32_t frame) { Splash_Show(frame); };

    MessageBox_SetPreDialogHook(before_dialog);

    gfx::GfxHooks& gfx_hooks = gfx::Gfx_Hooks();
    // Part of the frame wait goes to the main thread's queued background jobs.
    gfx_hooks.run_jobs_for = [](long long micros) -> long long { return Runner_RunJobsFor(micros); };
    // A view or projection set by a script: the culling rectangle follows from its matrices.
    gfx_hooks.update_view_extents = [](const gfx::Matrix& view, const gfx::Matrix& projection) {
        gfx::Graphics_UpdateViewExtentsFull(view, projection, nullptr, nullptr);
    };
}
