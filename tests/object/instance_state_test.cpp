// Instance state: binding to objects, setters and their derived flags, speed and direction,
// deferred object change with the iterator, activation, copies and freeing.
#include "engine/core/weak_ref.h"
#include "engine/object/instance_iterator.h"
#include "object_test_support.h"

namespace {

class InstanceStateTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        m_sprites.sprites[3] = box_sprite(0, 0, 15, 15);
        datapack::ObjectSpec parent = object_spec("oParent");
        parent.sprite = 3;
        parent.depth = 40;
        parent.solid = true;
        parent.persistent = true;
        datapack::ObjectSpec child = object_spec("oChild", 0);
        child.mask = 3;
        child.depth = -5;
        child.visible = false;
        datapack::ObjectSpec other = object_spec("oOther");
        load({parent, child, other});
    }
    std::vector<CInstance*> walk(int32_t target, CInstance* self = nullptr, bool deactivated = false)
    {
        std::vector<CInstance*> out;
        InstanceIterator it;
        it.Init(target, self, nullptr, deactivated);
        while (CInstance* inst = it.Get()) {
            out.push_back(inst);
            it.Next();
        }
        return out;
    }
};

TEST_F(InstanceStateTest, BindingTakesTheObjectsFieldsAndLists)
{
    CInstance* p = make(0, 5, 6);
    CInstance* c = make(1);
    EXPECT_EQ(p->m_sprite_index, 3);
    EXPECT_FLOAT_EQ(p->m_depth, 40.0f);
    EXPECT_NE(p->m_inst_flags & k_IfSolid, 0u);
    EXPECT_NE(p->m_inst_flags & k_IfPersistent, 0u);
    EXPECT_NE(p->m_inst_flags & k_IfVisible, 0u);
    EXPECT_EQ(c->m_inst_flags & k_IfVisible, 0u);
    EXPECT_EQ(c->m_mask_index, 3);
    EXPECT_FLOAT_EQ(p->m_x, 5.0f);
    EXPECT_EQ(ObjectDef_Find(0)->m_instances.count, 1);
    EXPECT_EQ(ObjectDef_Find(0)->m_family_instances.count, 2);
    EXPECT_EQ(walk(0), (std::vector<CInstance*>{p, c}));
    EXPECT_EQ(walk(1), (std::vector<CInstance*>{c}));
    // An index naming no object leaves the instance without a definition.
    CInstance* none = make(42);
    EXPECT_EQ(none->m_object_def, nullptr);
}

TEST_F(InstanceStateTest, SettersMarkTheBoxOnlyOnChangeAndKeepTheSimpleDrawFlag)
{
    CInstance* p = make(0);
    p->m_inst_flags &= ~k_IfBoxDirty;
    Instance_SetImageAngle(p, 0.0f);
    EXPECT_EQ(p->m_inst_flags & k_IfBoxDirty, 0u);
    Instance_SetImageAngle(p, 30.0f);
    EXPECT_NE(p->m_inst_flags & k_IfBoxDirty, 0u);
    EXPECT_EQ(p->m_inst_flags & k_IfSimpleDraw, 0u);
    Instance_SetImageAngle(p, 0.0f);
    EXPECT_NE(p->m_inst_flags & k_IfSimpleDraw, 0u);
    Instance_SetImageBlend(p, 0xFF0000);
    EXPECT_EQ(p->m_inst_flags & k_IfSimpleDraw, 0u);
    p->SetAlarm(12, 5);
    EXPECT_EQ(p->GetAlarm(12), -1);
}

TEST_F(InstanceStateTest, SpeedAndDirectionFollowEachOther)
{
    CInstance* p = make(0);
    const struct {
        float h, v, direction, speed;
    } cases[] = {{0, 3, 270, 3}, {-2, 0, 180, 2}, {0, -1, 90, 1}, {3, -3, 45, 4.2426405f}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
        Instance_SetHSpeed(p, 99.0f);
        Instance_SetHSpeed(p, c.h);
        Instance_SetVSpeed(p, c.v);
        EXPECT_FLOAT_EQ(p->m_direction, c.direction);
        EXPECT_FLOAT_EQ(p->m_speed, c.speed);
    }
    Instance_SetSpeed(p, 2.0f);
    Instance_SetDirection(p, -90.0f);
    EXPECT_FLOAT_EQ(p->m_direction, 270.0f);
    EXPECT_FLOAT_EQ(p->m_hspeed, 0.0f);  // snapped from a tiny cosine
    EXPECT_FLOAT_EQ(p->m_vspeed, 2.0f);
    Instance_SetDirection(p, 720.0f);
    EXPECT_FLOAT_EQ(p->m_direction, 0.0f);
    EXPECT_FLOAT_EQ(p->m_hspeed, 2.0f);
}

TEST_F(InstanceStateTest, ObjectChangeIsFoundUnderTheNewObjectBeforeTheRelink)
{
    CInstance* p = make(0);
    Instance_SwitchObject(p, 2);
    // The new object's family list is empty; the iterator finds the instance on the
    // object-change list. The mask comes from oOther (none), the depth stays.
    EXPECT_EQ(ObjectDef_Find(2)->m_family_instances.count, 0);
    EXPECT_EQ(walk(2), (std::vector<CInstance*>{p}));
    EXPECT_EQ(p->m_mask_index, -1);
    EXPECT_FLOAT_EQ(p->m_depth, 40.0f);
    EXPECT_NE(p->m_inst_flags & k_IfObjectChanged, 0u);
    Object_ProcessDeferred();
    EXPECT_EQ(p->m_inst_flags & k_IfObjectChanged, 0u);
    EXPECT_EQ(ObjectDef_Find(2)->m_instances.count, 1);
    EXPECT_EQ(ObjectDef_Find(0)->m_family_instances.count, 0);
    EXPECT_EQ(walk(2), (std::vector<CInstance*>{p}));
}

TEST_F(InstanceStateTest, DeactivationMovesListsAtTheFlush)
{
    CInstance* p = make(0);
    CInstance* c = make(1);
    Instance_Deactivate(c);
    EXPECT_EQ(m_room->deactivated_count(), 0);
    Object_ProcessDeferred();
    EXPECT_EQ(m_room->deactivated_count(), 1);
    EXPECT_NE(c->m_inst_flags & k_IfInDeactivatedList, 0u);
    EXPECT_EQ(walk(0), (std::vector<CInstance*>{p}));
    EXPECT_EQ(walk(0, nullptr, true), (std::vector<CInstance*>{p, c}));
    // Activated during a step and not yet moved back: found through the activation list.
    Instance_Activate(c);
    EXPECT_EQ(walk(1), (std::vector<CInstance*>{c}));
    Object_ProcessDeferred();
    EXPECT_EQ(m_room->active_count(), 2);
    EXPECT_EQ(walk(1), (std::vector<CInstance*>{c}));
}

TEST_F(InstanceStateTest, TargetsOfTheIterator)
{
    CInstance* p = make(0);
    CInstance* q = make(2);
    EXPECT_EQ(walk(-1, q), (std::vector<CInstance*>{q}));
    EXPECT_EQ(walk(-3), (std::vector<CInstance*>{p, q}));
    EXPECT_TRUE(walk(-4).empty());
    EXPECT_TRUE(walk(55).empty());
    q->m_inst_flags |= k_IfDeleted;
    EXPECT_EQ(walk(q->m_id), (std::vector<CInstance*>{q}));
}

TEST_F(InstanceStateTest, CopyTakesStateAndTimelineButNotThePathStart)
{
    CInstance* src = make(0, 7, 8);
    src->SetAlarm(2, 9);
    Instance_SetPathField(src, PathField::PathStartX, 50);
    Instance_SetPathField(src, PathField::PathPosition, 3.0);  // clamped
    Instance_SetPathField(src, PathField::TimelineIndex, 4);
    Instance_SetPathField(src, PathField::TimelineSpeed, 2.5);
    CInstance* dst = make(2);
    Instance_CopyFrom(dst, src, true);
    EXPECT_EQ(dst->m_id, src->m_id);
    EXPECT_FLOAT_EQ(dst->m_x, 7.0f);
    EXPECT_EQ(dst->GetAlarm(2), 9);
    EXPECT_EQ(dst->m_object_index, 0);
    ASSERT_NE(Instance_PathRecord(dst), nullptr);
    EXPECT_FLOAT_EQ(Instance_PathRecord(dst)->path_position, 1.0f);
    EXPECT_EQ(Instance_PathRecord(dst)->timeline_index, 4);
    EXPECT_FLOAT_EQ(Instance_PathRecord(dst)->timeline_speed, 2.5f);
    EXPECT_FLOAT_EQ(Instance_PathRecord(dst)->path_start_x, 0.0f);
    EXPECT_EQ(ObjectDef_Find(0)->m_instances.count, 2);
}

TEST_F(InstanceStateTest, FreeingAnInstanceClearsItsWeakReferencesAndLists)
{
    CInstance* p = make(0);
    CWeakRef* ref = WeakRef_Create(p);
    AddToGlobalContainer(ref);
    p->m_inst_flags |= k_IfDeleted;
    m_room->RemoveDeadInstances();
    EXPECT_EQ(ref->m_target, nullptr);
    EXPECT_EQ(ObjectDef_Find(0)->m_family_instances.count, 0);
    EXPECT_EQ(m_room->active_count(), 0);
    EXPECT_EQ(FindInstanceByIdObject(100000 + 1), nullptr);
    GC_UnregisterObject(ref);
}

} // namespace
