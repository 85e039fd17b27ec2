// Room layers from the manifest: the layer list datapack writes for the app's rooms (types,
// default ids, instances placed by layer name, sprites on assets layers) and the mistakes it
// refuses with a message naming the room and the layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/room_writer.h"

namespace {

std::string manifest_with(const std::string& room_keys)
{
    return R"({"game": {"name": "m"}, "sprites": [{"index": 0, "name": "sprA"}],
               "objects": [{"index": 0, "name": "oA"}],
               "rooms": [{"index": 0, "name": "rm", )" +
           room_keys + "}]}";
}

bool rooms_of(const std::string& json, std::vector<datapack::RoomSpec>* rooms, std::string* error)
{
    datapack::Manifest manifest;
    if (!datapack::parse_manifest(json, manifest, error)) return false;
    return datapack::rooms_from_manifest(manifest, rooms, error);
}

TEST(ManifestLayersTest, LayersTakeTheirKeysAndInstancesJoinTheNamedLayer)
{
    std::vector<datapack::RoomSpec> rooms;
    std::string error;
    ASSERT_TRUE(rooms_of(manifest_with(R"(
        "instances": [{"object": "oA", "id": 100005, "layer": "Inst"}, {"object": "oA", "id": 100006}],
        "layers": [{"name": "Back", "type": "background", "depth": 10, "colour": 4278190335, "sprite": "sprA",
                    "htiled": true},
                   {"name": "Inst", "type": "instances", "id": 7, "depth": -5, "hspeed": 2},
                   {"name": "Art", "type": "assets",
                    "sprites": [{"sprite": "sprA", "x": 3, "y": 4, "xscale": 2, "rotation": 90}]}])"),
                         &rooms, &error))
        << error;
    ASSERT_EQ(rooms.size(), 1u);
    const std::vector<datapack::RoomLayerSpec>& l = rooms[0].layers;
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].type, 1);
    EXPECT_EQ(l[0].id, 1);
    EXPECT_EQ(l[0].depth, 10);
    EXPECT_EQ(l[0].bg_colour, 0xFF0000FFu);
    EXPECT_EQ(l[0].bg_sprite, 0);
    EXPECT_TRUE(l[0].bg_htiled);
    EXPECT_EQ(l[1].type, 2);
    EXPECT_EQ(l[1].id, 7);
    EXPECT_EQ(l[1].hspeed, 2.0f);
    EXPECT_EQ(l[1].instances, (std::vector<int32_t>{100005}));
    EXPECT_EQ(l[2].type, 3);
    EXPECT_EQ(l[2].id, 3);
    ASSERT_EQ(l[2].sprites.size(), 1u);
    EXPECT_EQ(l[2].sprites[0].index, 0);
    EXPECT_EQ(l[2].sprites[0].x, 3);
    EXPECT_EQ(l[2].sprites[0].xscale, 2.0f);
    EXPECT_EQ(l[2].sprites[0].rotation, 90.0f);
}

TEST(ManifestLayersTest, MistakesAreRefusedWithTheirPlace)
{
    struct Case {
        const char* keys;
        const char* message;
    };
    const Case cases[] = {
        {R"("layers": {})", "room rm: \"layers\" must be an array"},
        {R"("layers": [{"name": "L"}])", "room rm.layers[0]: \"type\" is missing"},
        {R"("layers": [{"type": "floor"}])", "room rm.layers[0]: \"type\" must be"},
        {R"("layers": [{"type": "background", "sprite": "sprB"}])", "room rm.layers[0]: sprite \"sprB\" is no sprite"},
        {R"("layers": [{"type": "assets", "sprites": [{"x": 1}]}])", "room rm.layers[0].sprites[0]: \"sprite\" is missing"},
        {R"("instances": [{"object": "oA", "id": 100002, "layer": "Nowhere"}],
            "layers": [{"name": "Nowhere", "type": "assets"}])",
         "room rm: instance 100002 names \"Nowhere\", which is no instances layer"},
        {R"("instances": [{"object": "oA", "layer": "L"}])", "room rm: an instance names a layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::vector<datapack::RoomSpec> rooms;
        std::string error;
        EXPECT_FALSE(rooms_of(manifest_with(c.keys), &rooms, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
