// Shared helpers of the curve tests: the script runtime with the curve built-ins registered in
// the resource group, curves, channels and points made in code, member reads and writes as
// scripts make them, and the debug console captured.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/console.h"
#include "engine/sequence/anim_curve.h"
#include "engine/sequence/builtins_animcurve.h"
#include "engine/script/builtin_rows.h"
#include "tests/script/builtins_fixture.h"

namespace curvetest {

using builtintest::Val;

class CurveTest : public scripttest::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // The variable names start afresh: so do the prototypes whose members they name.
        NativeObject_ForgetPrototypes();
        AnimCurveManager::FreeAll();
        Builtin_ClearSupplied();
        AnimCurve_SupplyBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Resource);
        DebugConsole().SetCapture(&console);
        DebugConsole().SetEcho(false);
    }
    void TearDown() override
    {
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(true);
        AnimCurveManager::FreeAll();
        Builtin_ClearSupplied();
        ScriptTest::TearDown();
    }

    // A channel of a type with points (x, y), all handles 0.
    static CAnimCurveChannel* NewChannel(AnimCurveType type, const std::vector<std::pair<float, float>>& points,
                                         int32_t iterations = 16)
    {
        auto* channel = new CAnimCurveChannel();
        channel->m_type = int32_t(type);
        channel->m_iterations = iterations;
        std::vector<CCurvePoint*> list;
        for (const auto& [x, y] : points) {
            auto* p = new CCurvePoint();
            p->m_posx = x;
            p->m_value = y;
            list.push_back(p);
        }
        channel->SetPoints(list);
        return channel;
    }

    // obj.name (or obj.name[index]) as a script reads it.
    static Val Get(QJObjectBase* obj, const char* name, int32_t index = k_NoIndex)
    {
        Val out;
        Variable_GetFromObject(obj, Services().find_or_add_slot(name), index, &out.v);
        return out;
    }
    // obj.name = value (or obj.name[index] = value) as a script writes it.
    static void Set(QJObjectBase* obj, const char* name, Val value, int32_t index = k_NoIndex)
    {
        Variable_SetOnObject(obj, Services().find_or_add_slot(name), index, &value.v);
    }
    static Val Obj(QJObjectBase* obj)
    {
        Val v;
        value_from_object(&v.v, obj);
        return v;
    }
    Val Call(const char* name, std::vector<Val> args = {})
    {
        int32_t index = Builtin_IndexOf(name);
        EXPECT_GE(index, 0) << name;
        std::vector<RValue*> pointers;
        for (Val& a : args) pointers.push_back(&a.v);
        Val result;
        Builtin_Call(nullptr, nullptr, result.v, int(pointers.size()), index, pointers.data());
        return result;
    }
    static std::string LastError() { return scripttest::Errors().empty() ? "" : scripttest::Errors().back(); }

    std::string console;
};

}  // namespace curvetest
