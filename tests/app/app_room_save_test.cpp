// Whole-app check of the saved room record: a datapack-built room with a background, a tilemap,
// an assets layer of sprites and an instances layer runs through the real start-up; during
// play its record is written into a buffer and read back into a new room, which has the same
// layers (ids, names, depths) with the same element counts, each element found by its new id.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/io/buffer.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_maps.h"
#include "engine/object/room_commands.h"
#include "engine/runner/room.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace app_test;

using AppRoomSaveTest = ProbeTest;

constexpr const char* k_manifest = R"({
  "game": {"name": "roomsave", "window_width": 64, "window_height": 48, "speed": 60},
  "textures": {
    "pages": [{"width": 8, "height": 8, "encoding": "png", "colour": [255, 0, 0, 255]}],
    "entries": [[0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0]]
  },
  "sprites": [{"index": 0, "name": "sprDot", "frames": [0]}],
  "objects": [{"index": 0, "name": "oProbe", "events": [{"event": "Step", "number": 1}]}],
  "rooms": [{"index": 0, "name": "rmSave", "width": 64, "height": 48, "speed": 60,
    "instances": [{"object": "oProbe", "x": 0, "y": 0, "layer": "Instances"}],
    "layers": [
      {"name": "Instances", "type": "instances", "id": 7, "depth": 100},
      {"name": "Art", "type": "assets", "id": 9, "depth": 50,
       "sprites": [{"sprite": "sprDot", "x": 4, "y": 4}, {"sprite": "sprDot", "x": 20, "y": 4, "xscale": 2}]},
      {"name": "Floor", "type": "tilemap", "id": 11, "depth": 200, "tileset": 0, "width": 3, "height": 2,
       "cells": [1, 2, 3, 4, 5, 6]},
      {"name": "Back", "type": "background", "id": 12, "depth": 1000, "colour": 4278190080, "sprite": "sprDot",
       "htiled": true}]}]
})";

struct LayerShape {
    int32_t id;
    std::string name;
    int32_t depth;
    std::map<int, int> kinds;  // element kind -> count
    bool operator==(const LayerShape&) const = default;
};
void PrintTo(const LayerShape& s, std::ostream* os)
{
    *os << "{" << s.id << " " << s.name << " @" << s.depth;
    for (auto [kind, n] : s.kinds) *os << " kind" << kind << "x" << n;
    *os << "}";
}

std::vector<LayerShape> shape_of(CRoom* room, bool* ids_found)
{
    std::vector<LayerShape> out;
    RoomLayers* rl = Room_LayersIfAny(room);
    if (rl == nullptr) return out;
    for (CLayer* l = rl->layers.head; l != nullptr; l = l->next) {
        LayerShape s{l->id, l->name != nullptr ? l->name : "", l->depth, {}};
        for (CLayerElement* e = l->elements.head; e != nullptr; e = e->next) {
            ++s.kinds[int(e->type)];
            CLayer* on = nullptr;
            if (CLayerManager::GetElementFromID(room, e->id, &on) != e || on != l) *ids_found = false;
        }
        out.push_back(s);
    }
    return out;
}

TEST_F(AppRoomSaveTest, ASavedRoomComesBackWithItsLayersAndElements)
{
    FixtureGame game;
    Build(game, k_manifest, {{"knl_Object_oProbe_Step_1", Event(ProbeStep)}});
    std::vector<LayerShape> saved, restored;
    bool saved_ids = true, restored_ids = true;
    int32_t restored_instances = -1;
    TheProbe().step = [&](CInstance*, int frame) {
        if (frame != 2) return;
        CRoom* room = Runner_CurrentRoom();
        ASSERT_NE(room, nullptr);
        saved = shape_of(room, &saved_ids);
        Buffer_Standard buffer(1, BufferType::Grow, 1);
        room->Serialise(&buffer);
        buffer.Seek(int32_t(BufferSeekBase::Start), 0);
        auto* copy = new CRoom();
        copy->Deserialise(&buffer, false);
        EXPECT_EQ(buffer.m_position, buffer.m_used) << "the record is read to its end";
        restored = shape_of(copy, &restored_ids);
        restored_instances = copy->active.Count();
        delete copy;
        Game_RequestEnd();
    };
    ASSERT_EQ(game.Run(), 0);
    ASSERT_EQ(TheProbe().frame, 2);
    // The running room as the data file made it: the instance on its layer, two sprites, the
    // tilemap and the background.
    const int k_bg = 1, k_inst = 2, k_sprite = 4, k_tilemap = 5;
    const std::vector<LayerShape> expected = {{9, "Art", 50, {{k_sprite, 2}}},
                                              {7, "Instances", 100, {{k_inst, 1}}},
                                              {11, "Floor", 200, {{k_tilemap, 1}}},
                                              {12, "Back", 1000, {{k_bg, 1}}}};
    EXPECT_EQ(saved, expected);
    EXPECT_TRUE(saved_ids);
    // The restored room: every layer with its saved id; instance elements come back with the
    // instances when the room is put into play, not from the layer record.
    std::vector<LayerShape> without_instances = expected;
    without_instances[1].kinds.clear();
    EXPECT_EQ(restored, without_instances);
    EXPECT_TRUE(restored_ids);
    EXPECT_EQ(restored_instances, 1);
}

}  // namespace
