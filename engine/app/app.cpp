// Wires the engine's areas into one runner and picks the platform back ends.
#include "engine/app/app.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/app/app_install.h"
#include "engine/app/hook_registry.h"
#include "engine/effects/effects.h"
#include "engine/audio/interface/audio_interface.h"
#include "engine/core/console.h"
#include "engine/core/file_read.h"
#include "engine/core/message_box.h"
#include "engine/core/timing.h"
#include "engine/datafile/game_data.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/display.h"
#include "engine/draw/texture_page.h"
#include "engine/gfx/batcher.h"
#include "engine/gfx/graphics_device.h"
#include "engine/input/dialogs.h"
#include "engine/input/gamepad_devices.h"
#include "engine/layer/room_draw.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "engine/runner/entry.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/load_game.h"
#include "engine/runner/object_links.h"
#include "engine/runner/room_install.h"
#include "engine/runner/resource.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/startup.h"
#include "engine/runner/save_area.h"
#include "engine/runner/window.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/builtins_date.h"
#include "engine/sprite/sprite_install.h"
#include "engine/sprite/sprite_table.h"
#include "engine/text/text_draw.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/imgui/imgui_dialogs.h"
#include "platform/gpu/gl33/gl33_device.h"
#include "platform/gpu/gpu.h"
#include "platform/window/headless/headless_window.h"
#include "platform/window/sdl/sdl_window.h"

namespace {

bool g_installed = false;
std::unique_ptr<platform::window::IWindowSystem> g_window_system;
const AppHost* g_host = nullptr;

// A windowed run renders into the SDL window; a headless one into an offscreen GL context,
// and without GL into the null device. Each later factory is a fallback for the one before.
void choose_device_factories(bool have_sdl_window) {
    std::vector<gfx::DeviceFactory> factories;
    if (g_host != nullptr && g_host->null_graphics) {
        // The null device reports the host's display as its own.
        factories.push_back({false, [] {
                                 platform::window::Rect display{0, 0, 1920, 1080};
                                 if (g_host->window_system != nullptr)
                                     for (const platform::window::DisplayInfo& d : g_host->window_system->Displays())
                                         if (d.primary) display = d.bounds;
                                 return platform::gpu::CreateNullDevice(display.width, display.height);
                             }});
        gfx::Graphics_SetDeviceFactories(std::move(factories));
        return;
    }
    if (have_sdl_window) {
        factories.push_back({true, [] {
                                 std::string error;
                                 auto device = platform::gpu::CreateGl33WindowDevice(Window_NativeHandle(), &error);
                                 if (!device) DebugConsole().Output("OpenGL window device: %s\n", error.c_str());
                                 return device;
                             }});
    }
    factories.push_back({!have_sdl_window, [] {
                             std::string error;
                             auto device = platform::gpu::CreateGl33HeadlessDevice(&error);
                             if (!device) DebugConsole().Output("OpenGL headless device: %s\n", error.c_str());
                             if (device && g_host != nullptr && g_host->wrap_graphics)
                                 device = g_host->wrap_graphics(std::move(device));
                             return device;
                         }});
    factories.push_back({false, [] { return platform::gpu::CreateNullDevice(); }});
    gfx::Graphics_SetDeviceFactories(std::move(factories));
}

// Picks the window system for this pass: the host's when there is one, headless when asked
// for, SDL otherwise, falling back to headless (with a console line) when SDL cannot open a
// display.
bool create_window(int32_t width, int32_t height) {
    bool headless = Launch_Options().headless;
    bool sdl = false;
    g_window_system.reset();
    if (g_host != nullptr && g_host->window_system != nullptr) {
        Window_SetSystem(g_host->window_system);
        bool made = Window_Create(width, height);
        choose_device_factories(false);
        return made;
    }
    if (!headless) {
        std::string error;
        // The desktop's gamepads open here, once SDL's video start made ahead is past its
        // subsystem's start, while that start goes on to load the OpenGL library (the gamepad
        // built-ins registered at the file's first reading leave them until now).
        if (Gamepad_Hooks().system != nullptr) Gamepad_Hooks().system();
        g_window_system = platform::window::CreateSdlWindowSystem(&error, platform::gpu::Gl33_PrepareWindowAttributes);
        if (g_window_system) {
            sdl = true;
        } else {
            MainConsole().Output("No display (%s): running without a window\n", error.c_str());
        }
    }
    if (!g_window_system) g_window_system = std::make_unique<platform::window::HeadlessWindowSystem>();
    Window_SetSystem(g_window_system.get());
    bool made = Window_Create(width, height);
    choose_device_factories(made && sdl);
    return made;
}

void destroy_window() {
    Window_Destroy();
    Window_SetSystem(nullptr);
    g_window_system.reset();
    // A pass that ended before its window leaves the video start made for it.
    platform::window::AbandonSdlVideoStartAhead();
}

// The desktop's dialogs wait for a video start made ahead to leave SDL's subsystem start:
// SDL's message boxes and the forms read the video state that start writes.
class DesktopDialogs final : public platform::IDialogs {
public:
    platform::MessageBoxButton ShowMessage(const char* title, const char* text) override {
        return ready().ShowMessage(title, text);
    }
    bool TryShowMessage(const char* title, const char* text) override { return ready().TryShowMessage(title, text); }
    platform::MessageBoxButton AskYesNo(const char* title, const char* text) override {
        return ready().AskYesNo(title, text);
    }
    platform::TextAnswer AskText(const char* title, const char* prompt, const char* initial) override {
        return ready().AskText(title, prompt, initial);
    }
    platform::LoginAnswer AskLogin(const char* title, const char* user, const char* password) override {
        return ready().AskLogin(title, user, password);
    }
    platform::TextAnswer ChooseFile(const platform::FileDialogSpec& spec) override { return ready().ChooseFile(spec); }
    platform::ErrorDialogButton ShowErrorBox(const char* text, bool allow_ignore) override {
        return ready().ShowErrorBox(text, allow_ignore);
    }
    bool SetClipboardText(const char* text) override { return ready().SetClipboardText(text); }
    const char* Name() const override { return platform::ImGuiDialogs().Name(); }

private:
    static platform::IDialogs& ready() {
        platform::window::WaitForSdlVideoStartAhead();
        return platform::ImGuiDialogs();
    }
};
DesktopDialogs g_desktop_dialogs;

// The window and display built-ins see the game window and its windowing system through the
// window record (the mouse comes with the input layer).
void install_display() {
    DisplayServices display;
    display.window = [] { return Window_Platform(); };
    display.window_system = [] { return Window_Record().system; };
    Display_SetServices(display);
}

void options_parsed(const LaunchOptions& options) {
    // The OpenGL driver loads while the game is read; the window (or surfaceless context) made
    // after it then finds it in place.
    // SDL's video starts meanwhile too, with the GL library its window loads, once there is a
    // game file to read (a run that finds none ends, or asks for one, before any window).
    const bool sdl_window = !options.headless && (g_host == nullptr || g_host->window_system == nullptr);
    const std::optional<std::string>& game = Launch_GameFile();
    if (sdl_window && game.has_value() && !game->empty() && File_IsRegular(game->c_str()))
        platform::window::StartSdlVideoAhead(platform::gpu::Gl33_PrepareWindowAttributes);
    platform::gpu::Gl33_PreloadDriver(sdl_window);
    platform::SetDialogs(options.headless || g_host != nullptr ? nullptr : &g_desktop_dialogs);
    // The script-facing console writer appends to the same "-output" and "-debugoutput"
    // files as the engine's consoles.
    ConsoleWriter_SetFile(false, options.output_file.empty() ? nullptr : options.output_file.c_str());
    ConsoleWriter_SetFile(true, options.debug_output_file.empty() ? nullptr : options.debug_output_file.c_str());
    App_AudioOptionsParsed(options);
    App_ExtensionOptionsParsed(options);
    App_DebugOptionsParsed(options);
}

// The game's clock and the date are the frame loop's: a clock set with Frame_SetClock drives
// current_time, the game speed and date_current_datetime alike.
int64_t frame_clock_now() { return Frame_Clock().NowMicros(); }
int64_t frame_clock_wall() { return Frame_Clock().WallMicros(); }

}  // namespace

void App_SetHost(const AppHost* host) { g_host = host; }
const AppHost* App_Host() { return g_host; }

void App_Install() {
    if (g_installed) return;
    g_installed = true;

    // Graphics: the batcher and textures behind the device record; texture pages from the
    // data file on device textures.
    Gfx_InstallBackEndHooks();
    TexturePages_RegisterReaders();
    TexturePage_UseDeviceTextures();
    choose_device_factories(false);

    // Objects and their event passes; rooms, the frame loop and the update order, whose
    // hooks Rooms_Install points at the object area; the compiled game's code.
    ObjectArea_Install();
    Rooms_Install();
    Runner_LinkCompiledGame();
    // The built-in variables and the miscellaneous built-ins on rooms and instances.
    App_InstallBuiltinVariables();
    // Sprites: the SPRT reader, instance shapes and masks, the text hook and built-ins.
    Sprite_Install();
    // Nine-slice settings and vector frames, which sprites reach through their hooks.
    Sprite_InstallFormHooks();
    // Drawing: the graphics, shader and vertex-buffer registrars, the SHDR reader and the
    // display built-ins on the game window.
    DrawArea_InstallBuiltins();
    install_display();

    // The value runtime's services from the script runtime and the language layer.
    App_InstallScriptServices();
    // The collision tree under rooms, the update and the instance commands.
    App_InstallCollisions();
    // Fonts and text; surfaces, texture pages, cameras and the display's room questions;
    // room layers and the room's frame (after the display, whose services they extend).
    App_InstallText();
    App_InstallDrawing();
    App_InstallLayers();
    App_InstallEffects();
    // Instances on sprites, layers and the frame loop; the image advance and motion step.
    App_InstallInstances();
    // Error headings and the end of the game; exit codes; the options the frame loop reads.
    App_InstallRunnerServices();
    App_InstallStartupSteps();
    App_InstallDataStructures();
    // The keyboard and mouse: the window's messages, the frame's update and the step's events.
    App_InstallInput();
    App_InstallSkeletons();
    // Buffers, then files (the sandbox, which buffer files go through too).
    App_InstallBuffers();
    App_InstallFiles();
    // The async request list, JSON, asynchronous buffer files and zip archives (over the files).
    App_InstallAsyncAndArchives();
    // Sockets and their events (queued on the async request list).
    App_InstallNetwork();
    App_InstallRollback();
    App_InstallGameChange();
    // Audio: the output device, the library's start, tick and end.
    App_InstallAudio();
    // Gamepads (their slots come after audio's start in the game's preparation).
    App_InstallGamepads();
    // Animation curves and time sources.
    App_InstallSequences();
    App_InstallTimeSources();
    App_InstallParticles();
    App_InstallPhysics();
    // Resources: asset kinds and names, tags, languages and the resource rows they answer.
    Resource_Install();
    // The debug dumps and the reference check of the misc built-ins
    // (after the areas whose counts and checks they chain to).
    App_InstallMiscServices();
    App_InstallExtensions();
    App_InstallCrashReports();
    App_InstallDebug();
    App_InstallBytecode();
    App_InstallDebugger();

    RunnerHookTable& hooks = RunnerHooks();
    hooks.launch_options_parsed = options_parsed;
    hooks.window_create = create_window;
    hooks.window_destroy = destroy_window;
    // The per-game values: the window's, the view ports and the application surface's switch,
    // the room drawing's (the application surface's size) and those the built-in variables
    // keep (score, lives, health, captions, cursor sprite).
    hooks.reset_window_state = [] {
        Window_ResetState();
        Window_InitViewPorts();
        RoomFrame_Reset();
        BuiltinVars_ResetGameState();
    };
    hooks.process_messages = ProcessMessages;
    // With no game, a windowed run asks for one (zenity, or the answers file); when none is
    // chosen it says in a box how to give one (the runner prints the same line on stderr).
    hooks.open_game_file_dialog = [](std::string* path) {
        if (OpenGameFileDialog(path)) return true;
        TryShowMessageBox(k_NoGameText);
        return false;
    };
    // The last step of the graphics start: the sprites' textures, then the debug overlay.
    hooks.sprite_init_textures = [] {
        Sprite_InitTextures();
        App_DebugGraphicsStarted();
    };
    hooks.sprites_free_all = Sprite_FreeAll;
    hooks.pass_end = App_EndPass;
    // The header chunk of the first pass registers every built-in group.
    DataFile_Hooks().init_knl_functions = Runner_InitKNLFunctions;
    // A relaunch computes the next game's save area afresh.
    hooks.reset_save_prefix = SaveArea_ResetPrefix;
    // Game end puts text drawing back (built-in font, alignments, start colour, full alpha)
    // and stops every voice at once.
    Update_Hooks().end_game_reset = [] {
        Text_Reset();
        AudioInterface_StopAll(true);
        EffectsManager::Clear();
    };

    // Every frame is drawn between a begin and an end of the graphics frame. The OpenGL back
    // ends give no vertical-blank wait of their own, so the presents cannot pace the game:
    // the tick sleeps out the frame budget instead (the display fallback).
    FrameHooks& frame = Frame_Hooks();
    // The window's messages (close, resize, focus, keys, mouse) are drained after every tick
    // and while the tick's precise sleep polls the clock.
    frame.process_messages = ProcessMessages;
    Timing_SetMessagePump(ProcessMessages);
    Timing_SetClockSource(frame_clock_now);
    Date_SetClockSource(frame_clock_wall);
    frame.begin_graphics_frame = [] { gfx::Graphics_BeginFrame(); };
    // A requested window size is applied over the frames of the countdown, then the device
    // is reset for the new back buffer.
    frame.apply_pending_window_size = gfx::Window_ApplyPendingSize;
    frame.reset_graphics_device = [] { gfx::Graphics_ResetDevice(); };
    frame.end_graphics_frame = [](bool present) {
        gfx::Graphics_EndFrame(present);
        App_FrameShown();
    };
    Frame_Timing().display_fallback = true;

    // Whatever is still empty gets a stand-in that says so on the debug console when reached.
    App_GuardEmptyHooks();
}

int App_Main(int argc, char** argv) {
    App_Install();
    return Runner_Main(argc, argv);
}
