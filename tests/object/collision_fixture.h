// The world of the collision and instance-command tests: the object world with the collision
// tree installed, event functions that log "code:self:other", and small helpers.
#pragma once

#include <string>
#include <vector>

#include "engine/object/collision_queries.h"
#include "engine/object/collision_tree.h"
#include "engine/object/instance_commands.h"
#include "engine/script/code_entries.h"
#include "object_test_support.h"

namespace collision_test {

inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

inline std::string id_of(CInstance* inst) { return inst != nullptr ? std::to_string(inst->m_id) : "-"; }

// Code n logs "n:self:other"; code 7 also destroys self, code 8 destroys self with no log.
template <int N>
void log_fn(CInstance* self, CInstance* other)
{
    if (N != 8) Log().push_back(std::to_string(N) + ":" + id_of(self) + ":" + id_of(other));
    if (N == 7 || N == 8) Instance_DestroyOne(self);
}

inline bool rows(int32_t number, const char** name, CodeFunction* function)
{
    static const char* const names[] = {"knl_Object_c0", "knl_Object_c1", "knl_Object_c2",
                                        "knl_Object_c3", "knl_Object_c4", "knl_Object_c5",
                                        "knl_Object_c6", "knl_Object_c7", "knl_Object_c8"};
    static const CodeFunction fns[] = {
        reinterpret_cast<CodeFunction>(&log_fn<0>), reinterpret_cast<CodeFunction>(&log_fn<1>),
        reinterpret_cast<CodeFunction>(&log_fn<2>), reinterpret_cast<CodeFunction>(&log_fn<3>),
        reinterpret_cast<CodeFunction>(&log_fn<4>), reinterpret_cast<CodeFunction>(&log_fn<5>),
        reinterpret_cast<CodeFunction>(&log_fn<6>), reinterpret_cast<CodeFunction>(&log_fn<7>),
        reinterpret_cast<CodeFunction>(&log_fn<8>)};
    if (number < 0 || number > 8) return false;
    *name = names[number];
    *function = fns[number];
    return true;
}

class CollisionWorldTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        CollisionTree_Shutdown();
        CollisionTree_Install();
        CodeTable_SetFunctionSource(CodeFunctionSource{rows, nullptr});
        Log().clear();
        Room_PendingCode() = -1;
        // Sprite 0: a 10 x 10 box with its origin at the top left.
        m_sprites.sprites[0] = box_sprite(0, 0, 9, 9);
    }
    void TearDown() override
    {
        CodeTable_SetFunctionSource(CodeFunctionSource{});
        Room_PendingCode() = -1;
        ObjectWorldTest::TearDown();
        CollisionTree_Shutdown();
        InstanceCommand_Hooks() = InstanceCommandHooks{};
        Instance_DeletedCount() = 0;
    }
    // Objects with sprite 0 unless told otherwise; events are {type, subtype, code}.
    datapack::ObjectSpec obj(const char* name, std::vector<datapack::ObjectEventSpec> events = {}, bool solid = false,
                             int32_t parent = -1)
    {
        datapack::ObjectSpec o = object_spec(name, parent, std::move(events));
        o.sprite = 0;
        o.solid = solid;
        return o;
    }
    void load_objects(const std::vector<datapack::ObjectSpec>& objects)
    {
        load(objects);
        EventLists_Build();
    }
    // An instance made by the room and entered into the collision tree, as rooms do.
    CInstance* add(int32_t object, float x, float y)
    {
        CInstance* inst = make(object, x, y);
        CollisionTree_AddInstance(inst);
        return inst;
    }
};

} // namespace collision_test
