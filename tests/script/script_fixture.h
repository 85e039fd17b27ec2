// Shared helpers of the script runtime tests: a fixture that empties every registry, captures
// raised errors and keeps a global object, and a small instance world with rooms, objects
// and their parents.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/main_thread.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/calls.h"
#include "engine/script/extension_functions.h"
#include "engine/script/instance_world.h"
#include "engine/script/script_table.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"

namespace scripttest {

inline std::vector<std::string>& Errors()
{
    static std::vector<std::string> errors;
    return errors;
}
inline void CaptureError(const char* message) { Errors().push_back(message); }

// Rooms hold instances in list order; an object's list holds its own instances and those of
// its descendants, as the object subsystem keeps them.
class FakeWorld : public IInstanceWorld {
public:
    ~FakeWorld() override
    {
        for (CInstance* inst : m_owned) inst->DeleteThis(1);
    }

    CInstance* Add(int32_t id, int32_t object_index, int list = -1)
    {
        auto* inst = new CInstance(0, 0, id, object_index);
        m_owned.push_back(inst);
        if (list < 0) room.push_back(inst);
        else creating[list].push_back(inst);
        return inst;
    }

    CInstance* find_instance(int32_t id) override
    {
        for (CInstance* inst : m_owned)
            if (inst->m_id == id) return inst;
        return nullptr;
    }
    bool has_current_room() override { return room_current; }
    void visit_room(InstanceVisitor visit, void* user) override
    {
        for (CInstance* inst : room)
            if (!visit(inst, user)) return;
    }
    void visit_object(int32_t object_index, InstanceVisitor visit, void* user) override
    {
        for (CInstance* inst : room)
            if (object_is_or_inherits(inst->m_object_index, object_index) && !visit(inst, user)) return;
    }
    void visit_creating(int32_t list, InstanceVisitor visit, void* user) override
    {
        for (CInstance* inst : creating[list])
            if (!visit(inst, user)) return;
    }
    bool object_is_or_inherits(int32_t instance_object, int32_t object_index) override
    {
        for (int32_t o = instance_object; o >= 0;) {
            if (o == object_index) return true;
            auto it = parents.find(o);
            o = it == parents.end() ? -1 : it->second;
        }
        return false;
    }
    const char* object_name(int32_t object_index) override
    {
        auto it = names.find(object_index);
        return it == names.end() ? nullptr : it->second.c_str();
    }
    bool object_is_managed(int32_t object_index) override { return managed.count(object_index) != 0; }

    std::vector<CInstance*> room;
    std::vector<CInstance*> creating[2];
    std::map<int32_t, std::string> names;
    std::map<int32_t, int32_t> parents;
    std::map<int32_t, bool> managed;
    bool room_current = true;

private:
    std::vector<CInstance*> m_owned;
};

class ScriptTest : public testing::Test {
protected:
    void SetUp() override
    {
        Thread_MarkMain();
        GC_Init();
        Errors().clear();
        SetRaiseErrorHandler(CaptureError);
        PendingIndexError_Clear();
        g_ArrayCurrentOwner = 0;
        Builtin_FreeTable();
        Script_Init();
        Extension_ClearFunctions();
        BuiltinVar_ClearAll();
        Variable_InitTables(0, 0);
        Variable_InitGlobalNames(0);
        Variable_SetCodeFormatFlag(true);
        ScriptRuntime_InstallServices();
        Variable_SetInstanceWorld(&world);
        Variable_SetNoInstanceFlag(false);
        RValue global;
        RValue_NewStruct(&global);
        g_GlobalObject = global.obj;
    }
    void TearDown() override
    {
        Variable_SetInstanceWorld(nullptr);
        g_GlobalObject = nullptr;
        SetRaiseErrorHandler(nullptr);
        ObjectServices_Reset();
        Script_Init();
        Builtin_FreeTable();
        BuiltinVar_ClearAll();
    }

    static RValue Number(double d)
    {
        RValue v;
        value_from_real(&v, d);
        v.flags = 0;
        return v;
    }
    static RValue Object(QJObjectBase* obj)
    {
        RValue v;
        value_from_object(&v, obj);
        v.flags = 0;
        return v;
    }
    static QJObjectBase* NewStruct()
    {
        RValue v;
        RValue_NewStruct(&v);
        return v.obj;
    }
    // The number a read gave, or NaN when it gave something else.
    static double Real(const RValue& v) { return v.Is(RValueKind::Number) ? v.real : __builtin_nan(""); }

    FakeWorld world;
};

} // namespace scripttest
