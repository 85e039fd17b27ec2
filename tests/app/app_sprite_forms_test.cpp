// Whole-app check of the sprite forms: a datapack-built game whose nine-slice sprite is drawn
// stretched (corners keep their size, edges and centre stretch), whose vector sprite draws its
// solid shape, which adds a PNG strip from the save area with sprite_add (and refuses damaged
// image files without keeping a slot), and which draws distance-field text with an outline; and
// a game whose distance-field shaders are looked up as soon as its data file is read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/qj_object.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/surface.h"
#include "engine/io/file_sandbox.h"
#include "engine/object/room_commands.h"
#include "engine/sprite/nine_slice.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"
#include "engine/text/text_draw.h"
#include "tests/app/app_fixture.h"
#include "tools/datapack/lib/image_encode.h"

namespace {

using namespace app_test;
using builtintest::Val;

using AppSpriteFormsTest = ProbeTest;

constexpr uint32_t k_red = 0xFF0000FFu, k_green = 0xFF00FF00u, k_blue = 0xFFFF0000u, k_black = 0xFF000000u;

// A 16 x 16 panel: red 4 x 4 corners, blue edges, green centre; borders of 4.
// A white 10 x 10 vector square; a distance-field font of the letter H.
const char k_manifest[] = R"({"game": {"name": "forms", "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {
    "pages": [{"width": 16, "height": 16, "colour": [0, 0, 255, 255],
               "rects": [[0, 0, 4, 4, [255, 0, 0, 255]], [12, 0, 4, 4, [255, 0, 0, 255]],
                         [0, 12, 4, 4, [255, 0, 0, 255]], [12, 12, 4, 4, [255, 0, 0, 255]],
                         [4, 4, 8, 8, [0, 255, 0, 255]]]}],
    "entries": [[0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0]]
  },
  "sprites": [
    {"index": 0, "name": "sprPanel", "frames": [0],
     "nineslice": {"left": 4, "top": 4, "right": 4, "bottom": 4}},
    {"index": 1, "name": "sprSquare",
     "vector": {"shapes": [{"fills": [[255, 255, 255, 255]],
                            "subshapes": [{"fill": 0, "verts": [[0, 0], [10, 0], [10, 10], [0, 10]],
                                           "tris": [[0, 1, 2], [0, 2, 3]]}]}],
                "frames": [[{"shape": 0}]], "bounds": [0, 0, 10, 10]}}
  ],
  "fonts": [{"index": 0, "name": "fntSdf", "source": "DejaVuSans-Bold.ttf", "size": 26, "first": 72, "last": 72,
             "spread": 8}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}, {"event": "Draw"}]}],
  "rooms": [{"index": 0, "name": "rmForms", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Background", "type": "background", "depth": 1000, "colour": 4278190080}]}]})";

int32_t ref_index(const Val& v) { return int32_t(uint32_t(v.v.v64 & 0xFFFFFFFFu)); }

std::vector<uint8_t> png_strip()
{
    // 100 x 20: columns 0-32 red, 33-65 green, 66-98 blue, 99 white (dropped by a count of 3).
    std::vector<uint8_t> rgba(100 * 20 * 4);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            uint8_t* p = &rgba[size_t(y * 100 + x) * 4];
            p[0] = x < 33 || x == 99 ? 255 : 0;
            p[1] = (x >= 33 && x < 66) || x == 99 ? 255 : 0;
            p[2] = x >= 66 ? 255 : 0;
            p[3] = 255;
        }
    std::vector<uint8_t> png;
    datapack::encode_png(rgba.data(), 100, 20, &png);
    return png;
}

struct Counts {
    int red = 0, white = 0;
};

// Pixels of the application surface inside a box that are clearly red or clearly white.
Counts count_pixels(int x0, int y0, int x1, int y1)
{
    const std::vector<uint8_t> px = Surface_ReadPixels(Surface_GetApplicationSurface(), 0, 0, 64, 48);
    Counts c;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &px[size_t(y * 64 + x) * 4];
            if (p[0] > 180 && p[1] < 90 && p[2] < 90) ++c.red;
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++c.white;
        }
    return c;
}

TEST_F(AppSpriteFormsTest, NineSliceVectorImageFileAndDistanceFieldTextDrawInTheRunningGame)
{
    FixtureGame game;
    Build(game, k_manifest, {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}, {"knl_Object_oProbe_Draw_0", Event(ProbeOther)}});

    std::map<std::string, uint32_t> px;
    int32_t added = -2, bad_png = -2, short_raw = -2, count_before_bad = -1, count_after_bad = -1;
    double frames = -1, frame_width = -1, frame_height = -1, panel_nineslice_left = -1;
    Counts outline, plain;
    std::vector<int32_t> outline_passes, shadow_passes, plain_passes;
    float core = -1, outline_thresh = -1;
    int phase = 0;

    TheProbe().other = [&](CInstance* self) {
        switch (phase) {
        case 1:
            // Nine-slice stretched to 48 x 32 at (8, 8): corners stay 4 x 4.
            CallBuiltin(self, "draw_sprite_stretched", {0, 0, 8, 8, 48, 32});
            break;
        case 2:
            // The vector square at (2, 2), white; the added strip's middle frame at (20, 20).
            CallBuiltin(self, "draw_sprite_ext", {1, 0, 2, 2, 1, 1, 0, 0xFFFFFF, 1});
            if (added >= 0) CallBuiltin(self, "draw_sprite", {added, 1, 20, 20});
            break;
        case 3:
        case 4: {
            CallBuiltin(self, "draw_set_font", {0});
            CallBuiltin(self, "draw_set_colour", {0xFFFFFF});
            Font_SDFClearTrace();
            CallBuiltin(self, "draw_text", {10, 4, "H"});
            (phase == 3 ? outline_passes : plain_passes) = Font_SDFPassTrace();
            if (phase == 3) {
                core = Font_SDFLastUniforms().core_thresh;
                outline_thresh = Font_SDFLastUniforms().outline_thresh;
            }
            break;
        }
        default: break;
        }
    };
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            const std::vector<uint8_t> png = png_strip();
            ASSERT_TRUE(SaveArea_WriteFile("strip.png", png.data(), png.size()));
            added = ref_index(CallBuiltin(self, "sprite_add", {"strip.png", 3, 0, 0, 0, 0}));
            if (added >= 0) {
                frames = CallBuiltin(self, "sprite_get_number", {added}).Num();
                frame_width = CallBuiltin(self, "sprite_get_width", {added}).Num();
                frame_height = CallBuiltin(self, "sprite_get_height", {added}).Num();
            }
            // A PNG cut short, and a raw image whose header asks for more bytes than it holds.
            count_before_bad = Sprite_Count();
            std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
            ASSERT_TRUE(SaveArea_WriteFile("cut.png", cut.data(), cut.size()));
            bad_png = ref_index(CallBuiltin(self, "sprite_add", {"cut.png", 1, 0, 0, 0, 0}));
            std::vector<uint8_t> raw = {0x13, 0xAB, 0xA1, 0x5C, 0, 0, 0, 16, 0, 0, 16, 0, 0, 1, 2, 3};
            ASSERT_TRUE(SaveArea_WriteFile("short.raw", raw.data(), raw.size()));
            short_raw = ref_index(CallBuiltin(self, "sprite_add", {"short.raw", 1, 0, 0, 0, 0}));
            count_after_bad = Sprite_Count();
            const Val ns = CallBuiltin(self, "sprite_get_nineslice", {0});
            if (CNineSliceData* n = NineSlice_FromValue(&ns.v)) panel_nineslice_left = n->left;
            phase = 1;
        } else if (frame == 2) {
            for (auto [name, x, y] : {std::tuple{"corner tl", 9, 9}, {"corner tr", 54, 9}, {"corner bl", 9, 38},
                                      {"corner br", 54, 38}, {"top edge", 30, 9}, {"left edge", 9, 20},
                                      {"right edge", 54, 20}, {"centre", 30, 24}, {"centre near corner", 13, 13},
                                      {"outside", 57, 20}})
                px[name] = AppSurfacePixel(x, y);
            phase = 2;
        } else if (frame == 3) {
            px["vector inside"] = AppSurfacePixel(6, 6);
            px["vector outside"] = AppSurfacePixel(13, 6);
            px["strip frame 1"] = AppSurfacePixel(30, 25);
            px["strip past frame"] = AppSurfacePixel(54, 25);
            phase = 3;
        } else if (frame == 4) {
            outline = count_pixels(0, 0, 64, 48);
            // Effects with an outline, then none at all for the same letter.
            phase = 4;
        } else if (frame == 5) {
            plain = count_pixels(0, 0, 64, 48);
            Game_RequestEnd();
        }
        if (frame == 3) {
            // The font's effects for the next draw: an outline 3 pixels out in red.
            RValue params;
            RValue_NewStruct(&params);
            params.obj->AddBool("outlineEnable", 1, 7);
            params.obj->AddReal("outlineDistance", 3, 7);
            params.obj->AddReal("outlineColour", 0x0000FF, 7);
            CallBuiltin(self, "font_enable_effects", {0, Val::Bool(true), Val::Of(params)});
            free_value(&params);
        }
        if (frame == 4) {
            RValue params;
            RValue_NewStruct(&params);
            params.obj->AddBool("dropShadowEnable", 1, 7);
            CallBuiltin(self, "font_enable_effects", {0, Val::Bool(true), Val::Of(params)});
            free_value(&params);
            CallBuiltin(self, "draw_set_font", {0});
            Font_SDFClearTrace();
            CallBuiltin(self, "draw_text", {10, 4, "H"});
            shadow_passes = Font_SDFPassTrace();
            CallBuiltin(self, "font_enable_effects", {0, Val::Bool(false)});
        }
    };
    ASSERT_EQ(game.Run(), 0);

    EXPECT_GE(added, 0);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(frame_width, 33) << "the 100th column is dropped";
    EXPECT_EQ(frame_height, 20);
    EXPECT_EQ(bad_png, -1);
    EXPECT_EQ(short_raw, -1);
    EXPECT_EQ(count_after_bad, count_before_bad) << "failed loads give their slot back";
    EXPECT_EQ(panel_nineslice_left, 4) << "the nine-slice block reached the sprite";

    EXPECT_EQ(px["corner tl"], k_red);
    EXPECT_EQ(px["corner tr"], k_red);
    EXPECT_EQ(px["corner bl"], k_red);
    EXPECT_EQ(px["corner br"], k_red);
    EXPECT_EQ(px["top edge"], k_blue);
    EXPECT_EQ(px["left edge"], k_blue);
    EXPECT_EQ(px["right edge"], k_blue);
    EXPECT_EQ(px["centre"], k_green);
    EXPECT_EQ(px["centre near corner"], k_green) << "corners keep 4 pixels";
    EXPECT_EQ(px["outside"], k_black);

    // White through multiply 256: 254 with alpha 254 over black.
    const uint32_t v = px["vector inside"];
    EXPECT_GE(v & 0xFF, 250u);
    EXPECT_LT(v & 0xFF, 255u);
    EXPECT_EQ(px["vector outside"], k_black);
    EXPECT_EQ(px["strip frame 1"], k_green) << "frame 1 starts at column 33";
    EXPECT_EQ(px["strip past frame"], k_black);

    EXPECT_EQ(outline_passes, std::vector<int32_t>({1}));
    EXPECT_EQ(shadow_passes, std::vector<int32_t>({2, 1}));
    EXPECT_EQ(plain_passes, std::vector<int32_t>({0}));
    EXPECT_FLOAT_EQ(core, 0.5f);
    EXPECT_FLOAT_EQ(outline_thresh, 0.3125f) << "spread 8: 1 - (3 / 16 + 0.5)";
    EXPECT_GT(outline.white, 10) << "the core draws in the draw colour";
    EXPECT_GT(outline.red, 5) << "the outline rings the letter";
    EXPECT_GT(plain.white, 10);
    EXPECT_EQ(plain.red, 0);
}

// A game with a shader of its own before the runner's distance-field shaders: they are found
// by name once the data file is read, before anything draws text.
TEST_F(AppSpriteFormsTest, DistanceFieldShadersAreFoundWhenTheDataFileIsRead)
{
    const std::string manifest = R"({"game": {"name": "sdfload", "window_width": 64, "window_height": 48, "speed": 60},
  "shaders": [{"index": 0, "name": "shGame"}],
  "fonts": [{"index": 0, "name": "fntSdf", "source": "DejaVuSans-Bold.ttf", "size": 20, "first": 72, "last": 72,
             "spread": 8}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]}],
  "rooms": [{"index": 0, "name": "rmSdf", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100}]}]})";
    FixtureGame game;
    Build(game, manifest, {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    const char* const names[3] = {"__qj_sdf_shader", "__qj_sdf_effect_shader", "__qj_sdf_blur_shader"};
    int32_t found[3] = {-2, -2, -2}, by_name[3] = {-2, -2, -2};
    TheProbe().step = [&](CInstance*, int) {
        // Nothing has drawn text yet: only the load's own look-up can have filled the table.
        for (int m = 0; m < 3; ++m) {
            found[m] = Font_SDFShaderIndex(m);
            by_name[m] = Shader_Find(names[m]);
        }
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(names[m]);
        EXPECT_EQ(by_name[m], m + 1) << "the runner's shaders follow the game's";
        EXPECT_EQ(found[m], by_name[m]);
    }
}

}  // namespace
