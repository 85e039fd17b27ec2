// The layer manager: layer order, elements and instances on layers, depth changes, the
// messages of refused operations, destroying layers and the run-time parts of elements.
#include "layer_test_support.h"

using namespace layer_test;

namespace {

class ManagerTest : public LayerTest {};

TEST_F(ManagerTest, LayersOfEqualDepthKeepCreationOrderAndMovedLayersGoToTheEdges)
{
    LayerIds_NoteRoomId(7);
    CLayer* a = CLayerManager::AddLayer(m_room, 100, "a");
    CLayer* d = CLayerManager::AddDynamicLayer(m_room, 300);
    CLayer* b = CLayerManager::AddLayer(m_room, 100, "b");
    EXPECT_EQ(a->id, 8);
    EXPECT_EQ(d->id, 9);
    EXPECT_EQ(b->id, 10);
    CLayer* up = CLayerManager::AddLayer(m_room, 50, "up");
    CLayer* down = CLayerManager::AddLayer(m_room, 200, "down");
    EXPECT_EQ(layer_ids(), (std::vector<int32_t>{up->id, a->id, b->id, down->id, d->id}));
    CLayerManager::SetLayerDepth(m_room, up, 100, false);
    CLayerManager::SetLayerDepth(m_room, down, 100, false);
    // From 50 it ends behind both; from 200 in front of both.
    EXPECT_EQ(layer_ids(), (std::vector<int32_t>{down->id, a->id, b->id, up->id, d->id}));
    EXPECT_EQ(CLayerManager::GetLayerFromName(m_room, "UP"), up);
    EXPECT_EQ(CLayerManager::FindLayerAtDepth(m_room, 300, true), d);
    EXPECT_EQ(CLayerManager::FindLayerAtDepth(m_room, 100, true), nullptr);
}

TEST_F(ManagerTest, InstanceGoesToTheDynamicLayerOfItsTruncatedDepth)
{
    CInstance* inst = make(100001, -12.7f);
    CLayerManager::AddInstance(m_room, inst);
    CLayer* l = CLayerManager::GetLayerFromID(m_room, inst->m_layer_id);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->dynamic);
    EXPECT_EQ(l->depth, -12);
    EXPECT_TRUE(inst->m_inst_flags & k_InstOnLayer);
    EXPECT_EQ(CLayerManager::GetInstanceLayerID(m_room, 100001), l->id);
}

TEST_F(ManagerTest, RefusedOperationsPrintTheirMessageAndChangeNothing)
{
    CInstance* inst = make(100001, 0);
    CLayer* named = CLayerManager::AddLayer(m_room, 0, "named");
    CLayerManager::AddInstanceToLayer(m_room, named, inst);
    inst->m_inst_flags &= ~k_InstOnLayer;  // as if the flag were lost
    CLayerManager::AddInstanceToLayer(m_room, named, inst);
    EXPECT_NE(m_console.find("Attempting to add instance 100001 multiple times to a layer\n"), std::string::npos);
    EXPECT_EQ(named->elements.count, 1);
    inst->m_inst_flags |= k_InstOnLayer;

    CLayer* other = CLayerManager::AddLayer(m_room, 5, "other");
    CLayerManager::RemoveInstanceFromLayer(m_room, other, inst);
    EXPECT_NE(m_console.find("Layer system integrity compromised, instance 100001 not on layer " +
                             std::to_string(other->id) + "\n"),
              std::string::npos);
    EXPECT_EQ(inst->m_layer_id, named->id);
    EXPECT_EQ(named->elements.count, 1);
}

TEST_F(ManagerTest, EmptiedDynamicLayerGoesButNamedLayerStays)
{
    CInstance* a = make(100001, 40);
    CLayerManager::AddInstance(m_room, a);
    const int32_t dyn = a->m_layer_id;
    CLayerManager::RemoveInstance(m_room, a);
    EXPECT_EQ(CLayerManager::GetLayerFromID(m_room, dyn), nullptr);
    EXPECT_EQ(a->m_layer_id, -1);

    CLayer* named = CLayerManager::AddLayer(m_room, 0, "keep");
    CInstance* b = make(100002, 0);
    CLayerManager::AddInstanceToLayer(m_room, named, b);
    CLayerManager::RemoveInstance(m_room, b);
    EXPECT_EQ(CLayerManager::GetLayerFromID(m_room, named->id), named);
    EXPECT_EQ(named->elements.count, 0);
}

TEST_F(ManagerTest, DepthChangesMoveOrMergeDynamicLayers)
{
    struct Case {
        float new_depth;
        bool existing_at_target;
        bool layer_moves;  // the old layer itself now has the new depth
    };
    const Case cases[] = {{10, false, true}, {10, true, false}, {25, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.new_depth);
        CLayerManager::FreeRoomLayers(m_room);
        CInstance* inst = make(100001, 0);
        inst->m_inst_flags &= ~k_InstOnLayer;
        inst->m_layer_id = -1;
        CLayerManager::AddInstance(m_room, inst);
        const int32_t old_id = inst->m_layer_id;
        CLayer* existing = nullptr;
        if (c.existing_at_target) {
            existing = CLayerManager::AddDynamicLayer(m_room, int32_t(c.new_depth));
            CLayerManager::AddInstance(m_room, make(100002, c.new_depth));
        }
        inst->m_depth = c.new_depth;
        CLayerManager::ProcessDeferred(m_room, inst);
        CLayer* now = CLayerManager::GetLayerFromID(m_room, inst->m_layer_id);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->depth, int32_t(c.new_depth));
        EXPECT_EQ(inst->m_layer_id == old_id, c.layer_moves);
        if (!c.layer_moves) {
            EXPECT_EQ(CLayerManager::GetLayerFromID(m_room, old_id), nullptr);
        }
        if (existing) {
            EXPECT_EQ(now, existing);
        }
        // Layers stay in depth order.
        std::vector<int32_t> d = depths();
        EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
    }
}

TEST_F(ManagerTest, DestroyingALayerDestroysItsInstancesButFreeingTheRoomDoesNot)
{
    CLayer* l = CLayerManager::AddLayer(m_room, 0, "L");
    CLayerManager::AddInstanceToLayer(m_room, l, make(100001));
    auto* reserved = ElementPool::AllocAs<CLayerInstanceElement>(LayerElementKind::Instance);
    reserved->inst_id = -14;
    CLayerManager::AddElement(m_room, l, reserved, false);
    CLayerManager::AddElement(m_room, l, ElementPool::Alloc(LayerElementKind::Sprite), false);
    CLayerManager::DestroyLayer(m_room, l->id);
    EXPECT_EQ(Destroyed(), std::vector<int32_t>{100001});
    EXPECT_EQ(rl()->layers.count, 0);

    CLayer* k = CLayerManager::AddLayer(m_room, 0, "K");
    CInstance* kept = make(100002);
    CLayerManager::AddInstanceToLayer(m_room, k, kept);
    CLayerManager::FreeRoomLayers(m_room);
    EXPECT_EQ(Destroyed().size(), 1u);
    EXPECT_FALSE(kept->m_inst_flags & k_InstOnLayer);
    EXPECT_EQ(kept->m_layer_id, -1);
}

TEST_F(ManagerTest, ElementsGoAfterActiveInstancesAndAtDepthOnlyWhereALayerIs)
{
    CLayer* l = CLayerManager::AddLayer(m_room, 0, "L");
    CInstance* active = make(100001);
    CInstance* off = make(100002);
    off->m_inst_flags |= k_InstDeactivated | k_InstInDeactivatedList;
    CLayerManager::AddInstanceToLayer(m_room, l, active);
    CLayerManager::AddInstanceToLayer(m_room, l, off);
    CLayerElement* sprite = ElementPool::Alloc(LayerElementKind::Sprite);
    CLayerManager::AddElement(m_room, l, sprite, false);
    std::vector<LayerElementKind> kinds;
    for (CLayerElement* e = l->elements.head; e; e = e->next) kinds.push_back(e->type);
    EXPECT_EQ(kinds, (std::vector<LayerElementKind>{LayerElementKind::Instance, LayerElementKind::Sprite,
                                                     LayerElementKind::Instance}));
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(l->elements.tail)->instance, off);

    CLayerElement* tile = ElementPool::Alloc(LayerElementKind::Tile);
    EXPECT_EQ(CLayerManager::AddElementAtDepth(m_room, 33, tile, false, false), -1);
    EXPECT_GE(CLayerManager::AddElementAtDepth(m_room, 33, tile, false, true), 0);
    EXPECT_TRUE(CLayerManager::FindLayerAtDepth(m_room, 33, true) != nullptr);
}

TEST_F(ManagerTest, InstantiatingAnInstanceElementDropsTheOlderOne)
{
    CLayer* a = CLayerManager::AddLayer(m_room, 0, "A");
    CLayer* b = CLayerManager::AddLayer(m_room, 10, "B");
    CInstance* inst = make(100001);
    CLayerManager::AddInstanceToLayer(m_room, a, inst);
    const int32_t old_element = a->elements.head->id;
    auto* e = ElementPool::AllocAs<CLayerInstanceElement>(LayerElementKind::Instance);
    e->inst_id = 100001;
    CLayerManager::AddElement(m_room, b, e, true);
    EXPECT_TRUE(e->instantiated);
    EXPECT_EQ(a->elements.count, 0);
    EXPECT_EQ(CLayerManager::GetElementFromID(m_room, old_element), nullptr);
    EXPECT_EQ(inst->m_layer_id, b->id);
    EXPECT_EQ(CLayerManager::GetInstanceLayerID(m_room, 100001), b->id);

    auto* missing = ElementPool::AllocAs<CLayerInstanceElement>(LayerElementKind::Instance);
    missing->inst_id = 999999;
    CLayerManager::AddElement(m_room, b, missing, true);
    EXPECT_FALSE(missing->instantiated);
}

TEST_F(ManagerTest, LegacyTilesExpandIntoBlocksAndGiveThemBack)
{
    CLayer* l = CLayerManager::AddLayer(m_room, 0, "tiles");
    auto* e = ElementPool::AllocAs<CLayerLegacyTilesElement>(LayerElementKind::LegacyTiles);
    e->tileDefs = new LegacyTileDefTable{33, new LegacyTileDef*[33]};
    e->tileDefs_owned = true;
    for (int i = 0; i < 33; ++i)
        e->tileDefs->defs[i] = new LegacyTileDef{i, 2, 3, 0, 0, 8, 8, 5, i, 1, 1, 0x80FF0000u};
    const int32_t free_blocks = TileBlockPool_Figures().free_count;
    CLayerManager::AddElement(m_room, l, e, true);
    ASSERT_EQ(e->tileBlocks.count, 2);
    EXPECT_EQ(e->tileBlocks.head->used, 32);
    EXPECT_EQ(e->tileBlocks.tail->used, 1);
    EXPECT_EQ(e->tileBlocks.tail->tiles[0].x, 32.0f);
    EXPECT_EQ(e->tileBlocks.head->tiles[0].blend, 0xFF0000u);
    EXPECT_NEAR(e->tileBlocks.head->tiles[0].alpha, 128.0f / 255.0f, 1e-6);
    CLayerManager::ReleaseElementRuntime(m_room, e);
    EXPECT_EQ(TileBlockPool_Figures().free_count, free_blocks);
    EXPECT_FALSE(e->instantiated);
}

TEST_F(ManagerTest, RoomEndReleasesEveryElementAndTheScriptInstance)
{
    CLayer* l = CLayerManager::AddLayer(m_room, 0, "L");
    CInstance* inst = make(100001);
    CLayerManager::AddInstanceToLayer(m_room, l, inst);
    LayerScript_EnsureInstance();
    ASSERT_NE(LayerScript_Instance(), nullptr);
    CLayerManager::DestroyRoomSequences(m_room);
    EXPECT_EQ(LayerScript_Instance(), nullptr);
    auto* e = static_cast<CLayerInstanceElement*>(l->elements.head);
    EXPECT_FALSE(e->instantiated);
    EXPECT_EQ(e->instance, nullptr);
    EXPECT_FALSE(inst->m_inst_flags & k_InstOnLayer);
}

}  // namespace
