// A room of the runner with two managed objects and one unmanaged one, the script runtime's
// variable names, and raised errors collected instead of thrown: the stage of the rollback
// state tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/main_thread.h"
#include "engine/io/buffer.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/runner/frame.h"
#include "engine/runner/object_links.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/update.h"
#include "engine/script/calls.h"
#include "engine/script/instance_world.h"
#include "engine/script/variable_names.h"

namespace rollback_test {

inline std::vector<std::string>& Errors()
{
    static std::vector<std::string> errors;
    return errors;
}

// A member by name (created when absent).
inline RValue* Var(QJObjectBase* obj, const char* name)
{
    return obj->GetOrCreateMember(Variable_FindOrAddSlot(nullptr, name));
}

// A fixed buffer holding a copy of bytes, at position 0.
inline std::unique_ptr<Buffer_Standard> FixedBuffer(const std::vector<uint8_t>& bytes)
{
    auto b = std::make_unique<Buffer_Standard>(std::max<int32_t>(int32_t(bytes.size()), 1), BufferType::Fixed, 1);
    if (!bytes.empty()) std::memcpy(b->m_data, bytes.data(), bytes.size());
    b->m_size = b->m_used = int32_t(bytes.size());
    return b;
}

class RollbackRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Thread_MarkMain();
        GC_Init();
        GC_SetEnabled(false);
        Errors().clear();
        SetRaiseErrorHandler([](const char* m) { Errors().push_back(m); });
        ScriptRuntime_InstallServices();
        Variable_SetCodeFormatFlag(true);
        RoomHooks_Reset();
        Update_ResetState();
        InstanceId_Clear();
        InstanceId_Last() = 100000;
        Object_InitTable();
        Object_InstallInstanceHooks();
        Object_InstallInstanceWorld();
        Rooms_LinkObjectArea();
        const char* names[3] = {"oPlayer", "oBullet", "oScenery"};
        for (int32_t i = 0; i < 3; ++i) {
            auto* def = new ObjectDef(i);
            def->SetName(names[i]);
            if (i < 2) def->m_flags |= k_ObjManaged;
            Object_Insert(def);
        }
        m_room = new CRoom();
        Runner_SetCurrentRoom(m_room);
        DebugConsole().SetCapture(&m_console);
    }
    void TearDown() override
    {
        DebugConsole().SetCapture(nullptr);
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

    CInstance* Make(int32_t object, float x = 0, float y = 0) { return Room_CreateInstance(x, y, object); }
    CRoom* m_room = nullptr;
    std::string m_console;
};

}  // namespace rollback_test
