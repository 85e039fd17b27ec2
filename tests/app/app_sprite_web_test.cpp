// Whole-app check of sprites loaded from web addresses: a datapack-built game asks a server on
// 127.0.0.1 for images with sprite_add, sprite_replace and sprite_add_ext. The sprites exist at
// once and fill in a later frame; each load ends with an "Image Loaded" event that names the
// address, the sprite and the answer's HTTP status.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/object/room_commands.h"
#include "engine/script/builtin_variables.h"
#include "tests/app/app_fixture.h"
#include "tests/support/local_http_server.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

using namespace app_test;
using builtintest::Val;

const char k_manifest[] = R"({"game": {"name": "webimages", "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {"pages": [{"width": 8, "height": 8, "colour": [0, 0, 255, 255]}],
               "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0]]},
  "sprites": [{"index": 0, "name": "sprOld", "frames": [0]}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1},
              {"event": "Other", "number": 60}]}],
  "rooms": [{"index": 0, "name": "rmWeb", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]})";

struct Arrival {
    double id = -9, status = -9, http_status = -9;
};

struct WebRun {
    std::string base;
    std::map<std::string, double> at_call;      // results and sizes when the built-ins return
    std::map<std::string, Arrival> arrived;     // by file name in the event
    std::map<std::string, double> after;        // sizes once every event has arrived
    int frame = 0;
};
WebRun g_web;

int32_t ref_index(const Val& v) { return int32_t(uint32_t(v.v.v64 & 0xFFFFFFFFu)); }

Val find(CInstance* self, const Val& map, const char* key)
{
    return CallBuiltin(self, "ds_map_find_value", {map, key});
}

void image_event(CInstance* self, CInstance*)
{
    Val map;
    BuiltinVar_Get(self, BuiltinVar_Find("async_load"), -1, &map.v);
    Arrival a;
    a.id = find(self, map, "id").Num();
    a.status = find(self, map, "status").Num();
    a.http_status = find(self, map, "http_status").Num();
    const std::string name = find(self, map, "filename").Text();
    g_web.arrived[name.substr(g_web.base.size())] = a;
}

constexpr const char* k_loads[] = {"/add.png", "/broken.png", "/missing.png", "/replace.png", "/ext.png",
                                   "/ext_missing.png"};

void step(CInstance* self, CInstance*)
{
    ++g_web.frame;
    auto url = [](const char* path) { return g_web.base + path; };
    if (g_web.frame == 1) {
        const int32_t added = ref_index(CallBuiltin(self, "sprite_add", {url("/add.png").c_str(), 2, 0, 0, 3, 4}));
        g_web.at_call["add index"] = added;
        g_web.at_call["add frames now"] = CallBuiltin(self, "sprite_get_number", {added}).Num();
        g_web.at_call["broken index"] =
            ref_index(CallBuiltin(self, "sprite_add", {url("/broken.png").c_str(), 1, 0, 0, 0, 0}));
        g_web.at_call["missing index"] =
            ref_index(CallBuiltin(self, "sprite_add", {url("/missing.png").c_str(), 1, 0, 0, 0, 0}));
        g_web.at_call["replace result"] =
            ref_index(CallBuiltin(self, "sprite_replace", {0, url("/replace.png").c_str(), 1, 0, 0, 0, 0}));
        g_web.at_call["old width now"] = CallBuiltin(self, "sprite_get_width", {0}).Num();
        g_web.at_call["ext index"] = ref_index(CallBuiltin(self, "sprite_add_ext", {url("/ext.png").c_str(), 1, 1, 2, 0}));
        g_web.at_call["ext missing index"] =
            ref_index(CallBuiltin(self, "sprite_add_ext", {url("/ext_missing.png").c_str(), 1, 0, 0, 0}));
        return;
    }
    bool all = true;
    for (const char* path : k_loads) all = all && g_web.arrived.count(path) != 0;
    if (all || g_web.frame > 900) {
        const auto add = g_web.at_call["add index"], ext = g_web.at_call["ext index"];
        g_web.after["add frames"] = CallBuiltin(self, "sprite_get_number", {add}).Num();
        g_web.after["add width"] = CallBuiltin(self, "sprite_get_width", {add}).Num();
        g_web.after["add xoffset"] = CallBuiltin(self, "sprite_get_xoffset", {add}).Num();
        g_web.after["replaced width"] = CallBuiltin(self, "sprite_get_width", {0}).Num();
        g_web.after["ext width"] = CallBuiltin(self, "sprite_get_width", {ext}).Num();
        g_web.after["ext yoffset"] = CallBuiltin(self, "sprite_get_yoffset", {ext}).Num();
        Game_RequestEnd();
    }
}

class AppSpriteWebTest : public ProbeTest {};

TEST_F(AppSpriteWebTest, SpritesFillFromWebAnswersAndReportTheirLoads)
{
    // 12 x 6 and 7 x 5 opaque images; a body that is no image; 404 for the missing ones.
    auto png_of = [](int w, int h) {
        std::vector<uint8_t> rgba(size_t(w * h * 4), 0xFF), png;
        datapack::encode_png(rgba.data(), w, h, &png);
        return std::string(png.begin(), png.end());
    };
    const std::string wide = png_of(12, 6), small = png_of(7, 5);
    testhttp::LocalServer server([&](const testhttp::Received& r) {
        if (r.path == "/add.png" || r.path == "/replace.png") return testhttp::Response(200, wide);
        if (r.path == "/ext.png") return testhttp::Response(200, small);
        if (r.path == "/broken.png") return testhttp::Response(200, "not an image at all");
        return testhttp::Response(404, "no such image");
    });
    ASSERT_TRUE(server.ok());
    g_web = WebRun{};
    g_web.base = server.Url("");

    FixtureGame game;
    Build(game, k_manifest, {{"knl_Object_oProbe_Step_1", Event(step)}, {"knl_Object_oProbe_Other_60", Event(image_event)}});
    ASSERT_EQ(game.Run(), 0);

    // The sprites exist when the built-ins return; their frames come later.
    EXPECT_GE(g_web.at_call["add index"], 1);
    EXPECT_EQ(g_web.at_call["add frames now"], 0) << "empty until the answer arrives";
    EXPECT_GT(g_web.at_call["broken index"], g_web.at_call["add index"]);
    EXPECT_EQ(g_web.at_call["replace result"], 0) << "sprite_replace from the web answers false at once";
    EXPECT_EQ(g_web.at_call["old width now"], 8);
    EXPECT_GE(g_web.at_call["ext index"], 1);
    EXPECT_GE(g_web.at_call["ext missing index"], 1);

    struct Case {
        const char* path;
        const char* index_key;  // null: sprite 0
        double status, http_status;
    };
    const Case cases[] = {
        {"/add.png", "add index", 0, 200},
        {"/broken.png", "broken index", 0, 200},  // decoding fails quietly: the status stays 0
        {"/missing.png", "missing index", 0, 404},
        {"/replace.png", nullptr, 0, 200},
        {"/ext.png", "ext index", 0, 200},
        {"/ext_missing.png", "ext missing index", -4, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(g_web.arrived.count(c.path), 1u) << "its Image Loaded event arrived";
        const Arrival& a = g_web.arrived[c.path];
        EXPECT_EQ(a.id, c.index_key ? g_web.at_call[c.index_key] : 0);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.http_status, c.http_status);
    }

    EXPECT_EQ(g_web.after["add frames"], 2);
    EXPECT_EQ(g_web.after["add width"], 6) << "12 pixels in 2 frames";
    EXPECT_EQ(g_web.after["add xoffset"], 3);
    EXPECT_EQ(g_web.after["replaced width"], 12);
    EXPECT_EQ(g_web.after["ext width"], 7);
    EXPECT_EQ(g_web.after["ext yoffset"], 2);
}

}  // namespace
