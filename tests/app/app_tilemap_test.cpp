// Whole-app check of tilemaps: a datapack-built room with a tilemap layer over a tile set whose
// tile has four coloured quarters draws its cells turned by their mirror, flip and rotate bits;
// scripts find the tilemap by its layer's name, read its cells, make more tilemaps, mask one
// away, and draw tilemaps and single tiles with the built-ins.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;

using AppTilemapTest = ProbeTest;

constexpr uint32_t k_red = 0xFF0000FFu, k_green = 0xFF00FF00u, k_blue = 0xFFFF0000u, k_white = 0xFFFFFFFFu;
constexpr uint32_t k_black = 0xFF000000u;

// Tile 1 of the tile set: 8 x 8 with a red top-left, green top-right, blue bottom-left and
// white bottom-right quarter. The room's tilemap layer holds it four times: plain, mirrored,
// flipped and rotated.
const char k_manifest[] = R"({"game": {"name": "tiles", "display_name": "Tilemap Fixture", "game_id": 4322,
                   "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {
    "pages": [{"width": 16, "height": 8, "encoding": "png", "colour": [0, 0, 0, 0],
               "rects": [[8, 0, 4, 4, [255, 0, 0, 255]], [12, 0, 4, 4, [0, 255, 0, 255]],
                         [8, 4, 4, 4, [0, 0, 255, 255]], [12, 4, 4, 4, [255, 255, 255, 255]]]}],
    "entries": [[0, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0]]
  },
  "backgrounds": [{"index": 0, "name": "tsQuarters", "entry": 0, "tile_width": 8, "tile_height": 8,
                   "columns": 2, "tiles": 2}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}, {"event": "Draw"}]}],
  "rooms": [{"index": 0, "name": "rmTiles", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Tiles", "type": "tilemap", "id": 8, "depth": 700, "tileset": 0,
                         "width": 4, "height": 1, "cells": [1, 268435457, 536870913, 1073741825]},
                        {"name": "Background", "type": "background", "depth": 1000,
                         "colour": 4278190080}]}]})";

// The four quarters of a tile drawn at (x, y): top-left, top-right, bottom-left, bottom-right.
struct Quarters {
    uint32_t tl, tr, bl, br;
};
Quarters quarters_at(int x, int y)
{
    return {AppSurfacePixel(x + 2, y + 2), AppSurfacePixel(x + 6, y + 2), AppSurfacePixel(x + 2, y + 6),
            AppSurfacePixel(x + 6, y + 6)};
}

void expect_quarters(const Quarters& got, const Quarters& want, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(got.tl, want.tl);
    EXPECT_EQ(got.tr, want.tr);
    EXPECT_EQ(got.bl, want.bl);
    EXPECT_EQ(got.br, want.br);
}

TEST_F(AppTilemapTest, TilemapLayerDrawsTurnedTilesAndAnswersTheBuiltinsByName)
{
    FixtureGame game;
    Build(game, k_manifest,
          {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}, {"knl_Object_oProbe_Draw_0", Event(ProbeOther)}});

    std::map<std::string, Quarters> seen;
    double cell1 = 0, width = 0, tile_width = 0, mask = -1, blend = 0, forced = 0;
    std::vector<double> all_layers, region;
    std::string made_name;
    int32_t room_map = -1, ref_type = 0;
    std::string console;
    TheProbe().step = [&](CInstance* self, int frame) {
        if (frame == 1) {
            RValue t = Call("layer_tilemap_get_id", self, {Text("tiles")});
            ref_type = Ref_Type(t.v64);
            room_map = Ref_Index(t.v64);
            cell1 = CallReal("tilemap_get", self, {t, Real(1), Real(0)});
            width = CallReal("tilemap_get_width", self, {t});
            tile_width = CallReal("tilemap_get_tile_width", self, {t});
            // Two more tilemaps on the layer, one row down: one masked away, one as a control.
            RValue masked = Call("layer_tilemap_create", self, {Text("Tiles"), Real(0), Real(16), Real(0), Real(1), Real(1)});
            RValue control = Call("layer_tilemap_create", self, {Text("Tiles"), Real(16), Real(16), Real(0), Real(1), Real(1)});
            Call("tilemap_set", self, {masked, Real(1), Real(0), Real(0)});
            Call("tilemap_set", self, {control, Real(1), Real(0), Real(0)});
            Call("tilemap_set_mask", self, {masked, Real(0)});
            mask = CallReal("tilemap_get_mask", self, {masked});
            // Layer and element built-ins by name on the running room.
            RValue all = Call("layer_get_all", self);
            for (int32_t i = 0; i < all.arr->m_length; ++i) all_layers.push_back(all.arr->m_items[i].real);
            RValue made = Call("layer_create", self, {Real(50)});
            made_name = TextOf(Call("layer_get_name", self, {made}));
            RValue bg = Call("layer_background_create", self, {made, Real(-1)});
            blend = CallReal("layer_background_get_blend", self, {bg});
            RValue tile = Call("layer_tile_create", self, {made, Real(0), Real(0), Real(0), Real(16), Real(32), Real(8), Real(4)});
            RValue got = Call("layer_tile_get_region", self, {tile});
            for (int32_t i = 0; i < got.arr->m_length; ++i) region.push_back(got.arr->m_items[i].real);
            Call("layer_destroy", self, {made});
            Call("layer_force_draw_depth", self, {Real(1), Real(20000)});
            forced = CallReal("layer_get_forced_depth", self);
            Call("layer_force_draw_depth", self, {Real(0), Real(0)});
            DebugConsole().SetCapture(&console);
        }
        if (frame == 3) {
            DebugConsole().SetCapture(nullptr);
            seen["plain"] = quarters_at(0, 0);
            seen["mirror"] = quarters_at(8, 0);
            seen["flip"] = quarters_at(16, 0);
            seen["rotate"] = quarters_at(24, 0);
            seen["masked"] = quarters_at(0, 16);
            seen["control"] = quarters_at(16, 16);
            seen["draw_tilemap"] = quarters_at(40, 32);
            seen["draw_tile"] = quarters_at(40, 0);
            seen["draw_tile outside"] = quarters_at(40, 16);
            Game_RequestEnd();
        }
    };
    TheProbe().other = [&](CInstance* self) {
        RValue map;
        value_from_ref(&map, k_RefTilemap, room_map);
        Call("draw_tilemap", self, {map, Real(40), Real(32)});
        Call("draw_tile", self, {Real(0), Real(double(0x30000001)), Real(0), Real(40), Real(0)});
        Call("draw_tile", self, {Real(0), Real(2), Real(0), Real(40), Real(16)});
    };
    ASSERT_EQ(game.Run(), 0);

    EXPECT_EQ(ref_type, k_RefTilemap);
    EXPECT_GE(room_map, 0);
    EXPECT_EQ(cell1, double(0x10000001));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(tile_width, 8);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(all_layers, (std::vector<double>{7, 8, 3})) << "layer ids in depth order, smallest first";
    EXPECT_EQ(made_name.rfind("_layer_", 0), 0u) << made_name;
    EXPECT_EQ(blend, 4294967295.0);
    EXPECT_EQ(region, (std::vector<double>{16, 32, 8, 4}));
    EXPECT_EQ(forced, 16000);
    expect_quarters(seen["plain"], {k_red, k_green, k_blue, k_white}, "plain");
    expect_quarters(seen["mirror"], {k_green, k_red, k_white, k_blue}, "mirror");
    expect_quarters(seen["flip"], {k_blue, k_white, k_red, k_green}, "flip");
    expect_quarters(seen["rotate"], {k_blue, k_red, k_white, k_green}, "rotate");
    expect_quarters(seen["masked"], {k_black, k_black, k_black, k_black}, "data mask 0");
    expect_quarters(seen["control"], {k_red, k_green, k_blue, k_white}, "control");
    expect_quarters(seen["draw_tilemap"], {k_red, k_green, k_blue, k_white}, "draw_tilemap");
    expect_quarters(seen["draw_tile"], {k_white, k_blue, k_green, k_red}, "draw_tile mirrored and flipped");
    expect_quarters(seen["draw_tile outside"], {k_black, k_black, k_black, k_black}, "index = tile count");
    EXPECT_NE(console.find("draw_tile() - tile index outside tile set count\n"), std::string::npos) << console;
}

}  // namespace
