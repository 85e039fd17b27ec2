// Whole-app check of skeleton sprites: a datapack-built game whose object shows a skeleton
// sprite (three bones, region attachments, a bounding box, one animation with an event). The
// instance plays the animation at set frames (bone positions read back), the sprite draws
// (pixel probes), a skin change and an emptied slot change what draws, the bounding box takes
// collisions, skeleton files load at once and in the background, and bad skeleton JSON is
// refused with its error while the game keeps running. sprite_get_info describes the
// skeleton's pages, animations, skins, bones and slots (a second sprite has five atlas pages
// over three page records); positions, frame counts and frame steps go through the built-ins.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/job_manager.h"
#include "engine/core/ref_array.h"
#include "engine/io/file_sandbox.h"
#include "engine/object/room_commands.h"
#include "engine/sprite/skeleton_sprite.h"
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
            {"name": "hitbox", "bone": "body", "attachment": "hitbox", "dark": "ff0000", "blend": "additive"}],
  "skins": [{"name": "default", "attachments": {
               "body": {"body": {"width": 16, "height": 32}},
               "hat": {"hat": {"width": 16, "height": 16}},
               "hitbox": {"hitbox": {"type": "boundingbox", "vertexCount": 4,
                                     "vertices": [-8, -16, 8, -16, 8, 16, -8, 16]}}}},
            {"name": "alt", "attachments": {"hat": {"hat": {"path": "arm", "width": 16, "height": 16},
                                                    "cap": {"path": "arm", "width": 16, "height": 16}}}}],
  "events": {"step": {"int": 7}, "tock": {"int": 1}},
  "animations": {"walk": {"bones": {"body": {"translate": [{"x": 0}, {"time": 1, "x": 20}]}},
                          "events": [{"time": 0.5, "name": "step", "string": "left"}]},
                 "tick": {"bones": {"root": {"rotate": [{"value": 0}, {"time": 0.5, "value": 0}]}},
                          "events": [{"time": 0.49, "name": "tock"}]},
                 "wave": {"bones": {"root": {"rotate": [{"value": 0}, {"time": 0.6666667, "value": 0}]}}},
                 "long": {"bones": {"root": {"rotate": [{"value": 0}, {"time": 1.5, "value": 0}]}}}}})";

// Five atlas pages over a block of three page records: the last record serves pages 3 and 4.
const char k_five_pages[] = R"(["", "p0.png", "size: 8,8", "", "p1.png", "size: 8,8", "", "p2.png", "size: 8,8",
  "", "p3.png", "size: 8,8", "", "p4.png", "size: 8,8"])";

std::string manifest()
{
    return std::string(R"({"game": {"name": "skeletons", "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {
    "pages": [{"width": 64, "height": 32, "colour": [0, 0, 0, 0],
               "rects": [[0, 0, 16, 32, [255, 0, 0, 255]], [16, 0, 16, 16, [0, 255, 0, 255]],
                         [32, 0, 16, 16, [0, 0, 255, 255]]]},
              {"width": 8, "height": 8, "colour": [0, 0, 0, 0]}, {"width": 8, "height": 8, "colour": [0, 0, 0, 0]}],
    "entries": [[0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0], [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 1],
                [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 2]]
  },
  "sprites": [{"index": 0, "name": "sprHero", "frames": [0], "speed": 60, "collision_kind": 3,
               "skeleton": {"json": )") +
           k_skeleton_json + R"(, "atlas": )" + k_atlas_lines + R"(}},
              {"index": 1, "name": "sprPages", "frames": [0, 1, 2],
               "skeleton": {"json": {"bones": [{"name": "root"}]}, "atlas": )" +
           k_five_pages + R"(}}],
  "objects": [{"index": 0, "name": "oHero", "sprite": 0,
               "events": [{"event": "Step", "number": 0}, {"event": "Other", "number": 59},
                          {"event": "Other", "number": 60}]}],
  "rooms": [{"index": 0, "name": "rmHero", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oHero", "x": 20, "y": 40, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Background", "type": "background", "depth": 1000, "colour": 4278190080}]}]})";
}

struct Seen {
    std::vector<std::string> events;  // "name/integer/string" of each animation event
    std::map<double, double> loads;   // sprite id -> status of each "Image Loaded"
    int tocks = 0;                    // "tock" events not yet counted
    std::map<double, std::string> names;  // sprite id -> its name when its load reported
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
    if (map_text(self, map, "name") == "tock") {
        ++g_seen.tocks;
        return;
    }
    g_seen.events.push_back(map_text(self, map, "name") + "/" + std::to_string(int(map_num(self, map, "integer"))) +
                            "/" + map_text(self, map, "string"));
}

void on_image_loaded(CInstance* self, CInstance*)
{
    Val map;
    map.v = Var(self, "async_load");
    const double id = map_num(self, map, "id");
    g_seen.loads[id] = map_num(self, map, "status");
    g_seen.names[id] = TextOf(CallBuiltin(self, "sprite_get_name", {id}).v);
}

// Jobs queued on the job manager's workers and main queue.
int32_t queued_jobs()
{
    JobManager* jobs = JobManager_Get();
    if (!jobs) return 0;
    int32_t n = jobs->MainQueue() ? jobs->MainQueue()->Pending() : 0;
    for (int32_t i = 0; i < jobs->WorkerCount(); ++i) n += jobs->Worker(i)->Pending();
    return n;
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

// A member of a parsed description as compact JSON text ("missing" when absent).
std::string member_text(json_object* o, const char* path)
{
    std::string rest = path;
    while (o) {
        const size_t dot = rest.find('.');
        const std::string key = rest.substr(0, dot);
        json_object* next = nullptr;
        if (json_object_is_type(o, json_type_array)) {
            next = json_object_array_get_idx(o, size_t(std::stoi(key)));
        } else if (!json_object_object_get_ex(o, key.c_str(), &next)) {
            return "missing";
        }
        o = next;
        if (dot == std::string::npos) break;
        rest = rest.substr(dot + 1);
    }
    return o ? json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN) : "null";
}

// sprite_get_info of the two skeleton sprites, read back through json_stringify.
void check_skeleton_info(const std::string& hero_text, const std::string& pages_text)
{
    json_object* hero = json_tokener_parse(hero_text.c_str());
    json_object* pages = json_tokener_parse(pages_text.c_str());
    ASSERT_NE(hero, nullptr) << hero_text;
    ASSERT_NE(pages, nullptr) << pages_text;
    struct Case {
        json_object* info;
        const char* path;
        const char* want;
    } cases[] = {
        {hero, "type", "2.0"},
        {hero, "frames", "missing"},  // bitmap sprites only
        {hero, "num_atlas", "1.0"},
        {hero, "atlas_textures", "[0.0]"},
        {hero, "premultiplied", "false"},
        {hero, "animation_names", R"(["walk","tick","wave","long"])"},
        {hero, "skin_names", R"(["default","alt"])"},
        {hero, "bones.0.name", R"("root")"},
        {hero, "bones.0.parent", "null"},  // undefined for the root
        {hero, "bones.2.parent", R"("body")"},
        {hero, "bones.2.index", "2.0"},
        {hero, "bones.2.y", "20.0"},
        {hero, "bones.2.scale_x", "1.0"},
        {hero, "bones.2.shear_y", "0.0"},
        {hero, "bones.2.transform_mode", "0.0"},
        {hero, "slots.1.name", R"("hat")"},
        {hero, "slots.1.bone", R"("arm")"},
        {hero, "slots.1.attachment", R"("hat")"},
        {hero, "slots.1.attachments", R"(["cap","hat"])"},  // hat, cap, hat from two skins: each once, sorted
        {hero, "slots.1.dark_red", "missing"},
        {hero, "slots.2.index", "2.0"},
        {hero, "slots.2.blend_mode", "1.0"},
        {hero, "slots.2.alpha", "1.0"},
        {hero, "slots.2.dark_red", "1.0"},
        {hero, "slots.2.dark_green", "0.0"},
        {hero, "slots.2.dark_alpha", "1.0"},
        // Three page records, five atlas pages: pages 3 and 4 take the last record's page.
        {pages, "num_atlas", "5.0"},
        {pages, "atlas_textures", "[0.0,1.0,2.0,2.0,2.0]"},
        {pages, "slots", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.info == hero ? "sprHero." : "sprPages.") + c.path);
        EXPECT_EQ(member_text(c.info, c.path), c.want);
    }
    json_object_put(hero);
    json_object_put(pages);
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
    std::string anim_name, minmax, info_hero, info_pages;
    std::map<int, int> tocks_at;  // game frame -> "tock" events drawn after it
    int ended_at = -1, loads_left = -1, jobs_left = -1;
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
            info_hero = TextOf(CallBuiltin(self, "json_stringify", {CallBuiltin(self, "sprite_get_info", {0})}).v);
            info_pages = TextOf(CallBuiltin(self, "json_stringify", {CallBuiltin(self, "sprite_get_info", {1})}).v);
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
            SetVar(self, "image_angle", 0);
            // A 40-frame animation: positions past the end and from the end.
            CallBuiltin(self, "skeleton_animation_set", {"wave"});
            for (double pos : {1.25, -0.25, 1.0}) {
                CallBuiltin(self, "skeleton_animation_set_position", {0, pos});
                got["wave frame at " + std::to_string(pos)] =
                    CallBuiltin(self, "skeleton_animation_get_frame", {0}).Num();
            }
            // 1.5 s in frames at the sprite's 60 frames a second, whatever the game speed.
            got["long at 60"] = CallBuiltin(self, "skeleton_animation_get_frames", {"long"}).Num();
            CallBuiltin(self, "game_set_speed", {59.9, 0});
            got["long at 59.9"] = CallBuiltin(self, "skeleton_animation_get_frames", {"long"}).Num();
            CallBuiltin(self, "game_set_speed", {60, 0});
            // The 30-frame tick is stepped 28, 29, 0: its event just before the end fires once,
            // on the step from 29 to 0 (one frame on, not 29 back).
            CallBuiltin(self, "skeleton_animation_set", {"tick"});
            SetVar(self, "image_index", 28);
        } else if (frame == 7) {
            tocks_at[7] = g_seen.tocks, g_seen.tocks = 0;
            SetVar(self, "image_index", 29);
        } else if (frame == 8) {
            tocks_at[8] = g_seen.tocks, g_seen.tocks = 0;
            SetVar(self, "image_index", 0);
        } else if (frame == 9) {
            tocks_at[9] = g_seen.tocks, g_seen.tocks = 0;
        }
        // Both background loads have ended: none is left and no job of theirs runs on.
        if (g_seen.loads.size() >= 2 && ended_at < 0) ended_at = frame;
        if (ended_at >= 0 && frame >= ended_at + 3) {
            loads_left = Skeleton_PendingLoads();
            jobs_left = queued_jobs();
        }
        if (frame >= 9 && ended_at >= 0 && frame >= ended_at + 3) Game_RequestEnd();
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

    EXPECT_EQ(got["wave frame at 1.250000"], 10);
    EXPECT_EQ(got["wave frame at -0.250000"], 30);
    EXPECT_EQ(got["wave frame at 1.000000"], 0);
    EXPECT_EQ(got["long at 60"], 90);
    EXPECT_EQ(got["long at 59.9"], 90);
    EXPECT_EQ(tocks_at[8], 0);
    EXPECT_EQ(tocks_at[9], 1);
    check_skeleton_info(info_hero, info_pages);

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
    EXPECT_EQ(g_seen.names[in_background], "__newsprite" + std::to_string(int(in_background)));
    EXPECT_EQ(loads_left, 0);
    EXPECT_EQ(jobs_left, 0);
}

// A game whose skeleton sprite cannot be read: start-up prints the "Spine Error Detected" block
// for the sprite on the debug console, then raises the count with the last error, which ends
// the game before its first step.
TEST_F(AppSkeletonTest, ABadSkeletonBlockIsReportedAtStartUp)
{
    const std::string bad = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "nobody"}]})";
    const std::string text = R"({"game": {"name": "badskeleton", "window_width": 32, "window_height": 32, "speed": 60},
  "textures": {"pages": [{"width": 64, "height": 32, "colour": [0, 0, 0, 0]}],
               "entries": [[0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0]]},
  "sprites": [{"index": 0, "name": "sprBroken", "frames": [0], "skeleton": {"json": )" +
                             bad + R"(, "atlas": )" + k_atlas_lines + R"(}}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmBad", "width": 32, "height": 32, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100}]}]})";
    FixtureGame game;
    Build(game, text, {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});
    int frames = 0;
    TheProbe().step = [&](CInstance*, int frame) {
        frames = frame;
        Game_RequestEnd();
    };
    std::string debug, main;
    DebugConsole().SetCapture(&debug);
    MainConsole().SetCapture(&main);
    const int code = game.Run();
    DebugConsole().SetCapture(nullptr);
    MainConsole().SetCapture(nullptr);
    const std::string bar(77, '!');
    const std::string block = bar + "\n" + bar + "\nSpine Error Detected: sprBroken - Slot bone not found: nobody\n" +
                              bar + "\n" + bar + "\n";
    EXPECT_NE(debug.find(block), std::string::npos) << debug;
    EXPECT_NE(main.find("Spine Errors Detected: 1 errors found - last error:\nSpine Error Detected: sprBroken - "
                        "Slot bone not found: nobody\n\n see console output for further errors"),
              std::string::npos)
        << main;
    EXPECT_EQ(code, 1);
    EXPECT_EQ(frames, 0);
}

// A skeleton sprite of 30 frames a second in a 60-frame game: a frame is time x 30 for the
// frame count, image_index, the frame read and set, and the position, so all of them agree.
const char k_stroll_json[] = R"({"bones": [{"name": "root"}, {"name": "body", "parent": "root"}],
  "animations": {"stroll": {"bones": {"body": {"translate": [{"x": 0}, {"time": 2, "x": 20}]}}}}})";

std::string slow_manifest()
{
    return std::string(R"({"game": {"name": "slowskel", "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {"pages": [{"width": 64, "height": 32, "colour": [0, 0, 0, 0]}],
               "entries": [[0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0]]},
  "sprites": [{"index": 0, "name": "sprSlow", "frames": [0], "speed": 30,
               "skeleton": {"json": )") +
           k_stroll_json + R"(, "atlas": )" + k_atlas_lines + R"(}}],
  "objects": [{"index": 0, "name": "oSlow", "sprite": 0, "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmSlow", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oSlow", "x": 20, "y": 40, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100}]}]})";
}

TEST_F(AppSkeletonTest, FramesOfASkeletonSlowerThanTheGameAgree)
{
    FixtureGame game;
    Build(game, slow_manifest(), {{"knl_Object_oSlow_Step_0", Event(ProbeStep)}});
    std::map<std::string, double> got;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            SetVar(self, "image_speed", 0);
            SetVar(self, "image_index", 0);
            got["frames"] = CallBuiltin(self, "skeleton_animation_get_frames", {"stroll"}).Num();
            got["image_number"] = VarReal(self, "image_number");
            // Half a second in by image_index: frame 15, a quarter of the way.
            SetVar(self, "image_index", 15);
            got["frame at image 15"] = CallBuiltin(self, "skeleton_animation_get_frame", {0}).Num();
            got["position at image 15"] = CallBuiltin(self, "skeleton_animation_get_position", {0}).Num();
        } else if (frame == 2) {
            CallBuiltin(self, "skeleton_animation_set_frame", {0, 15});
            got["frame 15"] = CallBuiltin(self, "skeleton_animation_get_frame", {0}).Num();
            got["position of frame 15"] = CallBuiltin(self, "skeleton_animation_get_position", {0}).Num();
            CallBuiltin(self, "skeleton_animation_set_position", {0, 1.5});
            got["frame at 1.5"] = CallBuiltin(self, "skeleton_animation_get_frame", {0}).Num();
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(got["frames"], 60);
    EXPECT_EQ(got["image_number"], 60);
    EXPECT_NEAR(got["frame at image 15"], 15, 1e-3);
    EXPECT_DOUBLE_EQ(got["position at image 15"], 0.25);
    EXPECT_NEAR(got["frame 15"], 15, 1e-3);
    EXPECT_DOUBLE_EQ(got["position of frame 15"], 0.25);
    EXPECT_NEAR(got["frame at 1.5"], 30, 1e-3);
}


// The hero's skeleton counted in game frames (speed type 1): its one-second walk is 60 frames at
// 60 frames a second and 30 once the game runs at 30. An instance half way through the walk stays
// half way through when the game slows: its image index is halved from 30 to 15, and so it is
// drawn. Collisions are taken with the frame the drawing takes, not with the index before it was
// rescaled (frame 30 of 30 wraps to the walk's start).
std::string game_frames_manifest()
{
    return std::string(R"({"game": {"name": "gameframes", "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {"pages": [{"width": 64, "height": 32, "colour": [0, 0, 0, 0],
               "rects": [[0, 0, 16, 32, [255, 0, 0, 255]], [16, 0, 16, 16, [0, 255, 0, 255]],
                         [32, 0, 16, 16, [0, 0, 255, 255]]]}],
               "entries": [[0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0]]},
  "sprites": [{"index": 0, "name": "sprHero", "frames": [0], "speed": 1, "speed_type": 1, "collision_kind": 3,
               "skeleton": {"json": )") +
           k_skeleton_json + R"(, "atlas": )" + k_atlas_lines + R"(}}],
  "objects": [{"index": 0, "name": "oHero", "sprite": 0, "events": [{"event": "Step", "number": 0}]}],
  "rooms": [{"index": 0, "name": "rmFrames", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oHero", "x": 20, "y": 40, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Background", "type": "background", "depth": 1000, "colour": 4278190080}]}]})";
}

TEST_F(AppSkeletonTest, CollisionsTakeTheFrameTheDrawingTakes)
{
    FixtureGame game;
    Build(game, game_frames_manifest(), {{"knl_Object_oHero_Step_0", Event(ProbeStep)}});
    std::map<std::string, double> got;
    std::map<std::string, uint32_t> px;
    const auto hits = [](CInstance* self, double x) {
        return ref_index(CallBuiltin(self, "collision_point", {x, 30, 0, Val::Bool(true), Val::Bool(false)})) ==
                       VarReal(self, "id")
                   ? 1.0
                   : 0.0;
    };
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            // Half way through the walk (frame 30 of 60): the body at 30, its hitbox 22 to 38.
            SetVar(self, "image_speed", 0);
            SetVar(self, "image_index", 30);
            got["walk frame"] = VarReal(self, "image_index");
            CallBuiltin(self, "game_set_speed", {30, 0});
            // Still half way (frame 15 of 30). Frame 30 would be the start: the body at 20, its
            // hitbox 12 to 28. (The instance's box is not made again until the frame ends, so
            // only a point inside the box kept from the start is asked at once.)
            got["at 15 at once"] = hits(self, 15);
        } else if (frame == 2) {
            px["35"] = AppSurfacePixel(35, 30);
            px["15"] = AppSurfacePixel(15, 30);
            got["slow frame"] = VarReal(self, "image_index");
            got["at 35"] = hits(self, 35);
            got["at 15"] = hits(self, 15);
            Game_RequestEnd();
        }
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_EQ(got["walk frame"], 30);
    EXPECT_EQ(got["slow frame"], 15);
    // What is drawn: the body at 30.
    EXPECT_EQ(px["35"], 0xFF0000FFu);
    EXPECT_EQ(px["15"], 0xFF000000u);
    // What collides, at once and after the draw: the same.
    EXPECT_EQ(got["at 15 at once"], 0);
    EXPECT_EQ(got["at 35"], 1);
    EXPECT_EQ(got["at 15"], 0);
}

}  // namespace
