// Layer records, pools, ids, script values, tilemap resizing and the room's id maps.
#include "layer_test_support.h"

using namespace layer_test;

namespace {

class RecordsTest : public LayerTest {};

TEST_F(RecordsTest, LayerPoolRefillsWithItsInitialSizeThenDoubles)
{
    Layers_FreePools();
    Layers_InitPools();
    EXPECT_EQ(LayerPool_Figures().free_count, 32);
    std::vector<CLayer*> taken;
    for (int i = 0; i < 32; ++i) taken.push_back(LayerPool::Alloc());
    EXPECT_EQ(LayerPool_Figures().free_count, 0);
    taken.push_back(LayerPool::Alloc());  // the 33rd brings 32 more
    EXPECT_EQ(LayerPool_Figures().free_count, 31);
    for (int i = 0; i < 31; ++i) taken.push_back(LayerPool::Alloc());
    taken.push_back(LayerPool::Alloc());  // then 64
    EXPECT_EQ(LayerPool_Figures().free_count, 63);
    for (CLayer* l : taken) LayerPool::Release(l);
    EXPECT_EQ(ElementPool_Figures(LayerElementKind::Tile).free_count, 1024);
    EXPECT_EQ(ElementPool_Figures(LayerElementKind::Instance).free_count, 256);
}

TEST_F(RecordsTest, FreshLayerHasDefaultsAndNoScripts)
{
    CLayer* l = LayerPool::Alloc();
    EXPECT_EQ(l->id, -1);
    EXPECT_TRUE(l->beginScript.Is(RValueKind::Number));
    EXPECT_EQ(l->beginScript.real, -1);
    EXPECT_EQ(l->endScript.real, -1);
    EXPECT_TRUE(l->effect.Is(RValueKind::Undefined));
    EXPECT_TRUE(l->effectEnabled);
    EXPECT_TRUE(l->effectToBeEnabled);
    EXPECT_EQ(l->shaderID, -1);
    EXPECT_FALSE(l->HasBeginScript());
    RValue twelve;
    value_from_real(&twelve, 12);
    l->SetBeginScript(twelve);
    EXPECT_TRUE(l->HasBeginScript());
    EXPECT_FALSE(l->HasEndScript());
    EXPECT_EQ(l->gcProxy, nullptr);  // numbers never need the collector's proxy
    LayerPool::Release(l);
    CLayer* again = LayerPool::Alloc();
    EXPECT_EQ(again, l);  // the last returned is taken first, reset
    EXPECT_FALSE(again->HasBeginScript());
    LayerPool::Release(again);
}

TEST_F(RecordsTest, InvalidScriptValueRaisesAndKeepsTheOldOne)
{
    CLayer* l = LayerPool::Alloc();
    RValue text;
    RValue_InitString(&text, "abc");
    l->SetBeginScript(text);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "layer_script_begin :: invalid script reference");
    EXPECT_EQ(l->beginScript.real, -1);
    l->SetEndScript(text);
    EXPECT_EQ(Errors().back(), "layer_script_end :: invalid script reference");
    free_value(&text);
    LayerPool::Release(l);
}

TEST_F(RecordsTest, RecycledSpriteElementStartsFromDefaults)
{
    auto* s = ElementPool::AllocAs<CLayerSpriteElement>(LayerElementKind::Sprite);
    s->image_index = 3.5f;
    s->image_speed = 9;
    s->id = 77;
    ElementPool::Release(s);
    auto* t = ElementPool::AllocAs<CLayerSpriteElement>(LayerElementKind::Sprite);
    EXPECT_EQ(t, s);
    EXPECT_EQ(t->image_index, 0);
    EXPECT_EQ(t->image_speed, 1);
    EXPECT_EQ(t->id, -1);
    EXPECT_EQ(t->type, LayerElementKind::Sprite);
    ElementPool::Release(t);
}

TEST_F(RecordsTest, TilemapResizeKeepsOverlapAndNeverTouchesRoomData)
{
    auto* t = ElementPool::AllocAs<CLayerTilemapElement>(LayerElementKind::Tilemap);
    t->Resize(10, 10);
    for (int i = 0; i < 100; ++i) t->tiles[i] = uint32_t(i + 1);
    t->Resize(0, -3);
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->height, 1);
    EXPECT_EQ(t->tiles[0], 1u);
    t->Resize(10, 10);
    EXPECT_EQ(t->tiles[0], 1u);
    EXPECT_EQ(t->tiles[1], 0u);
    EXPECT_EQ(t->tiles[10], 0u);
    ElementPool::Release(t);

    // Cells still coded in the room data are expanded first and kept; the runs stay as they are.
    const uint8_t data[] = {0x83, 1, 0, 0, 0};
    auto* d = ElementPool::AllocAs<CLayerTilemapElement>(LayerElementKind::Tilemap);
    d->width = d->height = 2;
    d->rle = data;
    d->rle_size = sizeof data;
    ASSERT_TRUE(d->Resize(3, 3));
    EXPECT_EQ(data[0], 0x83);
    EXPECT_EQ(d->rle, nullptr);
    const uint32_t expected[9] = {1, 1, 0, 1, 1, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(d->tiles[i], expected[i]) << "cell " << i;
    // A size no tilemap may hold is refused and changes nothing.
    EXPECT_FALSE(d->Resize(1 << 20, 1 << 20));
    EXPECT_EQ(d->width, 3);
    EXPECT_EQ(d->tiles[0], 1u);
    ElementPool::Release(d);
}

TEST_F(RecordsTest, LayerIdsFollowTheRoomDataAndElementIdsKeepRising)
{
    LayerIds_NoteRoomId(500);
    EXPECT_EQ(LayerIds_Next(), 501);
    EXPECT_EQ(LayerIds_Next(), 502);
    LayerIds_SetNext(600);
    EXPECT_EQ(LayerIds_Next(), 601);
    const int32_t a = ElementIds_Next(), b = ElementIds_Next();
    EXPECT_EQ(b, a + 1);
}

TEST_F(RecordsTest, EffectDescriptionCopyIsDeep)
{
    LayerEffectInfo a;
    a.name = Layer_DuplicateText("blur");
    a.paramCount = 2;
    a.params = new LayerEffectParam[2];
    a.params[0].name = Layer_DuplicateText("size");
    a.params[0].kind = 1;
    a.params[0].count = 1;
    a.params[0].values = new uint8_t[4];
    *static_cast<float*>(a.params[0].values) = 0.5f;
    a.params[1].name = Layer_DuplicateText("tex");
    a.params[1].kind = 4;
    a.params[1].count = 1;
    char** texts = reinterpret_cast<char**>(new uint8_t[sizeof(char*)]);
    texts[0] = Layer_DuplicateText("x.png");
    a.params[1].values = texts;
    a.singleLayerOnly = false;
    LayerEffectInfo b;
    b.CopyFrom(a);
    EXPECT_STREQ(b.name, "blur");
    EXPECT_NE(b.name, a.name);
    EXPECT_EQ(*static_cast<float*>(b.params[0].values), 0.5f);
    EXPECT_STREQ(static_cast<char**>(b.params[1].values)[0], "x.png");
    EXPECT_NE(static_cast<char**>(b.params[1].values)[0], texts[0]);
    EXPECT_FALSE(b.singleLayerOnly);
}

// ---- id maps ----

TEST(LayerIdMapTest, GrowsOnTheSixthInsertAndReplacesExistingKeys)
{
    LayerIdMap m;
    m.Init();
    EXPECT_EQ(m.SlotCount(), 8);
    EXPECT_EQ(m.GrowThreshold(), 4);
    int values[10];
    for (int i = 0; i < 5; ++i) m.Insert(i, &values[i]);
    EXPECT_EQ(m.SlotCount(), 8);
    m.Insert(5, &values[5]);
    EXPECT_EQ(m.SlotCount(), 16);
    EXPECT_EQ(m.GrowThreshold(), 9);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.Find(i), &values[i]);
    m.Insert(3, &values[9]);
    EXPECT_EQ(m.Count(), 6);
    EXPECT_EQ(m.Find(3), &values[9]);
}

TEST(LayerIdMapTest, RemovingFromAClusterKeepsEveryOtherKeyFindable)
{
    LayerIdMap m;
    m.Init();
    // Keys whose home slots collide in 8 slots form one cluster.
    std::vector<int32_t> keys;
    for (int32_t k = 0; keys.size() < 4; ++k)
        if (((HashKeyInt(k) & 0x7FFFFFFF) & 7) == 2) keys.push_back(k);
    int v[4];
    for (int i = 0; i < 4; ++i) m.Insert(keys[size_t(i)], &v[i]);
    m.Remove(keys[1]);
    EXPECT_EQ(m.Find(keys[1]), nullptr);
    EXPECT_EQ(m.Find(keys[0]), &v[0]);
    EXPECT_EQ(m.Find(keys[2]), &v[2]);
    EXPECT_EQ(m.Find(keys[3]), &v[3]);
    EXPECT_EQ(m.Count(), 3);
    m.Remove(12345);  // absent: nothing happens
    EXPECT_EQ(m.Count(), 3);
}

TEST_F(RecordsTest, ElementLookupCachesAndForgetsDeletedElements)
{
    EXPECT_EQ(CLayerManager::GetLayerFromID(nullptr, 1), nullptr);
    CLayer* l = CLayerManager::AddLayer(m_room, 0, "A");
    auto* s = ElementPool::AllocAs<CLayerSpriteElement>(LayerElementKind::Sprite);
    const int32_t id = CLayerManager::AddElement(m_room, l, s, false);
    CLayer* owner = nullptr;
    EXPECT_EQ(CLayerManager::GetElementFromID(m_room, id, &owner), s);
    EXPECT_EQ(owner, l);
    EXPECT_EQ(rl()->lastElement, s);
    EXPECT_EQ(CLayerManager::GetElementFromID(m_room, id), s);
    CLayerManager::RemoveElement(m_room, id, false, false);
    EXPECT_EQ(rl()->lastElement, nullptr);
    EXPECT_EQ(CLayerManager::GetElementFromID(m_room, id), nullptr);
    EXPECT_EQ(CLayerManager::GetInstanceLayerID(m_room, 100001), -1);
}

}  // namespace
