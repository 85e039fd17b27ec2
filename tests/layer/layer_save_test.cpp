// Room layers in saved games: the layer record's field order, what comes back (saved layer
// ids, new element ids, element fields, scripts as numbers) and what does not (instance and
// sequence elements, a sprite's frame, effect instances), a record read for no room, and a
// cut-short save.
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/memory_manager.h"
#include "engine/core/script_ref.h"
#include "engine/io/buffer.h"
#include "engine/layer/layer_save.h"
#include "layer_test_support.h"

using namespace layer_test;

namespace {

class LayerSaveTest : public LayerTest {
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        m_world.make_script_instance = [] { return new CInstance(0, 0, 0, -1); };
        m_world.free_script_instance = [](CInstance* inst) { delete inst; };
        Layer_SetWorld(m_world);
    }

    template <typename T> T* add(CLayer* layer, LayerElementKind kind)
    {
        T* e = ElementPool::AllocAs<T>(kind);
        CLayerManager::AddElement(m_room, layer, e, false);
        return e;
    }

    // Reads the saved room's layers into a new room that is not the current one.
    CRoom* restore(Buffer_Standard& buffer)
    {
        buffer.Seek(int32_t(BufferSeekBase::Start), 0);
        auto* room = new CRoom();
        m_restored.push_back(room);
        Room_DeserialiseLayers(room, &buffer);
        return room;
    }
    void TearDown() override
    {
        for (CRoom* r : m_restored) {
            CLayerManager::FreeRoomLayers(r);
            delete r;
        }
        LayerTest::TearDown();
    }

    std::vector<CRoom*> m_restored;
};

template <typename T> std::vector<T*> elements_of(CLayer* layer, LayerElementKind kind)
{
    std::vector<T*> out;
    for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next)
        if (e->type == kind) out.push_back(static_cast<T*>(e));
    return out;
}

double read(Buffer_Standard& b, BufferDataType type) { return b.ReadNumber(type); }

TEST_F(LayerSaveTest, TheRecordHoldsItsFieldsInOrderAndCountsOnlySavedKinds)
{
    CLayer* layer = CLayerManager::AddLayer(m_room, 40, "Art");
    layer->xoffset = 1.5f;
    layer->vspeed = -2;
    layer->shaderID = 3;
    add<CLayerBackgroundElement>(layer, LayerElementKind::Background)->background = new CLayerBackground();
    add<CLayerTilemapElement>(layer, LayerElementKind::Tilemap);
    add<CLayerSequenceElement>(layer, LayerElementKind::Sequence);
    add<CLayerBackgroundElement>(layer, LayerElementKind::Background)->background = new CLayerBackground();
    CLayerManager::AddInstanceToLayer(m_room, layer, make(100001));

    Buffer_Standard b(1, BufferType::Grow, 1);
    Layer_Serialise(layer, &b);
    b.Seek(int32_t(BufferSeekBase::Start), 0);
    const BufferDataType S = BufferDataType::S32, F = BufferDataType::F32;
    EXPECT_EQ(read(b, S), layer->id);
    char* name = b.ReadString();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Art");
    MemoryManager_Free(name);
    EXPECT_EQ(read(b, S), 40);
    EXPECT_EQ(read(b, F), 1.5);
    EXPECT_EQ(read(b, F), 0);
    EXPECT_EQ(read(b, F), 0);
    EXPECT_EQ(read(b, F), -2);
    EXPECT_EQ(read(b, S), 1);   // visible
    EXPECT_EQ(read(b, S), 0);   // dynamic
    EXPECT_EQ(read(b, S), -1);  // no begin script
    EXPECT_EQ(read(b, S), -1);  // no end script
    EXPECT_EQ(read(b, S), -1);  // no effect
    EXPECT_EQ(read(b, S), 3);   // shader
    EXPECT_EQ(read(b, S), 2);   // two backgrounds (13 fields each) follow
    for (int i = 0; i < 2 * 13; ++i) b.ReadNumber((i % 13 == 5 || i % 13 == 6 || (i % 13 >= 9 && i % 13 <= 11)) ? F : S);
    EXPECT_EQ(read(b, S), 1);  // one tilemap: no instance, no sequence
}

TEST_F(LayerSaveTest, LayersKeepTheirIdsAndElementsComeBackWithNewIds)
{
    CLayer* back = CLayerManager::AddLayer(m_room, 100, "Back");
    CLayer* art = CLayerManager::AddLayer(m_room, -10, "Art");
    back->hspeed = 0.5f;
    auto* bg = add<CLayerBackgroundElement>(back, LayerElementKind::Background);
    bg->background = new CLayerBackground();
    bg->background->visible = true;
    bg->background->sprite_index = 4;
    bg->background->htiled = true;
    bg->background->xscale = 2;
    bg->background->blendColour = 0xFF00FF00;
    bg->background->image_speed = 0.25f;
    bg->background->speed_type = 1;
    auto* map = add<CLayerTilemapElement>(art, LayerElementKind::Tilemap);
    map->tileset_index = 2;
    map->x = 8;
    map->width = 3;
    map->height = 2;
    map->tiles = new uint32_t[6]{1, 2, 3, 4, 5, 0x80000006u};
    map->data_mask = 0x1FFFF;
    map->name = "floor";
    auto* spr = add<CLayerSpriteElement>(art, LayerElementKind::Sprite);
    spr->sprite_index = 7;
    spr->image_index = 3.5f;
    spr->image_speed = 2;
    spr->speed_type = 1;
    spr->image_xscale = -1;
    spr->image_angle = 90;
    spr->image_blend = 0x00FF0000;
    spr->image_alpha = 0.5f;
    spr->x = 10;
    spr->y = 20;
    auto* tile = add<CLayerTileElement>(art, LayerElementKind::Tile);
    tile->visible = true;
    tile->sprite_index = 5;
    tile->width = 16;
    tile->height = 8;
    tile->xo = 4;
    tile->yo = 2;
    tile->image_alpha = 0.75f;
    add<CLayerSequenceElement>(art, LayerElementKind::Sequence);
    CLayerManager::AddInstanceToLayer(m_room, art, make(100001));

    Buffer_Standard b(1, BufferType::Grow, 1);
    Room_SerialiseLayers(m_room, &b);
    const int32_t elements_made = ElementIds_Next();
    CRoom* room = restore(b);
    EXPECT_EQ(b.m_position, b.m_used) << "the whole record is read";
    RoomLayers* rl = Room_LayersIfAny(room);
    ASSERT_NE(rl, nullptr);
    ASSERT_EQ(rl->layers.count, 2);
    CLayer* art2 = CLayerManager::GetLayerFromID(room, art->id);
    CLayer* back2 = CLayerManager::GetLayerFromID(room, back->id);
    ASSERT_NE(art2, nullptr);
    ASSERT_NE(back2, nullptr);
    EXPECT_EQ(rl->layers.head, art2) << "depth order";
    EXPECT_STREQ(art2->name, "Art");
    EXPECT_EQ(back2->hspeed, 0.5f);

    // Element counts: the instance and the sequence are not restored.
    EXPECT_EQ(art2->elements.count, 3);
    EXPECT_EQ(back2->elements.count, 1);
    for (CLayer* l : {art2, back2})
        for (CLayerElement* e = l->elements.head; e != nullptr; e = e->next) {
            EXPECT_GT(e->id, elements_made) << "a new element id";
            CLayer* found_on = nullptr;
            EXPECT_EQ(CLayerManager::GetElementFromID(room, e->id, &found_on), e);
            EXPECT_EQ(found_on, l);
        }

    auto bgs = elements_of<CLayerBackgroundElement>(back2, LayerElementKind::Background);
    ASSERT_EQ(bgs.size(), 1u);
    const CLayerBackground& rb = *bgs[0]->background;
    EXPECT_TRUE(rb.visible);
    EXPECT_EQ(rb.sprite_index, 4);
    EXPECT_TRUE(rb.htiled);
    EXPECT_FALSE(rb.vtiled);
    EXPECT_EQ(rb.xscale, 2.0f);
    EXPECT_EQ(rb.blendColour, 0xFF00FF00u);
    EXPECT_EQ(rb.image_speed, 0.25f);
    EXPECT_EQ(rb.speed_type, 1);

    auto maps = elements_of<CLayerTilemapElement>(art2, LayerElementKind::Tilemap);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0]->tileset_index, 2);
    EXPECT_STREQ(maps[0]->name, "floor");
    EXPECT_EQ(maps[0]->x, 8.0f);
    ASSERT_EQ(maps[0]->width * maps[0]->height, 6);
    ASSERT_NE(maps[0]->tiles, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(maps[0]->tiles, maps[0]->tiles + 6),
              (std::vector<uint32_t>{1, 2, 3, 4, 5, 0x80000006u}));
    EXPECT_EQ(maps[0]->data_mask, 0x1FFFFu);

    auto sprites = elements_of<CLayerSpriteElement>(art2, LayerElementKind::Sprite);
    ASSERT_EQ(sprites.size(), 1u);
    const CLayerSpriteElement& rs = *sprites[0];
    EXPECT_EQ(rs.image_index, 0.0f) << "a restored sprite starts at frame 0";
    EXPECT_EQ(rs.sprite_index, 7);
    EXPECT_EQ(rs.image_speed, 2.0f);
    EXPECT_EQ(rs.speed_type, 1);
    EXPECT_EQ(rs.image_xscale, -1.0f);
    EXPECT_EQ(rs.image_angle, 90.0f);
    EXPECT_EQ(rs.image_blend, 0x00FF0000u);
    EXPECT_EQ(rs.image_alpha, 0.5f);
    EXPECT_EQ(rs.x, 10.0f);
    EXPECT_EQ(rs.y, 20.0f);

    auto tiles = elements_of<CLayerTileElement>(art2, LayerElementKind::Tile);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_TRUE(tiles[0]->visible);
    EXPECT_EQ(tiles[0]->sprite_index, 5);
    EXPECT_EQ(tiles[0]->width, 16);
    EXPECT_EQ(tiles[0]->height, 8);
    EXPECT_EQ(tiles[0]->xo, 4);
    EXPECT_EQ(tiles[0]->yo, 2);
    EXPECT_EQ(tiles[0]->image_alpha, 0.75f);
}

TEST_F(LayerSaveTest, ScriptsComeBackAsNumbersAndEffectsAndMethodsDoNot)
{
    CLayer* dyn = CLayerManager::AddDynamicLayer(m_room, 5);
    CLayer* scripted = CLayerManager::AddLayer(m_room, 6, "s");
    RValue method;
    MakeNativeMethodValue(&method, [](CInstance*, CInstance*, RValue* r, int32_t, RValue**) { return r; }, nullptr);
    dyn->SetBeginScript(method);
    dyn->SetEffect(method);
    RValue twelve;
    value_from_real(&twelve, 12);
    scripted->SetBeginScript(twelve);
    ASSERT_EQ(LayerScript_Instance(), nullptr);

    Buffer_Standard b(1, BufferType::Grow, 1);
    Room_SerialiseLayers(m_room, &b);
    CRoom* room = restore(b);
    CLayer* dyn2 = CLayerManager::GetLayerFromID(room, dyn->id);
    CLayer* scripted2 = CLayerManager::GetLayerFromID(room, scripted->id);
    ASSERT_NE(dyn2, nullptr);
    ASSERT_NE(scripted2, nullptr);
    // A dynamic layer has no name: it comes back with the one-character name of code 4.
    EXPECT_TRUE(dyn2->dynamic);
    ASSERT_NE(dyn2->name, nullptr);
    EXPECT_STREQ(dyn2->name, "\x04");
    EXPECT_FALSE(dyn2->HasBeginScript());
    EXPECT_TRUE(dyn2->effect.Is(RValueKind::Int32));
    EXPECT_EQ(dyn2->effect.v32, -1);
    EXPECT_TRUE(scripted2->HasBeginScript());
    EXPECT_EQ(RValue_ToReal(&scripted2->beginScript), 12.0);
    EXPECT_FALSE(scripted2->HasEndScript());
    EXPECT_NE(LayerScript_Instance(), nullptr) << "a restored layer script needs its instance";
}

TEST_F(LayerSaveTest, ARecordForNoRoomIsReadWholeAndPlacedNowhere)
{
    CLayer* a = CLayerManager::AddLayer(m_room, 1, "a");
    auto* map = add<CLayerTilemapElement>(a, LayerElementKind::Tilemap);
    map->width = 2;
    map->height = 2;
    map->tiles = new uint32_t[4]{9, 8, 7, 6};
    add<CLayerBackgroundElement>(a, LayerElementKind::Background)->background = new CLayerBackground();
    Buffer_Standard b(1, BufferType::Grow, 1);
    Room_SerialiseLayers(m_room, &b);
    b.WriteNumber(BufferDataType::S32, 4242);  // what the room record writes next
    b.Seek(int32_t(BufferSeekBase::Start), 0);
    const PoolFigures before = LayerPool_Figures();
    Room_DeserialiseLayers(nullptr, &b);
    EXPECT_EQ(b.ReadNumber(BufferDataType::S32), 4242);
    EXPECT_EQ(LayerPool_Figures().free_count, before.free_count) << "the layer went back to its pool";
}

// A record whose tilemap claims more cells than the save holds: nothing of it enters the room,
// its layer and elements go back to their pools, and the reading ends there.
TEST_F(LayerSaveTest, ADamagedRecordIsDroppedWholeAndEndsTheReading)
{
    CLayer* good = CLayerManager::AddLayer(m_room, 5, "good");
    Buffer_Standard b(1, BufferType::Grow, 1);
    b.WriteNumber(BufferDataType::S32, 3);  // three layers: a good one, a damaged one, one never read
    Layer_Serialise(good, &b);
    b.WriteNumber(BufferDataType::S32, 77);
    b.WriteString("cut");
    for (int i = 0; i < 5; ++i) b.WriteNumber(i == 0 ? BufferDataType::S32 : BufferDataType::F32, 0);
    for (int v : {1, 0, -1, -1, -1, -1, 1, 1}) b.WriteNumber(BufferDataType::S32, v);  // ... B = 1, then T = 1
    CLayerBackground bg{};
    BackgroundElement_Serialise(&bg, &b);
    b.WriteNumber(BufferDataType::S32, 0);
    b.WriteString("m");
    b.WriteNumber(BufferDataType::F32, 0);
    b.WriteNumber(BufferDataType::F32, 0);
    b.WriteNumber(BufferDataType::S32, 100000);
    b.WriteNumber(BufferDataType::S32, 100000);
    b.WriteNumber(BufferDataType::F32, 0);
    for (int i = 0; i < 40; ++i) b.WriteNumber(BufferDataType::U32, 1);
    b.Resize(b.m_position);
    const PoolFigures layers = LayerPool_Figures();
    const PoolFigures maps = ElementPool_Figures(LayerElementKind::Tilemap);
    const PoolFigures backgrounds = ElementPool_Figures(LayerElementKind::Background);
    CRoom* room = restore(b);
    EXPECT_NE(CLayerManager::GetLayerFromID(room, good->id), nullptr);
    EXPECT_EQ(CLayerManager::GetLayerFromID(room, 77), nullptr);
    EXPECT_EQ(Room_Layers(room)->layers.count, 1);
    EXPECT_EQ(LayerPool_Figures().free_count, layers.free_count - 1) << "only the good layer is in use";
    EXPECT_EQ(ElementPool_Figures(LayerElementKind::Tilemap).free_count, maps.free_count);
    EXPECT_EQ(ElementPool_Figures(LayerElementKind::Background).free_count, backgrounds.free_count);
    EXPECT_EQ(m_console, "saved room layers: layer record 2 of 3 is damaged; the rest are not read\n");
}

}  // namespace
