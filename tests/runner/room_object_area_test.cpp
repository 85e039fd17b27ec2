// The running room as the object area's room: creation through the current room into the one
// id table, deferred activation changes flushed by the update, reaping, views, the path and
// timeline record kept by a travelling instance, and the saved-game room record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/main_thread.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/runner/object_links.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/update.h"
#include "engine/script/instance_world.h"
#include "engine/core/conversion.h"
#include "engine/core/ibuffer.h"
#include "tests/support/memory_buffer.h"
#include "engine/core/rvalue.h"

namespace {

std::vector<std::string> g_errors;

// A buffer that keeps each value with the type it was written as; a read of another type, or
// past the end, fails.
class RecordBuffer final : public StreamOnlyBuffer {
public:
    struct Entry {
        BufferDataType type;
        double number;
        std::string text;
    };
    int Write(BufferDataType type, const RValue* value) override {
        Entry e{type, 0, {}};
        if (type == BufferDataType::String) e.text = RValue_GetTextOrEmpty(value);
        else e.number = RValue_ToReal(value);
        entries.push_back(e);
        return 0;
    }
    int Read(BufferDataType type, RValue* out) override {
        free_value(out);
        if (next >= entries.size() || entries[next].type != type) {
            value_from_real(out, 0);
            return 1;
        }
        const Entry& e = entries[next++];
        if (type == BufferDataType::String) RValue_AssignString(out, e.text.c_str());
        else value_from_real(out, e.number);
        return 0;
    }
    std::vector<Entry> entries;
    size_t next = 0;
};

class RoomObjectAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Thread_MarkMain();
        GC_Init();
        GC_SetEnabled(false);
        g_errors.clear();
        SetRaiseErrorHandler([](const char* m) { g_errors.push_back(m); });
        RoomHooks_Reset();
        Update_ResetState();
        InstanceId_Clear();
        InstanceId_Last() = 100000;
        Object_InitTable();
        Object_InstallInstanceHooks();
        Object_InstallInstanceWorld();
        Rooms_LinkObjectArea();
        for (int32_t i = 0; i < 2; ++i) {
            auto* def = new ObjectDef(i);
            def->SetName(i == 0 ? "oA" : "oB");
            Object_Insert(def);
        }
        m_room = new CRoom();
        m_room->width = 300;
        m_room->height = 200;
        Runner_SetCurrentRoom(m_room);
    }
    void TearDown() override {
        Runner_SetCurrentRoom(nullptr);
        delete m_room;
        Update_ResetState();
        Object_FreeAll();
        InstanceHooks() = InstanceServices{};
        Variable_SetInstanceWorld(nullptr);
        RoomHooks_Reset();
        InstanceId_Clear();
        SetRaiseErrorHandler(nullptr);
    }

    CRoom* m_room = nullptr;
};

TEST_F(RoomObjectAreaTest, TheCurrentRoomIsTheObjectAreasRoom) {
    EXPECT_EQ(Room_Current(), static_cast<IObjectRoom*>(m_room));
    EXPECT_EQ(Room_Current()->room_width(), 300);
    CInstance* a = Room_CreateInstance(1, 2, 0);
    CInstance* b = Room_CreateInstance(3, 4, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // One id table: the runner's rooms and the object area find the same instances.
    EXPECT_EQ(a->m_id, 100001);
    EXPECT_EQ(b->m_id, 100002);
    EXPECT_EQ(InstanceId_Last(), 100002);
    EXPECT_EQ(FindInstanceByIdObject(100002), b);
    EXPECT_EQ(InstanceId_Count(), 2);
    // The room's list is the one the object area walks, and objects know their instances.
    EXPECT_EQ(Room_Current()->first_active(), a);
    EXPECT_EQ(a->m_room_next, b);
    EXPECT_EQ(m_room->active.Count(), 2);
    EXPECT_EQ(ObjectDef_Find(1)->m_instances.count, 1);
    EXPECT_EQ(ObjectDef_Find(1)->m_instances.head->inst, b);

    b->m_inst_flags |= k_IfDeleted;
    Room_Current()->remove_dead_instances();
    EXPECT_EQ(FindInstanceByIdObject(100002), nullptr);
    EXPECT_EQ(m_room->active.Count(), 1);
    EXPECT_EQ(ObjectDef_Find(1)->m_instances.count, 0);
    EXPECT_EQ(a->m_room_next, nullptr);
}

TEST_F(RoomObjectAreaTest, ActivationChangesWaitForTheUpdatesFlush) {
    CInstance* a = Room_CreateInstance(0, 0, 0);
    CInstance* b = Room_CreateInstance(0, 0, 0);
    Instance_Deactivate(a);
    EXPECT_EQ(m_room->active.Count(), 2);  // deferred
    Run_ProcessDeferred();
    EXPECT_EQ(m_room->active.Count(), 1);
    EXPECT_EQ(m_room->deactivated.First(), a);
    EXPECT_EQ(Room_Current()->first_deactivated(), a);
    EXPECT_NE(a->m_inst_flags & k_IfInDeactivatedList, 0u);
    EXPECT_EQ(ObjectDef_Find(0)->m_instances.count, 1);
    EXPECT_TRUE(ActivationChangeList().empty());

    Instance_Activate(a);
    Run_ProcessDeferred();
    EXPECT_EQ(m_room->deactivated.Count(), 0);
    EXPECT_EQ(std::vector<CInstance*>(m_room->active.Snapshot()), (std::vector<CInstance*>{b, a}));
    EXPECT_EQ(ObjectDef_Find(0)->m_instances.count, 2);
}

// A snapshot is the list in order after every kind of change: appends (which the list keeps
// its copy through), removals in the middle and at the end, pushes to the front, and a push of
// an instance already there.
TEST_F(RoomObjectAreaTest, SnapshotsFollowEveryChangeOfTheList) {
    using List = std::vector<CInstance*>;
    CInstance* a = Room_CreateInstance(0, 0, 0);
    CInstance* b = Room_CreateInstance(0, 0, 0);
    CInstance* c = Room_CreateInstance(0, 0, 0);
    RoomInstanceList& list = m_room->active;
    auto walked = [&list] {
        List out;
        for (CInstance* i = list.First(); i != nullptr; i = list.Next(i)) out.push_back(i);
        return out;
    };
    auto expect = [&](const List& want) {
        EXPECT_EQ(List(list.Snapshot()), want);
        EXPECT_EQ(walked(), want);
    };
    expect({a, b, c});
    CInstance* d = Room_CreateInstance(0, 0, 0);
    expect({a, b, c, d});
    list.Remove(b);
    expect({a, c, d});
    list.PushBack(b);
    expect({a, c, d, b});
    list.Remove(d);
    list.PushFront(d);
    expect({d, a, c, b});
    list.PushBack(a);  // already there
    expect({d, a, c, b});
    list.Remove(b);
    expect({d, a, c});
    list.PushBack(b);
    expect({d, a, c, b});
}

TEST_F(RoomObjectAreaTest, AnInstanceOfAnotherListIsRefused) {
    CInstance* a = Room_CreateInstance(0, 0, 0);
    RoomInstanceList other;
    EXPECT_FALSE(other.Remove(a));
    EXPECT_EQ(m_room->active.First(), a);
    m_room->active.PushBack(a);  // already there: nothing changes
    EXPECT_EQ(m_room->active.Count(), 1);
    EXPECT_EQ(m_room->active.Next(a), nullptr);
}

TEST_F(RoomObjectAreaTest, ViewsShowTheirRectangleWhenTheyHaveACamera) {
    m_room->views_enabled = true;
    m_room->views[1].visible = true;
    m_room->views[1].camera = 4;
    m_room->views[1].view_x = 10;
    m_room->views[1].view_y = 20;
    m_room->views[1].view_w = 100;
    m_room->views[1].view_h = 50;
    ViewArea v;
    ASSERT_TRUE(Room_Current()->view(1, &v));
    EXPECT_TRUE(v.visible);
    EXPECT_TRUE(v.has_camera);
    const float corners[8] = {10, 70, 110, 70, 110, 20, 10, 20};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v.corners[i], corners[i]) << i;
    ASSERT_TRUE(Room_Current()->view(0, &v));
    EXPECT_FALSE(v.has_camera);
    EXPECT_FALSE(Room_Current()->view(8, &v));
}

// Leaving a room must not cost a travelling instance its timeline: the object area's part of
// leaving a room frees the record, which the room holds back for a detached instance.
TEST_F(RoomObjectAreaTest, ADetachedInstanceKeepsItsTimelineRecord) {
    CInstance* a = Room_CreateInstance(0, 0, 0);
    Instance_SetPathField(a, PathField::TimelineIndex, 3);
    Instance_SetPathField(a, PathField::TimelinePosition, 12);
    m_room->DetachInstance(a, true);
    EXPECT_EQ(m_room->active.Count(), 0);
    ASSERT_NE(Instance_PathRecord(a), nullptr);
    EXPECT_EQ(Instance_PathRecord(a)->timeline_index, 3);
    EXPECT_EQ(Instance_PathRecord(a)->timeline_position, 12.0f);
    EXPECT_EQ(Instance_ObjectDef(a), ObjectDef_Find(0));
    GC_UnregisterObject(a);
    a->Free(0);
}

TEST_F(RoomObjectAreaTest, SavedRoomRecordRoundTrips) {
    m_room->caption = "Saved";
    m_room->speed = 45;
    m_room->persistent = true;
    m_room->colour = 0x123456;
    m_room->views_enabled = false;
    m_room->views[7].visible = true;
    m_room->views[7].view_x = 12.75f;
    m_room->views[7].view_w = 99.5f;
    m_room->views[7].angle = 12.5f;
    m_room->views[7].object = 1;
    CInstance* a = Room_CreateInstance(5, 6, 0);
    CInstance* b = Room_CreateInstance(7, 8, 1);
    a->SetAlarm(3, 9);
    Instance_Deactivate(b);
    Run_ProcessDeferred();

    RecordBuffer buffer;
    m_room->Serialise(&buffer);
    ASSERT_TRUE(g_errors.empty());
    // Caption, width, height, speed, persistent, colour, show colour, code name, views
    // enabled; then the first view: visible, four view and four port numbers, the angle and
    // seven numbers.
    const BufferDataType S = BufferDataType::S32, U = BufferDataType::U32, F = BufferDataType::F32, T = BufferDataType::String;
    const std::vector<BufferDataType> head = {T, S, S, S, S, U, S, T, S, S, S, S, S, S, S, S, S, S, F, S, S, S, S, S, S, S};
    ASSERT_GE(buffer.entries.size(), head.size() + 7 * 17 + 3);
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(buffer.entries[i].type, head[i]) << i;
    // Eight views whatever the switch, no layers without the layer area, one active and
    // one deactivated instance.
    EXPECT_EQ(buffer.entries[9 + 8 * 17].number, 0);
    // The instances leave with the room they were saved from.
    Runner_SetCurrentRoom(nullptr);
    delete m_room;
    m_room = new CRoom();
    Runner_SetCurrentRoom(m_room);
    EXPECT_EQ(InstanceId_Count(), 0);

    m_room->Deserialise(&buffer, true);
    EXPECT_EQ(buffer.next, buffer.entries.size());
    EXPECT_EQ(m_room->caption, "Saved");
    EXPECT_EQ(m_room->width, 300);
    EXPECT_EQ(m_room->speed, 45);
    EXPECT_TRUE(m_room->persistent);
    EXPECT_EQ(m_room->colour, 0x123456u);
    // Eight views whatever the switch; positions and sizes come back whole.
    EXPECT_TRUE(m_room->views[7].visible);
    EXPECT_EQ(m_room->views[7].view_x, 12.0f);
    EXPECT_EQ(m_room->views[7].view_w, 99.0f);
    EXPECT_EQ(m_room->views[7].angle, 12.5f);
    EXPECT_EQ(m_room->views[7].object, 1);
    ASSERT_EQ(m_room->active.Count(), 1);
    ASSERT_EQ(m_room->deactivated.Count(), 1);
    CInstance* a2 = m_room->active.First();
    CInstance* b2 = m_room->deactivated.First();
    EXPECT_EQ(a2->m_id, 100001);
    EXPECT_EQ(a2->m_x, 5.0f);
    EXPECT_EQ(a2->GetAlarm(3), 9);
    EXPECT_EQ(b2->m_object_index, 1);
    EXPECT_NE(b2->m_inst_flags & k_IfInDeactivatedList, 0u);
    EXPECT_EQ(FindInstanceByIdObject(100002), b2);
}

TEST_F(RoomObjectAreaTest, ARoomWithAPhysicsWorldIsNotSaved) {
    int world = 0;
    m_room->physics_world = &world;
    RecordBuffer buffer;
    m_room->Serialise(&buffer);
    m_room->physics_world = nullptr;
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "ERROR: game_save unavailable for rooms using physics");
    EXPECT_TRUE(buffer.entries.empty());
}

}  // namespace
