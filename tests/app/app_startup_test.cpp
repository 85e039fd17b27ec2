// Whole-app checks of what the start of a game and the frame's housekeeping leave behind: the
// preparation's start values (draw colour, alpha, lives, score),
// the load's collector generation, event_data, the collector's hold on the instance that runs
// layer scripts, and font and other files found beside the game wherever it was started from.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "engine/core/console.h"
#include "engine/core/gc.h"
#include "engine/core/gc_object_container.h"
#include "engine/core/instance.h"
#include "engine/gfx/render_state.h"
#include "engine/io/file_sandbox.h"
#include "engine/layer/layer_types.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;

using AppStartupTest = ProbeTest;

std::string probe_manifest()
{
    return FixtureManifest(60, "", R"({"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]})",
                           R"({"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"})");
}

bool held_by_container(CInstance* inst)
{
    auto* container = static_cast<GCObjectContainer*>(g_GlobalContainer);
    return container != nullptr && container->m_set.Contains(inst);
}

TEST_F(AppStartupTest, AGameStartsWithItsStartValues)
{
    FixtureGame game;
    Build(game, probe_manifest(), {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    std::map<std::string, double> seen;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame != 1) return;
        // No "@@DrawColour" option: the start draw colour is opaque white.
        seen["colour"] = CallReal("draw_get_colour", self);
        seen["alpha"] = CallReal("draw_get_alpha", self);
        seen["lives"] = VarReal(self, "lives");
        seen["score"] = VarReal(self, "score");
        seen["generation"] = GC_GetAllocGeneration();
        seen["event_data"] = VarReal(self, "event_data");
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(seen["colour"], 0xFFFFFF);
    EXPECT_EQ(seen["alpha"], 1);
    EXPECT_EQ(seen["lives"], -1);
    EXPECT_EQ(seen["score"], 0);
    EXPECT_EQ(seen["generation"], 0) << "new objects are young again once the file is loaded";
    EXPECT_EQ(seen["event_data"], -1);
    // Whatever the pass left pushed went with it.
    EXPECT_EQ(gfx::RenderStates().StackDepth(), 0);
}

TEST_F(AppStartupTest, TheCollectorHoldsTheLayerScriptSelfUntilTheRoomEnds)
{
    FixtureGame game;
    Build(game, probe_manifest(), {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    bool held = false, held_after_collect = false, let_go = true;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            CInstance* script_self = LayerScript_EnsureInstance();
            held = held_by_container(script_self);
            Call("gc_collect", self);
            held_after_collect = LayerScript_Instance() == script_self && held_by_container(script_self);
            LayerScript_DropInstance();
            let_go = held_by_container(script_self);
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_TRUE(held);
    EXPECT_TRUE(held_after_collect);
    EXPECT_FALSE(let_go);
}

TEST_F(AppStartupTest, FontFilesAreFoundBesideTheGame)
{
    const std::string system_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(system_font)) GTEST_SKIP() << "no DejaVu font";
    FixtureGame game;
    Build(game, probe_manifest(), {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    const std::string beside_path = game.Scratch("beside.ttf");
    std::filesystem::copy_file(system_font, beside_path);
    const std::string beside = std::filesystem::path(beside_path).filename().string();
    std::string console;
    double width = 0;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame != 1) return;
        DebugConsole().SetCapture(&console);
        for (const std::string& name : {beside, std::string("nowhere.ttf")}) {
            RValue font = Call("font_add", self, {Text(name.c_str()), Real(14), Real(0), Real(0), Real(32), Real(127)});
            if (name == beside) {
                Call("draw_set_font", self, {font});
                width = CallReal("string_width", self, {Text("MMMM")});
            }
            free_value(&font);
        }
        DebugConsole().SetCapture(nullptr);
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(console.find("unable to find font file " + beside), std::string::npos) << console;
    EXPECT_NE(console.find("FreeType :: unable to find font file nowhere.ttf\n"), std::string::npos) << console;
    EXPECT_GT(width, 0);
}

// A player may start the game from a folder inside the game's own (a game kept in /tmp, run
// from /tmp/build): names of files beside the game still mean the game's folder, not the
// folder the process started in.
TEST_F(AppStartupTest, FilesBesideTheGameAreFoundFromAFolderInsideIt)
{
    FixtureGame game;
    Build(game, probe_manifest(), {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    const std::string beside_path = game.Scratch("notes.txt");
    {
        std::FILE* f = std::fopen(beside_path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("beside", f);
        std::fclose(f);
    }
    const std::string beside = std::filesystem::path(beside_path).filename().string();
    const std::filesystem::path started_in = std::filesystem::path(game.path()).parent_path() / "build" / "tests";
    std::filesystem::create_directories(started_in);
    FileSandbox_SetCurrentDirectory(started_in.string());
    double exists = -1;
    std::string read;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame != 1) return;
        exists = CallReal("file_exists", self, {Text(beside.c_str())});
        RValue file = Call("file_text_open_read", self, {Text(beside.c_str())});
        RValue line = Call("file_text_read_string", self, {file});
        read = TextOf(line);
        free_value(&line);
        RValue closed = Call("file_text_close", self, {file});
        free_value(&closed);
        free_value(&file);
        Game_RequestEnd();
    };
    const int code = game.Run();
    FileSandbox_SetCurrentDirectory("");
    ASSERT_EQ(code, 0);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(read, "beside");
}

}  // namespace
