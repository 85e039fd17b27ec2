// Shared helpers of the time-source tests: the script runtime with the time-source built-ins
// registered, callbacks that log their calls, and a virtual clock that feeds the roots as the
// frame loop does (real time at each tick, then the update's time-source stage).
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/exception.h"
#include "engine/core/script_ref.h"
#include "engine/script/builtin_rows.h"
#include "engine/timesource/builtins_time_source.h"
#include "engine/timesource/time_source.h"
#include "engine/timesource/time_source_manager.h"
#include "tests/script/builtins_fixture.h"

namespace timetest {

using builtintest::Val;

// What a callback saw at one call.
struct Call {
    int tick;
    QJObjectBase* self;
    std::vector<double> args;
};

class TimeSourceTest : public scripttest::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        TimeSources_Reset();
        Builtin_ClearSupplied();
        TimeSource_SupplyBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::TimeSource);
        DebugConsole().SetCapture(&console);
        DebugConsole().SetEcho(false);
        s_test = this;
    }
    void TearDown() override
    {
        s_test = nullptr;
        TimeSources_Reset();
        DebugConsole().SetCapture(nullptr);
        DebugConsole().SetEcho(true);
        Builtin_ClearSupplied();
        ScriptTest::TearDown();
    }

    // A method value whose body logs the call under its name, then runs the action given for
    // that name (if any). Each name gets a body of its own (up to 16 per test).
    Val Callback(const std::string& name)
    {
        size_t slot = names.size();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) slot = i;
        if (slot == names.size()) names.push_back(name);
        Val v;
        MakeNativeMethodValue(&v.v, bodies()[slot], nullptr);
        return v;
    }
    // One iteration of the frame loop: real time for the real-time and call_later roots, the
    // frame delta for the frame root, then the time-source stage of the update.
    void Tick(int64_t micros)
    {
        ++tick;
        TimeSources_FeedRealTime(micros);
        Run_TickTimeSources(micros);
    }
    // The ticks at which a callback ran.
    std::vector<int> TicksOf(const std::string& name) const
    {
        std::vector<int> out;
        for (const auto& [n, call] : calls)
            if (n == name) out.push_back(call.tick);
        return out;
    }
    Val CallBuiltin(const char* name, std::vector<Val> args = {})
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

    int tick = 0;
    std::string console;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, Call>> calls;
    std::map<std::string, std::function<void()>> actions;

private:
    template <int N>
    static RValue* logged_body(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
    {
        TimeSourceTest* t = s_test;
        const std::string name = t->names[N];
        Call call{t->tick, reinterpret_cast<QJObjectBase*>(self), {}};
        for (int32_t i = 0; i < argc; ++i) call.args.push_back(RValue_ToReal(args[i]));
        t->calls.push_back({name, call});
        auto it = t->actions.find(name);
        if (it != t->actions.end()) it->second();
        return result;
    }
    template <int... N>
    static std::vector<ScriptFunction> make_bodies(std::integer_sequence<int, N...>)
    {
        return {&logged_body<N>...};
    }
    static const std::vector<ScriptFunction>& bodies()
    {
        static const std::vector<ScriptFunction> list = make_bodies(std::make_integer_sequence<int, 16>());
        return list;
    }
    static inline TimeSourceTest* s_test = nullptr;
};

}  // namespace timetest
