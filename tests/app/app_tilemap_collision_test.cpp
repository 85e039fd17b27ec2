// Tilemap collision tests in the running game: a datapack-built room with two tilemap layers, one
// over a tileset whose sprite is a plain rectangle and one whose sprite is precise (only the top
// left quarter of its tile is solid, and the second cell holds the tile rotated). The collision
// queries and place tests of scripts are given the tilemaps as targets.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;
using AppTilemapCollisionTest = ProbeTest;

// The tileset image: 16 x 8, tile 0 empty, tile 1 (x 8-15) solid in its top-left 4 x 4 only.
// "Plain" lies at (16, 8), "Precise" at (16, 32), each two cells of 8 x 8.
const char k_manifest[] = R"({"game": {"name": "tilehits", "display_name": "Tile Collisions", "game_id": 4323,
                   "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {
    "pages": [{"width": 16, "height": 8, "encoding": "png", "colour": [0, 0, 0, 0],
               "rects": [[8, 0, 4, 4, [255, 0, 0, 255]]]},
              {"width": 8, "height": 8, "encoding": "png", "colour": [0, 255, 0, 255]}],
    "entries": [[0, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0], [0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 1]]
  },
  "sprites": [{"index": 0, "name": "sprTilesPrecise", "frames": [0], "collision_kind": 1},
              {"index": 1, "name": "sprTilesPlain", "frames": [0]},
              {"index": 2, "name": "sprBlock", "frames": [1]}],
  "backgrounds": [{"index": 0, "name": "tsPrecise", "entry": 0, "tile_width": 8, "tile_height": 8,
                   "columns": 2, "tiles": 2, "collision_sprite": 0},
                  {"index": 1, "name": "tsPlain", "entry": 0, "tile_width": 8, "tile_height": 8,
                   "columns": 2, "tiles": 2, "collision_sprite": 1}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 0}]},
              {"index": 1, "name": "oBlock", "sprite": 2}],
  "rooms": [{"index": 0, "name": "rmTiles", "width": 64, "height": 48, "speed": 60, "colour": 0,
             "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"},
                           {"object": "oBlock", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "id": 7, "depth": 100},
                        {"name": "Plain", "type": "tilemap", "id": 8, "depth": 200, "tileset": 1,
                         "xoffset": 16, "yoffset": 8, "width": 2, "height": 1, "cells": [1, 1]},
                        {"name": "Precise", "type": "tilemap", "id": 9, "depth": 300, "tileset": 0,
                         "xoffset": 16, "yoffset": 32, "width": 2, "height": 1, "cells": [1, 1073741825]}]}]})";

bool hit(RValue r)
{
    const bool found = !(r.Is(RValueKind::Number) && r.real == -4.0);
    free_value(&r);
    return found;
}

TEST_F(AppTilemapCollisionTest, QueriesAndPlaceTestsHitTheTilesOfTilemaps)
{
    FixtureGame game;
    Build(game, k_manifest, {{"knl_Object_oProbe_Step_0", Event(ProbeStep)}});

    std::map<std::string, bool> got;
    double listed = -1, hit_type = 0;
    float before[6] = {}, after[6] = {};
    TheProbe().step = [&](CInstance* self, int) {
        RValue plain = Call("layer_tilemap_get_id", self, {Call("layer_get_id", self, {Text("Plain")})});
        RValue precise = Call("layer_tilemap_get_id", self, {Call("layer_get_id", self, {Text("Precise")})});
        auto rect = [&](const RValue& tm, double x1, double y1, double x2, double y2, bool prec) {
            return hit(Call("collision_rectangle", self, {Real(x1), Real(y1), Real(x2), Real(y2), tm, Real(prec), Real(0)}));
        };
        auto point = [&](const RValue& tm, double x, double y) {
            return hit(Call("collision_point", self, {Real(x), Real(y), tm, Real(1), Real(0)}));
        };
        // A rectangle reaching only the left edge of a plain tile's cell hits it.
        got["rect_edge"] = rect(plain, 0, 0, 16, 12, false);
        got["rect_short"] = rect(plain, 0, 0, 15.5, 12, false);
        got["rect_left_of_map"] = rect(plain, -10, 9, -2, 12, false);
        got["point_left_of_map"] = point(plain, 15, 10);
        got["point_on_tile"] = point(plain, 16, 10);
        got["line_through"] = hit(Call("collision_line", self, {Real(0), Real(12), Real(40), Real(12), plain, Real(0), Real(0)}));
        got["line_below"] = hit(Call("collision_line", self, {Real(0), Real(20), Real(40), Real(20), plain, Real(0), Real(0)}));
        got["circle_short"] = hit(Call("collision_circle", self, {Real(12), Real(12), Real(3.5), plain, Real(0), Real(0)}));
        got["circle_reaching"] = hit(Call("collision_circle", self, {Real(14), Real(12), Real(3), plain, Real(0), Real(0)}));
        RValue found = Call("collision_point", self, {Real(20), Real(10), plain, Real(0), Real(0)});
        hit_type = found.Is(RValueKind::Ref) ? Ref_Type(found.v64) : -1;
        free_value(&found);
        // Both cells are touched; the tilemap is listed once.
        RValue list = Call("ds_list_create", self);
        Call("collision_rectangle_list", self, {Real(0), Real(0), Real(63), Real(47), plain, Real(0), Real(0), list, Real(0)});
        listed = CallReal("ds_list_size", self, {list});
        Call("ds_list_destroy", self, {list});

        // The precise tileset: the solid quarter of the plain tile (top left) and of the rotated
        // one (turned to the top right).
        got["precise_tl_solid"] = point(precise, 17, 33);
        got["precise_tl_empty"] = point(precise, 22, 33);
        got["precise_rot_solid"] = point(precise, 29, 33);
        got["precise_rot_empty"] = point(precise, 25, 33);
        got["precise_rect_empty"] = rect(precise, 21, 37, 23, 39, true);
        got["precise_rect_by_cell"] = rect(precise, 21, 37, 23, 39, false);
        got["precise_rect_solid"] = rect(precise, 29, 34, 40, 45, true);

        // The 8 x 8 block placed against the tilemaps, then put back as it was.
        RValue b = Call("instance_find", self, {Real(1), Real(0)});
        CInstance* block = FindInstanceByIdObject(Ref_Index(b.v64));
        free_value(&b);
        ASSERT_NE(block, nullptr);
        const float* box = block->m_bbox;
        float now[6] = {block->m_x, block->m_y, box[0], box[1], box[2], box[3]};
        std::copy(now, now + 6, before);
        auto place = [&](double x, double y, const RValue& tm) {
            return CallReal("place_meeting", block, {Real(x), Real(y), tm}) != 0;
        };
        got["place_overlap"] = place(12, 4, plain);
        got["place_touching"] = place(8, 4, plain);
        got["place_precise_solid"] = place(12, 28, precise);
        got["place_precise_clear"] = place(20, 36, precise);
        float later[6] = {block->m_x, block->m_y, box[0], box[1], box[2], box[3]};
        std::copy(later, later + 6, after);
        free_value(&plain);
        free_value(&precise);
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);

    const std::map<std::string, bool> want = {
        {"rect_edge", true}, {"rect_short", false}, {"rect_left_of_map", false}, {"point_left_of_map", false},
        {"point_on_tile", true}, {"line_through", true}, {"line_below", false}, {"circle_short", false},
        {"circle_reaching", true}, {"precise_tl_solid", true}, {"precise_tl_empty", false},
        {"precise_rot_solid", true}, {"precise_rot_empty", false}, {"precise_rect_empty", false},
        {"precise_rect_by_cell", true}, {"precise_rect_solid", true}, {"place_overlap", true},
        {"place_touching", false}, {"place_precise_solid", true}, {"place_precise_clear", false},
    };
    for (const auto& [name, value] : want) EXPECT_EQ(got[name], value) << name;
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(hit_type, k_RefTilemap);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(before[i], after[i]) << i;
}

}  // namespace
