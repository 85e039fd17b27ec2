// Shared pieces of the layer tests: a clean layer system per test with a room, instances found
// through a table of their own, destroyed ids and console lines captured.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/main_thread.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_maps.h"
#include "engine/layer/layer_world.h"
#include "engine/runner/room.h"

namespace layer_test {

// A number argument as compiled code passes it.
inline RValue num(double d)
{
    RValue v;
    value_from_real(&v, d);
    v.flags = 0;
    return v;
}

inline std::map<int32_t, CInstance*>& Instances()
{
    static std::map<int32_t, CInstance*> table;
    return table;
}
inline std::vector<int32_t>& Destroyed()
{
    static std::vector<int32_t> ids;
    return ids;
}
inline std::vector<std::string>& Errors()
{
    static std::vector<std::string> errors;
    return errors;
}
inline CRoom*& CurrentRoom()
{
    static CRoom* room = nullptr;
    return room;
}

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Thread_MarkMain();
        GC_Init();
        GC().enabled = false;
        Layers_InitPools();
        LayerIds_Reset();
        Instances().clear();
        Destroyed().clear();
        Errors().clear();
        SetRaiseErrorHandler([](const char* m) { Errors().push_back(m); });
        m_world.current_room = [] { return CurrentRoom(); };
        m_world.find_instance = [](int32_t id) -> CInstance* {
            auto it = Instances().find(id);
            return it == Instances().end() ? nullptr : it->second;
        };
        m_world.destroy_instance = [](int32_t id) { Destroyed().push_back(id); };
        m_world.room_instances = [](CRoom*, std::vector<CInstance*>* out) {
            for (auto& [id, inst] : Instances()) out->push_back(inst);
        };
        Layer_SetWorld(m_world);
        DebugConsole().SetCapture(&m_console);
        MainConsole().SetCapture(&m_main_console);
        m_room = new CRoom();
        CurrentRoom() = m_room;
    }
    void TearDown() override
    {
        CLayerManager::FreeRoomLayers(m_room);
        CurrentRoom() = nullptr;
        delete m_room;
        DebugConsole().SetCapture(nullptr);
        MainConsole().SetCapture(nullptr);
        SetRaiseErrorHandler(nullptr);
        LayerScript_DropInstance();
        Layer_SetWorld(LayerWorld{});
    }

    CInstance* make(int32_t id, float depth = 0, float x = 0, float y = 0, int32_t object = -1)
    {
        CInstance* inst = new CInstance(x, y, id, object);
        inst->m_depth = depth;
        inst->m_layer_id = -1;
        Instances()[id] = inst;
        return inst;
    }
    RoomLayers* rl() { return Room_Layers(m_room); }
    std::vector<int32_t> depths()
    {
        std::vector<int32_t> out;
        for (CLayer* l = rl()->layers.head; l; l = l->next) out.push_back(l->depth);
        return out;
    }
    std::vector<int32_t> layer_ids()
    {
        std::vector<int32_t> out;
        for (CLayer* l = rl()->layers.head; l; l = l->next) out.push_back(l->id);
        return out;
    }

    LayerWorld m_world;
    CRoom* m_room = nullptr;
    std::string m_console;
    std::string m_main_console;
};

}  // namespace layer_test
