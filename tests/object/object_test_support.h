// Shared pieces of the object tests: data files of objects written by datapack, a fake
// sprite provider, a logging code runner and a clean object world per test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/datafile/data_reader.h"
#include "engine/object/object_def.h"
#include "engine/object/sprite_shapes.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/objt_writer.h"

// Writes an OBJT chunk for the specs and reads it with Object_Load.
class ObjtFile {
public:
    bool load(const std::vector<datapack::ObjectSpec>& objects, int32_t version)
    {
        datapack::DataFileWriter w;
        datapack::write_objects_chunk(w, objects, version);
        std::string error;
        if (!w.finish(&m_bytes, &error)) return false;
        // "FORM" + size, then the chunk's tag and length: the payload starts at 16.
        uint32_t length = uint32_t(m_bytes[12]) | uint32_t(m_bytes[13]) << 8 | uint32_t(m_bytes[14]) << 16 |
                          uint32_t(m_bytes[15]) << 24;
        m_errors.clear();
        DataReader r(m_bytes.data(), uint32_t(m_bytes.size()), 16, length, &m_errors);
        Object_InitTable();
        return Object_Load(r, version) && !m_errors.failed();
    }
    std::vector<uint8_t> m_bytes;
    ReadErrors m_errors;
};

inline datapack::ObjectSpec object_spec(const char* name, int32_t parent = -1,
                                        std::vector<datapack::ObjectEventSpec> events = {})
{
    datapack::ObjectSpec o;
    o.name = name;
    o.parent = parent;
    o.events = std::move(events);
    return o;
}

// Sprites by index with a box, origin, frame count and collision kind.
class FakeSprites : public ISpriteShapes {
public:
    bool shape(int32_t sprite, SpriteShape* out) override
    {
        auto it = sprites.find(sprite);
        if (it == sprites.end()) return false;
        *out = it->second;
        return true;
    }
    std::map<int32_t, SpriteShape> sprites;
};

inline SpriteShape box_sprite(float l, float t, float r, float b, int32_t kind = 0, int32_t ox = 0, int32_t oy = 0)
{
    SpriteShape s;
    s.frames = 1;
    s.left = l, s.top = t, s.right = r, s.bottom = b;
    s.origin_x = ox, s.origin_y = oy;
    s.collision_kind = kind;
    return s;
}

// Every raised error, in order.
inline std::vector<std::string>& ObjectRaisedErrors()
{
    static std::vector<std::string> errors;
    return errors;
}

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/main_thread.h"
#include "engine/object/event_passes.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_world.h"
#include "engine/object/timeline.h"
#include "engine/script/dispatch.h"
#include "engine/script/instance_world.h"

// A clean object world per test: the object table, the instance hooks and world, a room
// stand-in as the current room, fake sprites, errors captured.
class ObjectWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Thread_MarkMain();
        GC_Init();
        GC().enabled = false;
        ObjectRaisedErrors().clear();
        SetRaiseErrorHandler([](const char* m) { ObjectRaisedErrors().push_back(m); });
        Object_InitTable();
        Object_InstallInstanceHooks();
        Object_InstallInstanceWorld();
        TimeLine_InstallDispatchHook();
        EventDispatch_Reset();
        Object_SetSpriteShapes(&m_sprites);
        m_room = new RoomStandIn(200, 100);
        Room_SetCurrent(m_room);
    }
    void TearDown() override
    {
        delete m_room;
        Room_SetCurrent(nullptr);
        ObjectChangeList().clear();
        ActivationChangeList().clear();
        EventLists_Free();
        Object_FreeAll();
        TimeLine_FreeAll();
        Object_SetSpriteShapes(nullptr);
        Object_CollisionTreeHooks() = CollisionTreeHooks{};
        InstanceHooks() = InstanceServices{};
        Variable_SetInstanceWorld(nullptr);
        SetRaiseErrorHandler(nullptr);
        EventDispatch_Reset();
    }

    // Loads objects from an OBJT chunk of the current format version.
    void load(const std::vector<datapack::ObjectSpec>& objects)
    {
        ASSERT_TRUE(m_file.load(objects, 17));
    }
    CInstance* make(int32_t object, float x = 0, float y = 0) { return m_room->CreateInstance(x, y, object); }

    FakeSprites m_sprites;
    RoomStandIn* m_room = nullptr;
    ObjtFile m_file;
};
