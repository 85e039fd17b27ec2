// Instance creation and removal through whatever room is current: the object area asks the
// room (the runner's CRoom in a game, the stand-in here) and keeps one instance-id table.
#include <iterator>
#include <vector>

#include "engine/core/instance.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_world.h"
#include "object_test_support.h"

namespace {

class RoomInterfaceTest : public ObjectWorldTest {};

// The id table files an instance under any id, near the ones handed out or far from them (a
// negative id, one past the paged range): each is found by its id, refiled under an id that
// another instance held, taken out only by the instance it names, counted, and a page whose
// ids all left is made again when one comes back.
TEST_F(RoomInterfaceTest, TheIdTableFindsEveryInstanceByItsId)
{
    load({object_spec("oThing")});
    InstanceId_Clear();
    std::vector<CInstance*> made;
    const int32_t ids[] = {100000, 100001, 104095, 104096, 0, 4095, -5, (1 << 26) - 1, 1 << 26, 2147483000};
    for (int32_t id : ids) {
        InstanceId_Last() = id - 1;
        made.push_back(Room_CreateInstance(0, 0, 0));
        ASSERT_NE(made.back(), nullptr);
        ASSERT_EQ(made.back()->m_id, id);
    }
    EXPECT_EQ(InstanceId_Count(), int32_t(std::size(ids)));
    for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(FindInstanceByIdObject(ids[i]), made[i]) << ids[i];
    for (int32_t unused : {100002, 104097, 1, -4, (1 << 26) + 1, 8192, 1 << 30})
        EXPECT_EQ(FindInstanceByIdObject(unused), nullptr) << unused;

    // Another instance filed under a held id takes its place; the first one leaving then
    // leaves it there.
    for (size_t i : {size_t(1), size_t(8)}) {
        CInstance* first = made[i];
        const int32_t id = first->m_id;
        InstanceId_Last() = id - 1;
        CInstance* second = Room_CreateInstance(0, 0, 0);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(FindInstanceByIdObject(id), second);
        EXPECT_EQ(InstanceId_Count(), int32_t(std::size(ids)));
        InstanceId_Remove(first);
        EXPECT_EQ(FindInstanceByIdObject(id), second);
        InstanceId_Remove(second);
        EXPECT_EQ(FindInstanceByIdObject(id), nullptr);
        EXPECT_EQ(InstanceId_Count(), int32_t(std::size(ids)) - 1);
        InstanceId_Add(first);
    }
    // Every id of a page gone (104095 and 104096 lie on two pages), then one back.
    InstanceId_Remove(made[2]);
    EXPECT_EQ(FindInstanceByIdObject(104095), nullptr);
    InstanceId_Add(made[2]);
    EXPECT_EQ(FindInstanceByIdObject(104095), made[2]);
    EXPECT_EQ(InstanceId_Count(), int32_t(std::size(ids)));
    InstanceId_Clear();
    EXPECT_EQ(InstanceId_Count(), 0);
    for (int32_t id : ids) EXPECT_EQ(FindInstanceByIdObject(id), nullptr) << id;
}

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
