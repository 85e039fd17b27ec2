// The hook census: every hook the engine's areas meet through is filled by App_Install.
//
// Areas reach each other through hook tables (structs of function pointers) and single hooks
// (a setter and a getter) that engine/app fills. An empty hook is a silent no-op, so a Part
// whose hooks nobody installs passes its own tests with stand-ins and does nothing in the
// real program. This test installs the app as kilnary does, walks every field of every table
// below (field_walk finds new fields by itself) and every single hook, and fails on an empty
// one that k_pending does not list; it also fails on a k_pending row whose hook is filled, or
// that names no hook, so the table only ever shrinks.
//
// When you add a hook: install it in engine/app in the same change. When the area that fills
// it is not built yet, add one row to k_pending naming that area and its issue. When you add a
// hook table or a single hook, add it to k_tables or k_singles. When you build an area, delete
// its rows here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.h"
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
#include "engine/net/wallpaper.h"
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
#include "engine/script/code_entries.h"
#include "tests/app/app_fixture.h"
#include "tests/support/field_walk.h"

namespace {

// Hooks that stay empty until the area named fills them. Only ever remove rows.
struct Pending {
    const char* hook;  // "Table.field" or the single hook's setter
    const char* area;  // who fills it
};
// Every hook is filled now; a new pending row goes here.
const std::vector<Pending> k_pending = {
};

// Every hook table, read after App_Install.
struct Table {
    const char* name;
    std::function<void(const std::function<void(std::string_view, bool)>&)> walk;
};

template <class T>
Table table(const char* name, T& (*get)())
{
    return {name, [get](const std::function<void(std::string_view, bool)>& visit) {
                field_walk::for_each_hook(get(), visit);
            }};
}

// Tables whose hooks live as long as the game window: walked while a window made through the
// app's own window hook exists.
std::vector<Table> window_tables()
{
    return {
        table("Graphics_WindowHooks", gfx::Graphics_WindowHooks),
    };
}

std::vector<Table> tables()
{
    return {
        table("RunnerHooks", RunnerHooks),
        table("Frame_Hooks", Frame_Hooks),
        table("RoomHooks", RoomHooks),
        table("Update_Hooks", Update_Hooks),
        table("Background_Hooks", Background_Hooks),
        table("PrepareGame_Steps", PrepareGame_Steps),
        table("CompiledGame_Hooks", CompiledGame_Hooks),
        table("DataFile_Hooks", DataFile_Hooks),
        table("Services", Services),
        table("InstanceHooks", InstanceHooks),
        table("GlobalVar_Hooks", GlobalVar_Hooks),
        table("InstanceVar_Hooks", InstanceVar_Hooks),
        table("Misc_Hooks", Misc_Hooks),
        table("EventDispatch_Hooks", EventDispatch_Hooks),
        table("Error_Hooks", Error_Hooks),
        table("RoomCommand_Hooks", RoomCommand_Hooks),
        table("Dialog_DebugHooks", Dialog_DebugHooks),
        table("InstanceCommand_Hooks", InstanceCommand_Hooks),
        table("Object_CollisionTreeHooks", Object_CollisionTreeHooks),
        table("Collision_Services", Collision_Services),
        table("Collision_ListHooks", Collision_ListHooks),
        table("Collision_TilemapHooks", Collision_TilemapHooks),
        table("Gfx_Hooks", gfx::Gfx_Hooks),
        table("Texture_PageHooks", Texture_PageHooks),
        table("Texture_ImageDecoders", Texture_ImageDecoders),
        table("TexturePage_TextureServices", TexturePage_TextureServices),
        table("Display_Services", Display_Services),
        table("Surface_Hooks", Surface_Hooks),
        table("Camera_World", Camera_World),
        table("Sprite_AreaHooks", Sprite_AreaHooks),
        table("Text_Services", Text_Services),
        table("Layer_World", Layer_World),
        table("Buffer_FileServices", Buffer_FileServices),
        table("Input_Hooks", Input_Hooks),
        table("Gamepad_Hooks", Gamepad_Hooks),
        table("FileSandbox_Hooks", FileSandbox_Hooks),
        table("File_Hooks", File_Hooks),
        table("PreGraphics_Hooks", PreGraphics_Hooks),
        table("Particle_Hooks", Particle_Hooks),
        table("DebugOverlay_Hooks", DebugOverlay_Hooks),
        table("Code_BytecodeHooks", Code_BytecodeHooks),
        table("Code_ProfileHooks", Code_ProfileHooks),
        table("VM_NameHooks", VM_NameHooks),
        table("VM_PumpHooks", VM_PumpHooks),
        table("VM_DebugHooks", VM_DebugHooks),
        table("DebugServer_Hooks", DebugServer_Hooks),
        table("Wallpaper_Hooks", Wallpaper_Hooks),
    };
}

// Hooks with a setter of their own: {setter, filled}.
std::vector<std::pair<const char*, std::function<bool()>>> singles()
{
    return {
        {"Timing_SetMessagePump", [] { return Timing_GetMessagePump() != nullptr; }},
        {"Timing_SetClockSource", [] { return Timing_ClockSource() != nullptr; }},
        {"Date_SetClockSource", [] { return Date_ClockSource() != nullptr; }},
        {"Reference_SetCheck", [] { return Reference_Check() != nullptr; }},
        {"ValueText_SetStructToStringHook", [] { return ValueText_StructToStringHook() != nullptr; }},
        {"Exception_SetUnhandledHook", [] { return Exception_UnhandledHook() != nullptr; }},
        {"Exception_SetToStringHook", [] { return Exception_ToStringHook() != nullptr; }},
        {"Exception_SetPrototypeHook", [] { return Exception_PrototypeHook() != nullptr; }},
        {"Conversion_SetToNumberHook", [] { return Conversion_ToNumberHook() != nullptr; }},
        {"Conversion_SetMakeMethodHook", [] { return Conversion_MakeMethodHook() != nullptr; }},
        {"MessageBox_SetPreDialogHook", [] { return MessageBox_PreDialogHook() != nullptr; }},
        {"VM_SetExitHook", [] { return VM_ExitHook() != nullptr; }},
        {"Async_SetSequenceHook", [] { return Async_SequenceHook() != nullptr; }},
        {"ConsoleWriter_SetLogHook", [] { return ConsoleWriter_LogHook() != nullptr; }},
        {"Console_SetLogHook", [] { return Console_LogHook() != nullptr; }},
        {"ConsoleWriter_SetDebuggerCapture", [] { return ConsoleWriter_DebuggerCapture() != nullptr; }},
        {"ImageJobs_SetSubmitter", [] { return ImageJobs_Submitter() != nullptr; }},
        {"TexturePage_SetFreeSurfacesHook", [] { return TexturePage_FreeSurfacesHook() != nullptr; }},
        {"Object_SetSpriteShapes", [] { return Object_SpriteShapes() != nullptr; }},
        {"Variable_SetInstanceWorld", [] { return Variable_InstanceWorld() != nullptr; }},
        {"Variable_SetBytecodeSelfObject", [] { return Variable_BytecodeSelfObject() != nullptr; }},
        {"Asset_SetFindByName", [] { return Asset_FindByNameHook() != nullptr; }},
        {"Extension_SetNativeCall", [] { return Extension_NativeCall() != nullptr; }},
        {"Extension_SetScriptCall", [] { return Extension_ScriptCall() != nullptr; }},
        {"TexturePage_SetLoader", [] { return TexturePage_HasLoader(); }},
        {"TextureLoad_SetFileServices", [] { return TextureLoad_HasFileServices(); }},
        {"CompiledGame_SetLinks", [] { return CompiledGame_Links() != nullptr; }},
        {"Csv_SetFileSource", [] { return Csv_FileSource() != nullptr; }},
        {"Csv_SetGridSink", [] { return Csv_GridSink() != nullptr; }},
        {"Audio_SetStreamPlayer", [] { return Audio_HasStreamPlayer(); }},
    };
}

// Every hook with whether it is filled, "Table.field" or the setter's name, as the app
// installs them. Taken before the first test of the process runs (App_Install runs once per
// process, and later tests put stand-ins of their own into the tables), when a census test is
// among the tests to run.
std::map<std::string, bool>& census_hooks()
{
    static std::map<std::string, bool> hooks;
    return hooks;
}

void walk(const std::vector<Table>& list)
{
    for (const Table& t : list)
        t.walk([&](std::string_view field, bool set) { census_hooks()[std::string(t.name) + "." + std::string(field)] = set; });
}

class TakeCensus : public ::testing::Environment {
public:
    void SetUp() override
    {
        const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
        bool wanted = false;
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
            wanted = wanted || (std::string_view(suite.name()) == "HookCensusTest" && suite.should_run());
        }
        if (!wanted) return;
        // Installed as every app test installs it; no display: the app's window hook makes a
        // headless window.
        app_test::InstallHeadless();
        walk(tables());
        // The texture-load manager is made by the start-up, which installs the page loader.
        if (RunnerHooks().texture_load_manager_create) RunnerHooks().texture_load_manager_create();
        for (const auto& [name, filled] : singles()) census_hooks()[name] = filled();
        ASSERT_TRUE(RunnerHooks().window_create(320, 240));
        walk(window_tables());
        RunnerHooks().window_destroy();
    }
};
[[maybe_unused]] ::testing::Environment* const g_take_census = ::testing::AddGlobalTestEnvironment(new TakeCensus);

class HookCensusTest : public ::testing::Test {
protected:
    static const std::map<std::string, bool>& census() { return census_hooks(); }
    void SetUp() override { ASSERT_FALSE(census().empty()) << "the census was not taken"; }
};

TEST_F(HookCensusTest, EveryHookIsInstalledOrPending)
{
    std::set<std::string> pending;
    for (const Pending& p : k_pending) pending.insert(p.hook);
    std::string empty;
    for (const auto& [name, set] : census())
        if (!set && pending.count(name) == 0) empty += "  " + name + "\n";
    EXPECT_TRUE(empty.empty()) << "Hooks nobody installs (install them in engine/app, or add a pending row "
                                  "naming the area that will):\n"
                               << empty;
}

TEST_F(HookCensusTest, PendingRowsNameEmptyHooksOnly)
{
    const std::map<std::string, bool>& hooks = census();
    std::set<std::string> seen;
    for (const Pending& p : k_pending) {
        SCOPED_TRACE(p.hook);
        EXPECT_TRUE(seen.insert(p.hook).second) << "listed twice";
        auto it = hooks.find(p.hook);
        ASSERT_NE(it, hooks.end()) << "no such hook: drop the row";
        EXPECT_FALSE(it->second) << "installed now: drop the row (" << p.area << ")";
    }
}

// The walker itself: field names, hook kinds and emptiness as the census reads them.
struct Sample {
    void (*first)() = nullptr;
    int setting = 3;
    std::function<void(int)> second;
    bool (*third)(int) = nullptr;
};

TEST(FieldWalkTest, NamesEveryHookFieldInOrderAndSeesWhichAreSet)
{
    Sample s;
    s.second = [](int) {};
    std::vector<std::pair<std::string, bool>> seen;
    field_walk::for_each_hook(s, [&](std::string_view name, bool set) { seen.emplace_back(std::string(name), set); });
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"first", false}, {"second", true}, {"third", false}}));
    EXPECT_EQ(field_walk::field_count<Sample>(), 4u);
}

}  // namespace
