// The instance record: defaults, alarms, the prototype and the image-index rescaling.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/script_ref.h"
#include "tests/core/object_fixture.h"

using namespace objtest;

class InstanceRecord : public ObjectTest {
protected:
    void TearDown() override {
        InstanceHooks() = InstanceServices{};
        ObjectTest::TearDown();
    }
};

// Instances made one after another lie at one stride, each on a cache line of its own, so
// that a frame's walks over them are fetched ahead; a freed instance's memory serves the next.
TEST_F(InstanceRecord, InstancesLieOnLineBoundariesAndReuseFreedMemory) {
    std::vector<CInstance*> made;
    for (int i = 0; i < 200; ++i) made.push_back(new CInstance(float(i), 0.0f, 100000 + i, 0));
    int strided = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(made[i]) % 64, 0u) << i;
        EXPECT_FLOAT_EQ(made[i]->m_x, float(i));
        if (i > 0 && reinterpret_cast<uintptr_t>(made[i]) - reinterpret_cast<uintptr_t>(made[i - 1]) == sizeof(CInstance))
            ++strided;
    }
#ifndef KILNARY_SYSTEM_ALLOCATOR
    // Runs of instances sit side by side (a new block now and then breaks a run).
    EXPECT_GE(strided, 100);
    CInstance* freed = made[57];
    freed->DeleteThis(1);
    made[57] = new CInstance(1.0f, 2.0f, 100500, 3);
    EXPECT_EQ(made[57], freed);
    EXPECT_EQ(made[57]->m_id, 100500);
    EXPECT_FLOAT_EQ(made[57]->m_y, 2.0f);
#endif
    for (CInstance* inst : made) inst->DeleteThis(1);
}

TEST_F(InstanceRecord, NewInstanceHasItsDefaults) {
    CInstance* inst = new CInstance(3.5f, -2.0f, 100123, 7);
    EXPECT_EQ(inst->Kind(), ObjectKind::Instance);
    EXPECT_EQ(inst->m_id, 100123);
    EXPECT_EQ(inst->m_object_index, 7);
    EXPECT_EQ(inst->m_inst_flags, 0x01000000u);
    EXPECT_FLOAT_EQ(inst->m_gravity_direction, 270.0f);
    EXPECT_EQ(inst->m_image_blend, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(inst->m_image_alpha, 1.0f);
    EXPECT_FLOAT_EQ(inst->m_image_xscale, 1.0f);
    EXPECT_FLOAT_EQ(inst->m_xstart, 3.5f);
    EXPECT_FLOAT_EQ(inst->m_yprevious, -2.0f);
    EXPECT_EQ(inst->m_layer_id, -1);
    EXPECT_FLOAT_EQ(inst->m_last_frame_count, -1.0f);
    EXPECT_EQ(inst->m_behaviour_short, 2);
    for (const InstanceLink& link : inst->m_links) EXPECT_FALSE(link.Linked());
    ASSERT_NE(inst->m_prototype, nullptr);
    EXPECT_STREQ(inst->m_prototype->m_class_name, "[[Instance]]");
    EXPECT_GE(inst->m_table_slot, 0);
    inst->DeleteThis(1);
}

TEST_F(InstanceRecord, AlarmsOutsideTheTwelveReadMinusOne) {
    CInstance* inst = new CInstance(0, 0, 100124, 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(inst->GetAlarm(i), -1) << i;
    inst->SetAlarm(11, 30);
    inst->SetAlarm(12, 99);
    EXPECT_EQ(inst->GetAlarm(11), 30);
    EXPECT_EQ(inst->GetAlarm(12), -1);
    EXPECT_EQ(inst->GetAlarm(-1), -1);
    inst->DeleteThis(1);
}

TEST_F(InstanceRecord, ImageIndexFollowsAChangedFrameCount) {
    static float frames = 10.0f;
    InstanceServices& s = InstanceHooks();
    s.sprite_exists = [](int32_t) { return true; };
    s.release_stale_skeleton = [](CInstance*) { return true; };
    s.sprite_frame_count = [](CInstance*, int32_t) { return frames; };
    CInstance* inst = new CInstance(0, 0, 100125, 0);
    inst->m_image_index = 4.0f;
    frames = 10.0f;
    EXPECT_FLOAT_EQ(inst->GetImageIndex(), 4.0f);
    frames = 20.0f;
    EXPECT_FLOAT_EQ(inst->GetImageIndex(), 8.0f);
    EXPECT_FLOAT_EQ(inst->GetImageIndex(), 8.0f);
    EXPECT_FLOAT_EQ(inst->GetImageNumber(), 20.0f);
    inst->DeleteThis(1);
}

TEST_F(InstanceRecord, UnreachableInstanceIsCollectedWithItsMembers) {
    CInstance* inst = new CInstance(0, 0, 100126, 0);
    QJObjectBase* member = NewStruct();
    SetObjectMember(inst, "friend", member);
    Watch wi(inst), wm(member);
    AddToGlobalContainer(inst);
    CollectAll();
    EXPECT_TRUE(wi.Alive());
    EXPECT_TRUE(wm.Alive());
    GC_UnregisterObject(inst);
    CollectAll();
    EXPECT_FALSE(wi.Alive());
    EXPECT_FALSE(wm.Alive());
}

TEST_F(InstanceRecord, WithListAppendMovesToTheTail) {
    CInstance* a = new CInstance(0, 0, 100127, 0);
    CInstance* b = new CInstance(0, 0, 100128, 0);
    EXPECT_FALSE(WithList_AppendReport(a));
    EXPECT_FALSE(WithList_AppendReport(b));
    EXPECT_TRUE(WithList_AppendReport(a));
    WithList& list = GlobalWithList();
    EXPECT_EQ(list.head.next, &b->m_links[2]);
    EXPECT_EQ(list.head.prev, &a->m_links[2]);
    a->DeleteThis(1);
    b->DeleteThis(1);
    EXPECT_EQ(list.head.next, &list.head);
}

// The collector's shutdown at the end of a pass drops the global container, and the next
// collection frees the prototypes it held. The cached instance and method prototypes go with
// it, whoever ends the pass: an instance made afterwards gets a new, live prototype instead of
// hanging under the freed one.
TEST_F(InstanceRecord, PrototypesAreForgottenWithTheCollectorsShutdown) {
    CInstance* first = new CInstance(0, 0, 100129, 0);
    ASSERT_EQ(first->m_prototype, g_InstancePrototype);
    ASSERT_NE(g_InstancePrototype, nullptr);
    g_MethodPrototype = NewStruct();
    AddToGlobalContainer(g_MethodPrototype);
    first->DeleteThis(1);

    GC_Shutdown();
    EXPECT_EQ(g_InstancePrototype, nullptr);
    EXPECT_EQ(g_MethodPrototype, nullptr);
    CollectAll();

    GC_Init();
    CInstance* next = new CInstance(0, 0, 100130, 0);
    ASSERT_NE(next->m_prototype, nullptr);
    EXPECT_EQ(next->m_prototype, g_InstancePrototype);
    AddToGlobalContainer(next);
    Watch prototype(next->m_prototype);
    CollectAll();
    EXPECT_TRUE(prototype.Alive());
    GC_UnregisterObject(next);
}
