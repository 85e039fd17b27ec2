// Room layers written by datapack's room writer and read back from the ROOM record, the
// run-length coded cells, and the running room rebuilt from its definition at room start.
#include "engine/datafile/data_reader.h"
#include "engine/layer/room_layers.h"
#include "layer_test_support.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/room_writer.h"

using namespace layer_test;

namespace {

class RoomLayersTest : public LayerTest {
protected:
    // Writes one room with the layers and reads its layer list into m_room.
    bool load(const std::vector<datapack::RoomLayerSpec>& layers)
    {
        datapack::RoomSpec room;
        room.name = "rm";
        room.layers = layers;
        datapack::DataFileWriter w;
        datapack::write_room_chunk(w, {room});
        std::string error;
        if (!w.finish(&m_bytes, &error)) return false;
        m_errors.clear();
        DataReader file(m_bytes.data(), uint32_t(m_bytes.size()), 0, uint32_t(m_bytes.size()), &m_errors);
        const uint32_t record = file.u32_at(20);  // the chunk's payload starts at 16: count, then offsets
        const uint32_t list = file.u32_at(record + 88);
        return Room_ReadLayers(m_room, file, list) && file.ok();
    }
    std::vector<uint8_t> m_bytes;
    ReadErrors m_errors;
};

datapack::RoomLayerSpec layer(int32_t id, int32_t type, int32_t depth, const char* name = "")
{
    datapack::RoomLayerSpec l;
    l.id = id;
    l.type = type;
    l.depth = depth;
    l.name = name;
    return l;
}

TEST_F(RoomLayersTest, LayersAreOrderedByDepthInFileOrderAndRaiseTheIdCounter)
{
    ASSERT_TRUE(load({layer(3, 5, 100, "first"), layer(9, 5, 0, "zero"), layer(4, 5, 100, "third")}));
    EXPECT_EQ(depths(), (std::vector<int32_t>{0, 100, 100}));
    EXPECT_EQ(layer_ids(), (std::vector<int32_t>{9, 3, 4}));
    EXPECT_STREQ(CLayerManager::GetLayerFromID(m_room, 3)->name, "first");
    EXPECT_EQ(CLayerManager::AddLayer(m_room, 0, "run")->id, 10);
}

TEST_F(RoomLayersTest, ElementsOfEachLayerType)
{
    datapack::RoomLayerSpec bg = layer(1, 1, 0, "bg");
    bg.bg_sprite = -1;
    bg.bg_colour = 0x80123456;
    datapack::RoomLayerSpec inst = layer(2, 2, 0, "inst");
    inst.instances = {100001, 100002};
    datapack::RoomLayerSpec assets = layer(3, 3, 0, "assets");
    assets.tiles.push_back({4, 5, 2, 1, 1, 8, 8, 0, 0, 1, 2, 0xFF00FF00});
    datapack::RoomLayerAssetSpec s;
    s.name = "spr";
    s.index = 7;
    s.x = 10;
    s.frame = 2.5f;
    s.rotation = 45;
    assets.sprites.push_back(s);
    datapack::RoomLayerSpec empty_assets = layer(4, 3, 0, "none");
    datapack::RoomLayerSpec no_tiles = layer(5, 4, 0, "notiles");
    no_tiles.tileset = -1;
    ASSERT_TRUE(load({bg, inst, assets, empty_assets, no_tiles}));

    CLayer* b = CLayerManager::GetLayerFromID(m_room, 1);
    ASSERT_EQ(b->elements.count, 1);  // a background element also without a sprite
    auto* be = static_cast<CLayerBackgroundElement*>(b->elements.head);
    EXPECT_EQ(be->background->sprite_index, -1);
    EXPECT_EQ(be->background->blendColour, 0x123456u);
    EXPECT_NEAR(be->background->blendAlpha, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(CLayerManager::GetLayerFromID(m_room, 2)->elements.count, 2);
    EXPECT_EQ(CLayerManager::GetInstanceLayerID(m_room, 100002), 2);
    CLayer* a = CLayerManager::GetLayerFromID(m_room, 3);
    ASSERT_EQ(a->elements.count, 2);
    // Without instance elements each element read goes to the front: the last read comes first.
    auto* tile = static_cast<CLayerTileElement*>(a->elements.tail);
    auto* spr = static_cast<CLayerSpriteElement*>(a->elements.head);
    ASSERT_EQ(tile->type, LayerElementKind::Tile);
    EXPECT_TRUE(tile->visible);
    EXPECT_EQ(tile->image_yscale, 2);
    EXPECT_EQ(tile->image_blend, 0xFF00u);
    ASSERT_EQ(spr->type, LayerElementKind::Sprite);
    EXPECT_STREQ(spr->name, "spr");
    EXPECT_EQ(spr->image_index, 2.5f);
    EXPECT_EQ(spr->framePosition, 2.5f);
    EXPECT_EQ(spr->image_angle, 45);
    EXPECT_EQ(CLayerManager::GetLayerFromID(m_room, 4)->elements.count, 0);
    EXPECT_EQ(CLayerManager::GetLayerFromID(m_room, 5)->elements.count, 0);
}

TEST_F(RoomLayersTest, EffectParametersSkipImagesAndReadColours)
{
    datapack::RoomLayerSpec fx = layer(1, 6, 0, "fx");
    fx.effect_type = "_filter_tint";
    fx.effect_params = {{0, "amount", "0.5"}, {1, "tint", "#FF102030"}, {2, "texture", "noise.png"}};
    ASSERT_TRUE(load({fx}));
    LayerEffectInfo* info = CLayerManager::GetLayerFromID(m_room, 1)->effectInfo;
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "_filter_tint");
    EXPECT_FALSE(info->singleLayerOnly);
    ASSERT_EQ(info->paramCount, 2);
    EXPECT_EQ(static_cast<float*>(info->params[0].values)[0], 0.5f);
    const float* c = static_cast<float*>(info->params[1].values);
    ASSERT_EQ(info->params[1].count, 4);
    EXPECT_FLOAT_EQ(c[0], 0x30 / 255.0f);
    EXPECT_FLOAT_EQ(c[1], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(c[2], 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
}

TEST_F(RoomLayersTest, RunLengthCellsDecodeAndReportMismatches)
{
    const uint8_t runs[] = {0x82, 1, 0, 0, 0, 0x01, 5, 0, 0, 0};
    uint32_t cells[4] = {};
    EXPECT_EQ(Tilemap_DecodeRLE(runs, sizeof runs, cells, 4), 4);
    EXPECT_EQ(std::vector<uint32_t>(cells, cells + 4), (std::vector<uint32_t>{1, 1, 1, 5}));
    EXPECT_TRUE(m_main_console.empty());
    uint32_t two[3] = {0, 0, 0xAB};
    EXPECT_EQ(Tilemap_DecodeRLE(runs, sizeof runs, two, 2), 3);
    EXPECT_EQ(two[2], 0xABu);  // never written past the expected count
    EXPECT_EQ(m_main_console, "size mismatch got 3 expected 2 - sz=-1\n");
    // The writer's coding round-trips.
    std::vector<uint32_t> src = {7, 7, 7, 1, 2, 3, 3, 0, 0, 0, 0, 9};
    std::vector<uint8_t> coded = datapack::encode_tile_runs(src);
    std::vector<uint32_t> out(src.size());
    Tilemap_DecodeRLE(coded.data(), uint32_t(coded.size()), out.data(), int32_t(out.size()));
    EXPECT_EQ(out, src);
}

TEST_F(RoomLayersTest, RunningRoomIsRebuiltFromTheDefinition)
{
    datapack::RoomLayerSpec tm = layer(1, 4, 10, "tm");
    tm.tileset = 0;
    tm.width = 3;
    tm.height = 2;
    tm.cells = {1, 2, 3, 4, 5, 6};
    datapack::RoomLayerSpec inst = layer(2, 2, 0, "inst");
    inst.instances = {100001, 100009};  // the second no longer exists
    ASSERT_TRUE(load({tm, inst}));
    const int32_t def_element = CLayerManager::GetLayerFromID(m_room, 1)->elements.head->id;

    CRoom* running = new CRoom();
    CurrentRoom() = running;
    CInstance* a = make(100001);
    Room_CreateLayersFromDefinition(running, m_room);
    CLayer* t = CLayerManager::GetLayerFromID(running, 1);
    ASSERT_NE(t, nullptr);
    auto* te = static_cast<CLayerTilemapElement*>(t->elements.head);
    EXPECT_EQ(te->id, def_element);
    ASSERT_NE(te->tiles, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(te->tiles, te->tiles + 6), tm.cells);
    CLayerManager::PlaceRoomInstances(running);
    CLayer* il = CLayerManager::GetLayerFromID(running, 2);
    ASSERT_NE(il, nullptr);  // kept, though one element went
    EXPECT_EQ(il->elements.count, 1);
    EXPECT_EQ(a->m_layer_id, 2);
    EXPECT_EQ(CLayerManager::AddLayer(running, 0, "script")->id, 3);
    CLayerManager::FreeRoomLayers(running);
    CurrentRoom() = m_room;
    delete running;
}

}  // namespace
