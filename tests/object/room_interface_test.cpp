// Instance creation and removal through whatever room is current: the object area asks the
// room (the runner's CRoom in a game, the stand-in here) and keeps one instance-id table.
#include "engine/core/instance.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_world.h"
#include "object_test_support.h"

namespace {

class RoomInterfaceTest : public ObjectWorldTest {};

TEST_F(RoomInterfaceTest, CreationAndReapingGoThroughTheCurrentRoom)
{
    load({object_spec("oThing")});
    InstanceId_Clear();
    InstanceId_Last() = 100040;
    CInstance* a = Room_CreateInstance(3, 4, 0);
    CInstance* b = Room_CreateInstance(5, 6, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->m_id, 100041);
    EXPECT_EQ(b->m_id, 100042);
    EXPECT_EQ(InstanceId_Count(), 2);
    EXPECT_EQ(FindInstanceByIdObject(100042), b);
    EXPECT_EQ(Room_Current()->first_active(), a);
    EXPECT_EQ(m_room->active_count(), 2);

    a->m_inst_flags |= k_IfDeleted;
    Room_Current()->remove_dead_instances();
    EXPECT_EQ(FindInstanceByIdObject(100041), nullptr);
    EXPECT_EQ(InstanceId_Count(), 1);
    EXPECT_EQ(Room_Current()->first_active(), b);

    // Without a room nothing is made.
    Room_SetCurrent(nullptr);
    EXPECT_EQ(Room_CreateInstance(0, 0, 0), nullptr);
    EXPECT_EQ(InstanceId_Count(), 1);
    Room_SetCurrent(m_room);
}

} // namespace
