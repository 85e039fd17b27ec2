// A room with a tilemap layer through the scenario harness: its cells draw turned by their
// mirror, flip and rotate bits, and the layer and tilemap built-ins answer by name, their
// changes showing in the next frame (words outside the tile set and masked words draw nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "knl_functions.h"
#include "tests/scenario/scenario_test_support.h"
#include "tests/support/scenario/scenario.h"

namespace {

using scenario::Rgba;
using scenario::Scenario;

// Tile 1 is 8 x 8: red top-left, green top-right, blue bottom-left, white bottom-right quarter.
// The tilemap holds it plain, mirrored, flipped and rotated. The textures are given apart.
std::string tiles_manifest(const std::string& textures)
{
    return R"({"game": {"name": "scenario_fixture", "window_width": 32, "window_height": 16, "speed": 60},
  "textures": )" + textures + R"(,
  "backgrounds": [{"index": 0, "name": "tsQuarters", "entry": 0, "tile_width": 8, "tile_height": 8,
                   "columns": 2, "tiles": 2}],
  "rooms": [{"index": 0, "name": "rmTiles", "width": 32, "height": 16,
             "layers": [{"name": "Tiles", "type": "tilemap", "id": 4, "depth": 0, "tileset": 0, "width": 4,
                         "height": 1, "cells": [1, 268435457, 536870913, 1073741825]},
                        {"name": "Back", "type": "background", "id": 2, "depth": 100, "colour": 4278190080}]}]})";
}

// The 16 x 8 image on a page of its own size, tile 0 left blank.
const char k_whole[] = R"({"pages": [{"width": 16, "height": 8, "colour": [0, 0, 0, 0],
      "rects": [[8, 0, 4, 4, [255, 0, 0, 255]], [12, 0, 4, 4, [0, 255, 0, 255]],
                [8, 4, 4, 4, [0, 0, 255, 255]], [12, 4, 4, 4, [255, 255, 255, 255]]]}],
    "entries": [[0, 0, 16, 8, 0, 0, 16, 8, 16, 8, 0]]})";
// The same image trimmed: only tile 1's pixels are on the page, standing at x 8 of the image.
const char k_trimmed[] = R"({"pages": [{"width": 8, "height": 8, "colour": [0, 0, 0, 0],
      "rects": [[0, 0, 4, 4, [255, 0, 0, 255]], [4, 0, 4, 4, [0, 255, 0, 255]],
                [0, 4, 4, 4, [0, 0, 255, 255]], [4, 4, 4, 4, [255, 255, 255, 255]]]}],
    "entries": [[0, 0, 8, 8, 8, 0, 8, 8, 16, 8, 0]]})";

const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
    black{0, 0, 0, 255};

// The quarters of the cell in column c: top-left, top-right, bottom-left, bottom-right.
std::vector<Rgba> cell(Scenario& s, int c)
{
    const int x = c * 8;
    return {s.pixel(x + 2, 2), s.pixel(x + 6, 2), s.pixel(x + 2, 6), s.pixel(x + 6, 6)};
}

std::string text(const std::vector<Rgba>& quarters)
{
    std::string out;
    for (const Rgba& q : quarters) out += q.text() + " ";
    return out;
}

TEST(ScenarioTilemap, CellsDrawTurnedAndTheBuiltinsChangeThemByName)
{
    scenario::Options o = fixture::game(tiles_manifest(k_whole));
    o.pixels = true;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    struct Case {
        int column;
        std::vector<Rgba> quarters;
    };
    const Case drawn[] = {{0, {red, green, blue, white}},
                          {1, {green, red, white, blue}},   // mirror
                          {2, {blue, white, red, green}},   // flip
                          {3, {blue, red, white, green}}};  // rotate
    for (const Case& c : drawn) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(cell(s, c.column), c.quarters) << text(cell(s, c.column));
    }

    // The tilemap by its layer's name; its words, a new word built from parts, the masks.
    const scenario::Answer map = s.call("layer_tilemap_get_id", {knl::Value("tiles")});
    ASSERT_TRUE(map.ok) << map.error;
    EXPECT_EQ(s.call("tilemap_get", {map.value, knl::Value(1), knl::Value(0)}).value.real(), double(0x10000001));
    EXPECT_EQ(s.call("tilemap_get_width", {map.value}).value.real(), 4);
    const double word = s.call("tile_set_mirror", {s.call("tile_set_flip", {knl::Value(1), knl::Value(1)}).value,
                                                   knl::Value(1)})
                            .value.real();
    EXPECT_EQ(word, double(0x30000001));
    EXPECT_EQ(s.call("tilemap_set", {map.value, knl::Value(word), knl::Value(0), knl::Value(0)}).value.real(), 1);
    // Index 2 is outside a tile set of two tiles.
    EXPECT_EQ(s.call("tilemap_set", {map.value, knl::Value(2), knl::Value(1), knl::Value(0)}).value.real(), 0);
    EXPECT_EQ(s.call("array_length", {s.call("layer_get_all").value}).value.real(), 2);
    s.step();
    EXPECT_EQ(cell(s, 0), (std::vector<Rgba>{white, blue, green, red})) << text(cell(s, 0));
    EXPECT_EQ(cell(s, 1), (std::vector<Rgba>{green, red, white, blue})) << "the refused word changed nothing";
    const std::vector<std::string> lines = fixture::lines_starting(s.debug_log(), "tilemap_set()");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "tilemap_set() - tile index outside tile set size");

    // tilemap_clear stores its word unchecked: an index past the tile set draws nothing.
    s.call("tilemap_clear", {map.value, knl::Value(5)});
    EXPECT_EQ(s.call("tilemap_get", {map.value, knl::Value(3), knl::Value(0)}).value.real(), 5);
    s.step();
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cell(s, c), (std::vector<Rgba>{black, black, black, black})) << c;

    // A data mask of 0 leaves every cell empty.
    s.call("tilemap_clear", {map.value, knl::Value(1)});
    s.step();
    EXPECT_EQ(cell(s, 2), (std::vector<Rgba>{red, green, blue, white})) << text(cell(s, 2));
    s.call("tilemap_set_mask", {map.value, knl::Value(0)});
    s.step();
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cell(s, c), (std::vector<Rgba>{black, black, black, black})) << c;
}

// The same tile set on a trimmed page entry (only the tile's own 8 x 8 pixels are on the page,
// the empty tile 0 trimmed away): tiles are drawn one by one as parts of the image, turned the
// same way.
TEST(ScenarioTilemap, ATrimmedTileSetDrawsItsTilesAsTurnedParts)
{
    scenario::Options o = fixture::game(tiles_manifest(k_trimmed));
    o.pixels = true;
    Scenario s(o);
    ASSERT_TRUE(s.started()) << s.error();
    s.step();
    const std::vector<Rgba> expected[] = {{red, green, blue, white},
                                          {green, red, white, blue},
                                          {blue, white, red, green},
                                          {blue, red, white, green}};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cell(s, c), expected[c]) << "column " << c << ": " << text(cell(s, c));
}

}  // namespace
