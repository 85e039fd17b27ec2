// Texture groups in the running game: a datapack-built game with a default group inside the
// data file and three dynamic groups whose pages are files beside it (one loads, one has no
// file, one's file is no image). The probe loads and unloads them by name, the frame loop
// steps the loads, and the application surface shows what the pages drew.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/exception.h"
#include "engine/core/instance.h"
#include "engine/core/ref_array.h"
#include "engine/draw/texture_groups.h"
#include "engine/draw/texture_page.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using TextureGroupsAppTest = ProbeTest;

constexpr const char* k_manifest = R"({
  "game": {"name": "tgroups", "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {
    "pages": [{"width": 8, "height": 8, "colour": [0, 255, 0, 255], "group": 0},
              {"width": 8, "height": 8, "colour": [255, 0, 0, 255], "encoding": "external", "group": 1},
              {"width": 8, "height": 8, "colour": [0, 0, 255, 255], "encoding": "external", "group": 2},
              {"width": 8, "height": 8, "colour": [255, 255, 0, 255], "encoding": "external", "group": 3}],
    "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0], [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 1],
                [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 2], [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 3]]
  },
  "texture_groups": [
    {"name": "Default", "pages": [0], "sprites": [0]},
    {"name": "dyn", "load_type": "dynamic", "directory": "pages", "pages": [1], "sprites": [1]},
    {"name": "gone", "load_type": "dynamic", "pages": [2], "sprites": [2], "missing": [2]},
    {"name": "junk", "load_type": "dynamic", "pages": [3], "page_file": "NOTANIMAGE"}
  ],
  "sprites": [{"index": 0, "name": "sprGreen", "frames": [0]}, {"index": 1, "name": "sprRed", "frames": [1]},
              {"index": 2, "name": "sprBlue", "frames": [2]}],
  "objects": [{"index": 0, "name": "oProbe",
               "events": [{"event": "Step", "number": 1}, {"event": "Draw", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmGroups", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Background", "type": "background", "depth": 1000, "colour": 4278190080}]}]
})";

double Status(CInstance* self, const char* group) { return CallReal("texturegroup_get_status", self, {Text(group)}); }

std::vector<std::string> Texts(const RValue& v)
{
    std::vector<std::string> out;
    if (v.Is(RValueKind::Array) && v.arr)
        for (int32_t i = 0; i < v.arr->m_length; ++i) out.push_back(RValue_GetTextOrEmpty(&v.arr->m_items[i]));
    return out;
}

std::vector<double> Numbers(const char* name, CInstance* self, std::vector<RValue> args)
{
    RValue v = Call(name, self, std::move(args));
    std::vector<double> out;
    if (v.Is(RValueKind::Array) && v.arr)
        for (int32_t i = 0; i < v.arr->m_length; ++i) out.push_back(RValue_ToReal(&v.arr->m_items[i]));
    free_value(&v);
    return out;
}

void Do(const char* name, CInstance* self, std::vector<RValue> args = {})
{
    RValue v = Call(name, self, std::move(args));
    free_value(&v);
}

std::string g_message;
std::string Raised(const std::function<void()>& call)
{
    g_message.clear();
    SetRaiseErrorHandler([](const char* message) { g_message = message; });
    try {
        call();
    } catch (const QJKNLException& e) {
        g_message = e.Message();
    }
    SetRaiseErrorHandler(nullptr);
    return g_message;
}

TEST_F(TextureGroupsAppTest, DynamicGroupsLoadFromTheirPageFilesAndUnload)
{
    FixtureGame game;
    Build(game, k_manifest, {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}, {"knl_Object_oProbe_Draw_0", Event(ProbeOther)}});

    std::vector<std::string> names;
    std::vector<double> dyn_sprites, dyn_pages, unknown_sprites;
    std::string two_args, console;
    double default_load = 1, number_load = 1, first_load = 1, second_load = 1, pending_status = -2;
    double gone_load = 1, junk_load = 1, loaded_at = -1, unload_result = 1, status_after_unload = -2;
    double reload = 1, unload_pending = 1;
    int32_t group_state_after = -2, page_state_after = -2, group_state_later = -2, page_state_later = -2;
    bool reload_installed = true;
    int32_t dyn_page = -1, gone_page = -1, junk_page = -1;
    uint32_t red = 0, missing = 0;
    int drawn_at = -1, unload_frame = -1;
    // The failed groups, as the last step saw them.
    bool gone_failed = false, gone_loaded = true, junk_failed = false, junk_installed = true;
    int32_t gone_request = -2, gone_error = 0, junk_error = 0;

    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            RValue v = Call("texturegroup_get_names", self);
            names = Texts(v);
            free_value(&v);
            dyn_sprites = Numbers("texturegroup_get_sprites", self, {Text("DYN")});
            dyn_pages = Numbers("texturegroup_get_textures", self, {Text("dyn")});
            unknown_sprites = Numbers("texturegroup_get_sprites", self, {Text("nope")});
            two_args = Raised([&] { Do("texturegroup_get_sprites", self, {Text("dyn"), Real(1)}); });
            DebugConsole().SetCapture(&console);
            default_load = CallReal("texturegroup_load", self, {Text("Default")});
            number_load = CallReal("texturegroup_load", self, {Real(1)});
            DebugConsole().SetCapture(nullptr);
            first_load = CallReal("texturegroup_load", self, {Text("dyn"), Real(0)});
            pending_status = Status(self, "dyn");
            second_load = CallReal("texturegroup_load", self, {Text("dyn"), Real(0)});
            gone_load = CallReal("texturegroup_load", self, {Text("gone"), Real(0)});
            junk_load = CallReal("texturegroup_load", self, {Text("junk"), Real(0)});
            dyn_page = TextureGroup_Find("dyn")->pages[0];
            gone_page = TextureGroup_Find("gone")->pages[0];
            junk_page = TextureGroup_Find("junk")->pages[0];
            return;
        }
        if (loaded_at < 0 && Status(self, "dyn") == 2) {
            loaded_at = frame;
            drawn_at = frame;  // the draw of this frame shows the page
        } else if (drawn_at > 0 && frame == drawn_at + 1) {
            red = AppSurfacePixel(2, 2);
            missing = AppSurfacePixel(18, 2);
            unload_result = CallReal("texturegroup_unload", self, {Text("dyn")});
            status_after_unload = Status(self, "dyn");
            // A load that is cancelled while pending: its requests end without a texture.
            reload = CallReal("texturegroup_load", self, {Text("dyn"), Real(0)});
            unload_pending = CallReal("texturegroup_unload", self, {Text("dyn")});
            unload_frame = frame;
        } else if (unload_frame > 0 && frame == unload_frame + 1) {
            group_state_after = TextureLoad_GroupRequestState(1);
            page_state_after = TextureLoad_PageRequestState(dyn_page);
        } else if (unload_frame > 0 && frame == unload_frame + 2) {
            group_state_later = TextureLoad_GroupRequestState(1);
            page_state_later = TextureLoad_PageRequestState(dyn_page);
            reload_installed = TexturePage_GetTexture(dyn_page) != nullptr;
            const TextureGroup* gone = TextureGroup_Find("gone");
            gone_failed = gone->failed;
            gone_loaded = gone->loaded;
            gone_request = TextureLoad_GroupRequestState(2);
            gone_error = TexturePage_Lookup(gone_page)->loadError;
            junk_failed = TextureGroup_Find("junk")->failed;
            junk_installed = TexturePage_GetTexture(junk_page) != nullptr;
            junk_error = TexturePage_Lookup(junk_page)->loadError;
            Game_RequestEnd();
        }
        if (frame > 60) Game_RequestEnd();
    };
    TheProbe().other = [&](CInstance* self) {
        if (drawn_at < 0 || TheProbe().frame != drawn_at) return;
        Do("draw_sprite", self, {Real(1), Real(0), Real(0), Real(0)});
        Do("draw_sprite", self, {Real(2), Real(0), Real(16), Real(0)});
    };
    ASSERT_EQ(game.Run(), 0);

    EXPECT_EQ(names, (std::vector<std::string>{"Default", "dyn", "gone", "junk"}));
    EXPECT_EQ(dyn_sprites, (std::vector<double>{1}));
    EXPECT_EQ(dyn_pages, (std::vector<double>{double(dyn_page)}));
    EXPECT_TRUE(unknown_sprites.empty());
    EXPECT_EQ(two_args, "texturegroup_get_sprites() - needs the name of the texture group");
    EXPECT_EQ(default_load, 0);
    EXPECT_EQ(number_load, -1);
    EXPECT_EQ(console,
              "TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with texturegroup_load() - \"Default\" is of type Default\n");
    EXPECT_EQ(first_load, 0);
    EXPECT_EQ(pending_status, 1);
    EXPECT_EQ(second_load, -1) << "a second load while the first is pending";
    EXPECT_EQ(gone_load, 0);
    EXPECT_EQ(junk_load, 0);

    ASSERT_GT(loaded_at, 1) << "the dynamic group never loaded";
    EXPECT_EQ(red, 0xFF0000FFu) << std::hex << red;
    // The page without a file failed: nothing of its own to draw, no fallback image here.
    EXPECT_EQ(missing, 0xFF000000u) << std::hex << missing;
    EXPECT_TRUE(gone_failed);
    EXPECT_FALSE(gone_loaded);
    EXPECT_EQ(gone_request, -1) << "the failed group's request is finished";
    EXPECT_EQ(gone_error, -1);
    // The page file that is no image is never installed.
    EXPECT_FALSE(junk_installed);
    EXPECT_EQ(junk_error, -1);
    EXPECT_TRUE(junk_failed);

    EXPECT_EQ(unload_result, 0);
    EXPECT_EQ(status_after_unload, 0);
    EXPECT_EQ(reload, 0);
    EXPECT_EQ(unload_pending, 0);
    EXPECT_EQ(group_state_after, 3) << "the cancelled group request";
    EXPECT_EQ(page_state_after, 9) << "the cancelled page request";
    EXPECT_EQ(group_state_later, -1);
    EXPECT_EQ(page_state_later, -1);
    EXPECT_FALSE(reload_installed);
}

}  // namespace
