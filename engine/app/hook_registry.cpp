// The hook tables and single hooks engine/app fills, and the guard that fills whatever is
// still empty with reporting stand-ins at the end of App_Install.
#include "engine/app/hook_registry.h"

#include "engine/audio/layer/audio_stream_player.h"
#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/csv.h"
#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/core/instance.h"
#include "engine/core/message_box.h"
#include "engine/core/object_services.h"
#include "engine/core/reference.h"
#include "engine/core/timing.h"
#include "engine/core/value_text.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/game_data.h"
#include "engine/datafile/prepare_game.h"
#include "engine/debug/debug_overlay.h"
#include "engine/draw/camera.h"
#include "engine/draw/display.h"
#include "engine/draw/surface.h"
#include "engine/draw/texture_groups.h"
#include "engine/draw/texture_page_services.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/gfx/gfx_hooks.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/image/image_jobs.h"
#include "engine/gfx/texture.h"
#include "engine/input/dialogs.h"
#include "engine/io/buffer_files.h"
#include "engine/io/builtins_file.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/pre_graphics.h"
#include "engine/input/gamepad_devices.h"
#include "engine/input/io_state.h"
#include "engine/layer/layer_world.h"
#include "engine/object/collision_queries.h"
#include "engine/object/collision_tree.h"
#include "engine/object/event_passes.h"
#include "engine/object/instance_commands.h"
#include "engine/object/instance_state.h"
#include "engine/object/room_commands.h"
#include "engine/object/sprite_shapes.h"
#include "engine/particle/particle.h"
#include "engine/runner/background.h"
#include "engine/runner/frame.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/window_input.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/builtins_date.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/dispatch.h"
#include "engine/script/extension_functions.h"
#include "engine/script/instance_world.h"
#include "engine/script/interp_frame.h"
#include "engine/script/maths_group.h"
#include "engine/script/with_iterator.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/text/text_services.h"
#include "engine/bytecode/vm_buffer.h"
#include "engine/bytecode/vm_exec.h"
#include "engine/net/qj_server.h"
#include "engine/net/wallpaper.h"
#include "engine/runner/window.h"
#include "engine/script/code_entries.h"
#include "engine/app/hook_stand_ins.h"
#include "engine/core/hook_guard.h"
#include "engine/gfx/graphics_device.h"
#include "engine/io/ds.h"
#include "engine/sequence/sequence_instance.h"

namespace {

std::set<std::string>& guarded()
{
    static std::set<std::string> names;
    return names;
}

void note(const std::string& name) { guarded().insert(name); }

// A table by its accessor: its walk and its guard.
#define KNL_HOOK_TABLE(name, accessor, setter, window)                                              \
    AppHookTable                                                                                   \
    {                                                                                              \
        name, setter, window, [](const HookVisit& visit) { field_walk::for_each_hook(accessor(), visit); }, \
            [](const char* table) { hook_stand_ins::fill_table(accessor(), table, note); }          \
    }

// The single hooks' stand-ins are told apart by their setters.
template <auto Setter>
struct SingleTag {};

template <class S>
struct SetterArgument;
template <class P>
struct SetterArgument<void (*)(P)> {
    using type = std::remove_cvref_t<P>;
};

template <auto Setter>
using SetterHook = typename SetterArgument<decltype(Setter)>::type;

template <auto Setter>
void guard_single(const char* name)
{
    SetterHook<Setter> hook{};
    if (hook_stand_ins::fill<SingleTag<Setter>, 0>(hook, name)) {
        Setter(hook);
        note(name);
    }
}

// The guard of a single hook, or null when its setter takes no function (an interface object).
template <auto Setter>
constexpr void (*single_guard())(const char*)
{
    if constexpr (field_walk::is_hook<SetterHook<Setter>>) return guard_single<Setter>;
    else return nullptr;
}

// A single hook: its setter, whether it is filled, and its guard.
#define KNL_SINGLE_HOOK(setter, filled) AppSingleHook{#setter, [] { return filled; }, single_guard<&setter>()}
#define KNL_SINGLE_HOOK_NAMED(name, setter, filled) AppSingleHook{name, [] { return filled; }, single_guard<&setter>()}
// One whose hook is a setting or an interface object: no stand-in.
#define KNL_SINGLE_SETTING(setter, filled) AppSingleHook{#setter, [] { return filled; }, nullptr}

}  // namespace

const std::vector<AppHookTable>& App_HookTables()
{
    static const std::vector<AppHookTable> tables = {
        KNL_HOOK_TABLE("RunnerHooks", RunnerHooks, nullptr, false),
        KNL_HOOK_TABLE("Frame_Hooks", Frame_Hooks, nullptr, false),
        KNL_HOOK_TABLE("RoomHooks", RoomHooks, nullptr, false),
        KNL_HOOK_TABLE("Update_Hooks", Update_Hooks, nullptr, false),
        KNL_HOOK_TABLE("Background_Hooks", Background_Hooks, nullptr, false),
        KNL_HOOK_TABLE("PrepareGame_Steps", PrepareGame_Steps, nullptr, false),
        KNL_HOOK_TABLE("CompiledGame_Hooks", CompiledGame_Hooks, nullptr, false),
        KNL_HOOK_TABLE("DataFile_Hooks", DataFile_Hooks, nullptr, false),
        KNL_HOOK_TABLE("Services", Services, nullptr, false),
        KNL_HOOK_TABLE("InstanceHooks", InstanceHooks, nullptr, false),
        KNL_HOOK_TABLE("GlobalVar_Hooks", GlobalVar_Hooks, nullptr, false),
        KNL_HOOK_TABLE("InstanceVar_Hooks", InstanceVar_Hooks, nullptr, false),
        KNL_HOOK_TABLE("Misc_Hooks", Misc_Hooks, nullptr, false),
        KNL_HOOK_TABLE("EventDispatch_Hooks", EventDispatch_Hooks, "EventDispatch_SetHooks", false),
        KNL_HOOK_TABLE("Error_Hooks", Error_Hooks, "Error_SetHooks", false),
        KNL_HOOK_TABLE("RoomCommand_Hooks", RoomCommand_Hooks, nullptr, false),
        KNL_HOOK_TABLE("Dialog_DebugHooks", Dialog_DebugHooks, nullptr, false),
        KNL_HOOK_TABLE("InstanceCommand_Hooks", InstanceCommand_Hooks, nullptr, false),
        KNL_HOOK_TABLE("Object_CollisionTreeHooks", Object_CollisionTreeHooks, nullptr, false),
        KNL_HOOK_TABLE("Collision_Services", Collision_Services, nullptr, false),
        KNL_HOOK_TABLE("Collision_ListHooks", Collision_ListHooks, nullptr, false),
        KNL_HOOK_TABLE("Collision_TilemapHooks", Collision_TilemapHooks, nullptr, false),
        KNL_HOOK_TABLE("Gfx_Hooks", gfx::Gfx_Hooks, nullptr, false),
        KNL_HOOK_TABLE("Texture_PageHooks", Texture_PageHooks, "Texture_SetPageHooks", false),
        KNL_HOOK_TABLE("Texture_ImageDecoders", Texture_ImageDecoders, nullptr, false),
        KNL_HOOK_TABLE("TexturePage_TextureServices", TexturePage_TextureServices, nullptr, false),
        KNL_HOOK_TABLE("Display_Services", Display_Services, nullptr, false),
        KNL_HOOK_TABLE("Surface_Hooks", Surface_Hooks, "Surface_SetHooks", false),
        KNL_HOOK_TABLE("Camera_World", Camera_World, nullptr, false),
        KNL_HOOK_TABLE("Sprite_AreaHooks", Sprite_AreaHooks, nullptr, false),
        KNL_HOOK_TABLE("Text_Services", Text_Services, nullptr, false),
        KNL_HOOK_TABLE("Layer_World", Layer_World, nullptr, false),
        KNL_HOOK_TABLE("Buffer_FileServices", Buffer_FileServices, nullptr, false),
        KNL_HOOK_TABLE("Input_Hooks", Input_Hooks, nullptr, false),
        KNL_HOOK_TABLE("Gamepad_Hooks", Gamepad_Hooks, nullptr, false),
        KNL_HOOK_TABLE("FileSandbox_Hooks", FileSandbox_Hooks, nullptr, false),
        KNL_HOOK_TABLE("File_Hooks", File_Hooks, nullptr, false),
        KNL_HOOK_TABLE("PreGraphics_Hooks", PreGraphics_Hooks, nullptr, false),
        KNL_HOOK_TABLE("Particle_Hooks", Particle_Hooks, nullptr, false),
        KNL_HOOK_TABLE("DebugOverlay_Hooks", DebugOverlay_Hooks, nullptr, false),
        KNL_HOOK_TABLE("Code_BytecodeHooks", Code_BytecodeHooks, nullptr, false),
        KNL_HOOK_TABLE("Code_ProfileHooks", Code_ProfileHooks, nullptr, false),
        KNL_HOOK_TABLE("VM_NameHooks", VM_NameHooks, nullptr, false),
        KNL_HOOK_TABLE("VM_PumpHooks", VM_PumpHooks, nullptr, false),
        KNL_HOOK_TABLE("VM_DebugHooks", VM_DebugHooks, nullptr, false),
        KNL_HOOK_TABLE("DebugServer_Hooks", DebugServer_Hooks, nullptr, false),
        KNL_HOOK_TABLE("Wallpaper_Hooks", Wallpaper_Hooks, nullptr, false),
        KNL_HOOK_TABLE("CodeTable_FunctionSource", CodeTable_FunctionSource, "CodeTable_SetFunctionSource", false),
        KNL_HOOK_TABLE("Graphics_WindowHooks", gfx::Graphics_WindowHooks, nullptr, true),
    };
    return tables;
}

const std::vector<AppSingleHook>& App_SingleHooks()
{
    static const std::vector<AppSingleHook> singles = {
        KNL_SINGLE_HOOK(Timing_SetMessagePump, Timing_GetMessagePump() != nullptr),
        KNL_SINGLE_HOOK(Timing_SetClockSource, Timing_ClockSource() != nullptr),
        KNL_SINGLE_HOOK(Date_SetClockSource, Date_ClockSource() != nullptr),
        KNL_SINGLE_HOOK(Reference_SetCheck, Reference_Check() != nullptr),
        KNL_SINGLE_HOOK(ValueText_SetStructToStringHook, ValueText_StructToStringHook() != nullptr),
        KNL_SINGLE_HOOK(Exception_SetUnhandledHook, Exception_UnhandledHook() != nullptr),
        KNL_SINGLE_HOOK(Exception_SetToStringHook, Exception_ToStringHook() != nullptr),
        KNL_SINGLE_HOOK(Exception_SetPrototypeHook, Exception_PrototypeHook() != nullptr),
        KNL_SINGLE_HOOK(Conversion_SetToNumberHook, Conversion_ToNumberHook() != nullptr),
        KNL_SINGLE_HOOK(Conversion_SetMakeMethodHook, Conversion_MakeMethodHook() != nullptr),
        KNL_SINGLE_HOOK(MessageBox_SetPreDialogHook, MessageBox_PreDialogHook() != nullptr),
        KNL_SINGLE_HOOK(VM_SetExitHook, VM_ExitHook() != nullptr),
        KNL_SINGLE_HOOK(Async_SetSequenceHook, Async_SequenceHook() != nullptr),
        KNL_SINGLE_HOOK(ConsoleWriter_SetLogHook, ConsoleWriter_LogHook() != nullptr),
        KNL_SINGLE_HOOK(Console_SetLogHook, Console_LogHook() != nullptr),
        KNL_SINGLE_HOOK(ConsoleWriter_SetDebuggerCapture, ConsoleWriter_DebuggerCapture() != nullptr),
        KNL_SINGLE_HOOK(ImageJobs_SetSubmitter, ImageJobs_Submitter() != nullptr),
        KNL_SINGLE_HOOK(TexturePage_SetFreeSurfacesHook, TexturePage_FreeSurfacesHook() != nullptr),
        KNL_SINGLE_HOOK(Object_SetSpriteShapes, Object_SpriteShapes() != nullptr),
        KNL_SINGLE_HOOK(Variable_SetInstanceWorld, Variable_InstanceWorld() != nullptr),
        KNL_SINGLE_HOOK(Variable_SetBytecodeSelfObject, Variable_BytecodeSelfObject() != nullptr),
        KNL_SINGLE_HOOK(Asset_SetFindByName, Asset_FindByNameHook() != nullptr),
        KNL_SINGLE_HOOK(Extension_SetNativeCall, Extension_NativeCall() != nullptr),
        KNL_SINGLE_HOOK(Extension_SetScriptCall, Extension_ScriptCall() != nullptr),
        KNL_SINGLE_HOOK(TexturePage_SetLoader, TexturePage_HasLoader()),
        KNL_SINGLE_HOOK(TextureLoad_SetFileServices, TextureLoad_HasFileServices()),
        KNL_SINGLE_HOOK(CompiledGame_SetLinks, CompiledGame_Links() != nullptr),
        KNL_SINGLE_HOOK(Csv_SetFileSource, Csv_FileSource() != nullptr),
        KNL_SINGLE_HOOK(Csv_SetGridSink, Csv_GridSink() != nullptr),
        KNL_SINGLE_HOOK(Audio_SetStreamPlayer, Audio_HasStreamPlayer()),
        KNL_SINGLE_HOOK(Exception_SetExitHook, Exception_ExitHook() != nullptr),
        KNL_SINGLE_HOOK_NAMED("Graphics_SetErrorBoxHook", gfx::Graphics_SetErrorBoxHook, gfx::Graphics_HasErrorBoxHook()),
        KNL_SINGLE_HOOK(Sequence_SetMeasuredFpsSource, Sequence_MeasuredFpsSource() != nullptr),
        KNL_SINGLE_SETTING(Window_SetInputSink, Window_HasInputSink()),
        // The data structures' checks follow the game's release switch, set through the runner's
        // hook when the game's options are read.
        KNL_SINGLE_SETTING(Ds_SetRuntimeChecks, RunnerHooks().ds_register_fast_grid_access != nullptr),
        // Not a hook but the switch the wallpaper link turns: the desktop pointer reaches the game
        // while a "desktop_mouse" subscription holds. The link's own table is filled by the app.
        KNL_SINGLE_SETTING(Window_SetDesktopMouseHook, Wallpaper_Hooks().set_mouse_hook != nullptr),
    };
    return singles;
}

const std::vector<AppNotAHook>& App_NotHooks()
{
    static const std::vector<AppNotAHook> rows = {
        {"JS_SetOrdinaryHooks", "gives one object the language's ordinary property behaviour"},
        {"JS_SetArgumentsHooks", "gives one object the behaviour of an arguments object"},
        {"Math_SetRandomizeSeedSource", "left to the clock in the game; a run that must repeat itself seeds randomize"},
    };
    return rows;
}

void App_GuardEmptyHooks()
{
    for (const AppHookTable& t : App_HookTables())
        if (!t.window_lifetime) t.guard(t.name);
    for (const AppSingleHook& s : App_SingleHooks())
        if (s.guard != nullptr && !s.filled()) s.guard(s.setter);
}

const std::set<std::string>& App_GuardedHooks() { return guarded(); }
