// Whole-app check of skeleton sprites: a datapack-built game whose object shows a skeleton
// sprite (three bones, region attachments, a bounding box, one animation with an event). The
// instance plays the animation at set frames (bone positions read back), the sprite draws
// (pixel probes), a skin change and an emptied slot change what draws, the bounding box takes
// collisions, skeleton files load at once and in the background, and bad skeleton JSON is
// refused with its error while the game keeps running.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/ref_array.h"
#include "engine/io/file_sandbox.h"
#include "engine/object/room_commands.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"
#include "tests/app/app_fixture.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

using namespace app_test;
using builtintest::Val;

using AppSkeletonTest = ProbeTest;

// The page: body red (0, 0, 16, 32), arm green (16, 0, 16, 16), hat blue (32, 0, 16, 16).
const char k_atlas_lines[] = R"(["", "hero.png", "size: 64,32", "format: RGBA8888", "filter: Nearest,Nearest",
  "repeat: none", "body", "  xy: 0, 0", "  size: 16, 32", "arm", "  xy: 16, 0", "  size: 16, 16", "hat",
  "  xy: 32, 0", "  size: 16, 16"])";

const char k_skeleton_json[] = R"({"skeleton": {"spine": "4.0.64"},
  "bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": 10}, {"name": "arm", "parent": "body", "y": 20}],
  "slots": [{"name": "body", "bone": "body", "attachment": "body"}, {"name": "hat", "bone": "arm", "attachment": "hat"},
            {"name": "hitbox", "bone": "body", "attachment": "hitbox"}],
  "skins": [{"name": "default", "attachments": {
               "body": {"body": {"width": 16, "height": 32}},
               "hat": {"hat": {"width": 16, "height": 16}},
               "hitbox": {"hitbox": {"type": "boundingbox", "vertexCount": 4,
                                     "vertices": [-8, -16, 8, -16, 8, 16, -8, 16]}}}},
            {"name": "alt", "attachments": {"hat": {"hat": {"path": "arm", "width": 16, "height": 16}}}}],
  "events": {"step": {"int": 7}},
  "animations": {"walk": {"bones": {"body": {"translate": [{"x": 0}, {"time": 1, "x": 20}]}},
                          "events": [{"time": 0.5, "name": "step", "string": "left"}]}}})";

std::string manifest()
{
    return std::string(R"({"game": {"name": "skeletons", "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {
    "pages": [{"width": 64, "height": 32, "colour": [0, 0, 0, 0],
               "rects": [[0, 0, 16, 32, [255, 0, 0, 255]], [16, 0, 16, 16, [0, 255, 0, 255]],
                         [32, 0, 16, 16, [0, 0, 255, 255]]]}],
    "entries": [[0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0]]
  },
  "sprites": [{"index": 0, "name": "sprHero", "frames": [0], "speed": 60, "collision_kind": 3,
               "skeleton": {"json": )") +
           k_skeleton_json + R"(, "atlas": )" + k_atlas_lines + R"(}}],
  "objects": [{"index": 0, "name": "oHero", "sprite": 0,
               "events": [{"event": "Step", "number": 0}, {"event": "Other", "number": 59},
                          {"event": "Other", "number": 60}]}],
  "rooms": [{"index": 0, "name": "rmHero", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oHero", "x": 20, "y": 40, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Background", "type": "background", "depth": -1000, "colour": 4278190080}]}]})";
}

struct Seen {
    std::vector<std::string> events;  // "name/integer/string" of each animation event
    std::map<double, double> loads;   // sprite id -> status of each "Image Loaded"
} g_seen;

double ref_index(const Val& v)
{
    return v.v.Is(RValueKind::Ref) ? double(int32_t(uint32_t(v.v.v64 & 0xFFFFFFFFu))) : v.Num();
}

double map_num(CInstance* self, const Val& map, const char* key)
{
    const Val v = CallBuiltin(self, "ds_map_find_value", {map, key});
    return v.v.Is(RValueKind::Undefined) ? -1000 : v.Num();
}

std::string map_text(CInstance* self, const Val& map, const char* key)
{
    const Val v = CallBuiltin(self, "ds_map_find_value", {map, key});
    return TextOf(v.v);
}

void on_animation_event(CInstance* self, CInstance*)
{
    Val map;
    map.v = Var(self, "event_data");
    g_seen.events.push_back(map_text(self, map, "name") + "/" + std::to_string(int(map_num(self, map, "integer"))) +
                            "/" + map_text(self, map, "string"));
}

void on_image_loaded(CInstance* self, CInstance*)
{
    Val map;
    map.v = Var(self, "async_load");
    g_seen.loads[map_num(self, map, "id")] = map_num(self, map, "status");
}

std::string atlas_text(const char* page)
{
    return std::string("\n") + page + "\nsize: 64,32\nbody\n  xy: 0, 0\n  size: 16, 32\narm\n  xy: 16, 0\n  size: 16, 16\n"
                                      "hat\n  xy: 32, 0\n  size: 16, 16\n";
}

std::vector<uint8_t> page_png()
{
    std::vector<uint8_t> rgba(64 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            uint8_t* p = &rgba[size_t(y * 64 + x) * 4];
            if (x >= 16 && y >= 16) continue;
            p[x < 16 ? 0 : x < 32 ? 1 : 2] = 255;
            p[3] = 255;
        }
    std::vector<uint8_t> png;
    datapack::encode_png(rgba.data(), 64, 32, &png);
    return png;
}

void write(const char* name, const std::string& text) { ASSERT_TRUE(SaveArea_WriteFile(name, text.data(), text.size())); }

double body_world_x(CInstance* self)
{
    const Val map = CallBuiltin(self, "ds_map_create");
    CallBuiltin(self, "skeleton_bone_state_get", {"body", map});
    const double x = map_num(self, map, "worldX");
    CallBuiltin(self, "ds_map_destroy", {map});
    return x;
}

TEST_F(AppSkeletonTest, AnimationDrawingSkinsAttachmentsCollisionsAndFilesInTheRunningGame)
{
    g_seen = {};
    FixtureGame game;
    Build(game, manifest(),
          {{"knl_Object_oHero_Step_0", Event(ProbeStep)},
           {"knl_Object_oHero_Other_59", Event(on_animation_event)},
           {"knl_Object_oHero_Other_60", Event(on_image_loaded)}});

    std::map<std::string, double> got;
    std::map<std::string, uint32_t> px;
    std::string anim_name, minmax;
    double at_once = -2, bad = -2, in_background = -2, missing = -2, sprites_before_bad = -1, sprites_after_bad = -1;
    double loaded_width = -1;
    const std::string bad_json = "{\"bones\": [{\"name\": \"root\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"nobody\"}]}";

    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            SetVar(self, "image_speed", 0);
            SetVar(self, "image_index", 0);
            got["body x at frame 0"] = body_world_x(self);
            anim_name = TextOf(CallBuiltin(self, "skeleton_animation_get").v);
            got["frames"] = CallBuiltin(self, "skeleton_animation_get_frames", {"walk"}).Num();
            got["duration"] = CallBuiltin(self, "skeleton_animation_get_duration", {"walk"}).Num();
            got["slot colour"] = CallBuiltin(self, "skeleton_slot_colour_get", {"body"}).Num();
            // Files beside each other in the save area: loaded at once, then in the background.
            const std::vector<uint8_t> png = page_png();
            for (const char* name : {"hero2.png", "hero3.png"})
                ASSERT_TRUE(SaveArea_WriteFile(name, png.data(), png.size()));
            write("hero2.atlas", atlas_text("hero2.png"));
            write("hero2.json", k_skeleton_json);
            write("hero3.atlas", atlas_text("hero3.png"));
            write("hero3.json", k_skeleton_json);
            write("ghost.atlas", atlas_text("hero3.png"));
            write("broken.atlas", atlas_text("hero2.png"));
            write("broken.json", bad_json);
            at_once = ref_index(CallBuiltin(self, "sprite_add", {"hero2.json", 0, 0, 0, 0, 0}));
            if (at_once >= 0) loaded_width = CallBuiltin(self, "sprite_get_width", {at_once}).Num();
            sprites_before_bad = Sprite_Count();
            bad = ref_index(CallBuiltin(self, "sprite_add", {"broken.json", 0, 0, 0, 0, 0}));
            sprites_after_bad = Sprite_Count();
            in_background = ref_index(CallBuiltin(self, "sprite_add_ext", {"hero3.json", 0, 0, 0, Val::Bool(false)}));
            missing = ref_index(CallBuiltin(self, "sprite_add_ext", {"ghost.json", 0, 0, 0, Val::Bool(false)}));
        } else if (frame == 2) {
            // Half a second in: the body has moved half of its 20 pixels; the event passed.
            SetVar(self, "image_index", 30);
            got["body x at frame 30"] = body_world_x(self);
        } else if (frame == 3) {
            // The frame drawn after frame 2: body red around (30, 30), hat blue around (30, 6).
            px["body"] = AppSurfacePixel(30, 30);
            px["hat"] = AppSurfacePixel(30, 6);
            px["outside"] = AppSurfacePixel(8, 30);
            const Val hit = CallBuiltin(self, "collision_point", {30, 30, 0, Val::Bool(true), Val::Bool(false)});
            const Val miss = CallBuiltin(self, "collision_point", {8, 30, 0, Val::Bool(true), Val::Bool(false)});
            got["hit is self"] = ref_index(hit) == VarReal(self, "id") ? 1 : 0;
            got["miss"] = miss.Num();
            const Val mm = CallBuiltin(self, "skeleton_get_minmax");
            if (mm.v.Is(RValueKind::Array))
                for (int i = 0; i < 4; ++i) minmax += std::to_string(int(mm.v.arr->m_items[i].real)) + " ";
            got["bbox_left"] = VarReal(self, "bbox_left");
            CallBuiltin(self, "skeleton_skin_set", {"alt"});
            got["skin"] = TextOf(CallBuiltin(self, "skeleton_skin_get").v) == "alt" ? 1 : 0;
        } else if (frame == 4) {
            px["hat after skin"] = AppSurfacePixel(30, 6);
            CallBuiltin(self, "skeleton_attachment_set", {"hat", -1});
        } else if (frame == 5) {
            px["hat emptied"] = AppSurfacePixel(30, 6);
            px["body still"] = AppSurfacePixel(30, 30);
            // Positions of the 60-frame walk: the fraction's frame, from the end when negative.
            for (double pos : {1.25, -0.25, 1.0}) {
                CallBuiltin(self, "skeleton_animation_set_position", {0, pos});
                got["frame at " + std::to_string(pos)] = CallBuiltin(self, "skeleton_animation_get_frame", {0}).Num();
            }
            CallBuiltin(self, "skeleton_animation_set_frame", {0, 30});
            // Turned 90 degrees: a point right of the skeleton's position is drawn above it.
            SetVar(self, "image_angle", 90);
        } else if (frame == 6) {
            px["turned body"] = AppSurfacePixel(4, 30);
            px["turned away"] = AppSurfacePixel(30, 30);
        }
        if (frame >= 6 && g_seen.loads.size() >= 2) Game_RequestEnd();
        if (frame > 300) Game_RequestEnd();
    };
    std::string captured;
    DebugConsole().SetCapture(&captured);
    EXPECT_EQ(game.Run(), 0);
    DebugConsole().SetCapture(nullptr);

    EXPECT_EQ(anim_name, "walk");
    EXPECT_EQ(got["frames"], 60);
    EXPECT_DOUBLE_EQ(got["duration"], 1.0);
    EXPECT_EQ(got["slot colour"], double(0xFFFFFFFFu));
    EXPECT_NEAR(got["body x at frame 0"], 20, 1e-3);
    EXPECT_NEAR(got["body x at frame 30"], 30, 1e-3);
    EXPECT_EQ(g_seen.events, std::vector<std::string>{"step/7/left"});

    EXPECT_EQ(px["body"], 0xFF0000FFu);
    EXPECT_EQ(px["hat"], 0xFFFF0000u);
    EXPECT_EQ(px["outside"], 0xFF000000u);
    EXPECT_EQ(px["hat after skin"], 0xFF00FF00u);
    EXPECT_EQ(px["hat emptied"], 0xFF000000u);
    EXPECT_EQ(px["body still"], 0xFF0000FFu);

    EXPECT_EQ(got["frame at 1.250000"], 15);
    EXPECT_EQ(got["frame at -0.250000"], 45);
    EXPECT_EQ(got["frame at 1.000000"], 0);
    EXPECT_EQ(px["turned body"], 0xFF0000FFu);
    EXPECT_EQ(px["turned away"], 0xFF000000u);

    EXPECT_EQ(got["hit is self"], 1);
    EXPECT_EQ(got["miss"], -4);  // noone
    EXPECT_EQ(minmax, "22 14 38 46 ");
    EXPECT_EQ(got["bbox_left"], 22);
    EXPECT_EQ(got["skin"], 1);

    EXPECT_GE(at_once, 1);
    EXPECT_EQ(loaded_width, 16);
    EXPECT_EQ(bad, -1);
    EXPECT_EQ(sprites_after_bad, sprites_before_bad);
    EXPECT_NE(captured.find("Error: Slot bone not found: nobody"), std::string::npos) << captured;
    ASSERT_GE(in_background, 1);
    EXPECT_EQ(g_seen.loads[in_background], 0);
    ASSERT_GE(missing, 1);
    EXPECT_EQ(g_seen.loads[missing], -4);
}

}  // namespace
