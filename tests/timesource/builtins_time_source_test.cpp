// The time-source built-ins called by name: references in and out, argument counts, lenient
// existence, the getters' undefined, the children list, call_later and call_cancel, and the
// arguments that are not given.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/reference.h"
#include "tests/timesource/time_source_fixture.h"

using timetest::TimeSourceTest;
using timetest::Val;

namespace {

Val Ref(int32_t type, int32_t id)
{
    Val v;
    value_from_ref(&v.v, type, id);
    return v;
}

bool IsRef(const Val& v, int32_t id)
{
    return v.v.Is(RValueKind::Ref) && Ref_Type(v.v.v64) == k_RefTimeSource && Ref_Index(v.v.v64) == id;
}

using TimeBuiltins = TimeSourceTest;

TEST_F(TimeBuiltins, CreateTakesFourToSevenArgumentsAndAnswersAReference)
{
    Val f = Callback("f");
    for (size_t n : {3u, 8u}) {
        SCOPED_TRACE(n);
        scripttest::Errors().clear();
        std::vector<Val> args = {0, 1, 0, f, Val::Array({}), 1, 1, 1};
        args.resize(n);
        Val result = CallBuiltin("time_source_create", args);
        EXPECT_EQ(LastError(), "time_source_create: 4-7 arguments are required");
        EXPECT_EQ(result.Num(), -1);
    }
    scripttest::Errors().clear();
    Val made = CallBuiltin("time_source_create", {0, 2, 0, f});
    EXPECT_TRUE(IsRef(made, 3));
    EXPECT_EQ(CallBuiltin("time_source_get_state", {made}).Num(), 0);
    CallBuiltin("time_source_start", {made});
    EXPECT_EQ(CallBuiltin("time_source_get_state", {made}).Num(), 1);
    EXPECT_EQ(CallBuiltin("time_source_get_parent", {made}).Num(), 0);
    EXPECT_TRUE(CallBuiltin("time_source_get_parent", {0}).IsUndefined());
    EXPECT_EQ(CallBuiltin("time_source_get_period", {made}).Num(), 2);

    Val forever = CallBuiltin("time_source_create", {made, 1, 1, f, Val::Array({Val(1)}), -1, 0});
    EXPECT_TRUE(IsRef(forever, 4));
    EXPECT_TRUE(CallBuiltin("time_source_get_reps_remaining", {forever}).IsUndefined());
    EXPECT_EQ(CallBuiltin("time_source_get_children", {made}).Nums(), (std::vector<double>{4}));
    EXPECT_EQ(CallBuiltin("time_source_get_children", {0}).Nums(), (std::vector<double>{3}));
    EXPECT_TRUE(scripttest::Errors().empty());

    // Reconfigure checks its count the same way and changes nothing then.
    CallBuiltin("time_source_reconfigure", {made, 5});
    EXPECT_EQ(LastError(), "time_source_reconfigure: 4-7 arguments are required");
    EXPECT_EQ(CallBuiltin("time_source_get_period", {made}).Num(), 2);
    CallBuiltin("time_source_reconfigure", {made, 3, 1, f});
    EXPECT_EQ(CallBuiltin("time_source_get_period", {made}).Num(), 3);
    EXPECT_EQ(CallBuiltin("time_source_get_units", {made}).Num(), 1);

    // Destroy refuses a parent until asked for the tree.
    console.clear();
    CallBuiltin("time_source_destroy", {made});
    EXPECT_EQ(console, "Error: Cannot destroy the time source (index 3) until its children have been destroyed\n");
    CallBuiltin("time_source_destroy", {made, Val::Bool(true)});
    EXPECT_FALSE(CallBuiltin("time_source_exists", {forever}).Num());
    // An unknown id gives no children array (the result stays as it was).
    EXPECT_TRUE(CallBuiltin("time_source_get_children", {made}).IsUndefined());
}

TEST_F(TimeBuiltins, ExistenceReadsAnyValueQuietly)
{
    struct Case {
        const char* what;
        Val id;
        bool exists;
    };
    const Case cases[] = {
        {"undefined", Val(), false},
        {"a struct", Val::Of(Object(NewStruct())), false},
        {"another reference", Ref(k_RefBuffer, 0), false},
        {"the real-time root", 0, true},
        {"the frame root", 1, true},
        {"the call_later root", 2, false},
        {"a reference to the frame root", Ref(k_RefTimeSource, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Val result = CallBuiltin("time_source_exists", {c.id});
        EXPECT_TRUE(result.v.Is(RValueKind::Bool));
        EXPECT_EQ(result.Num() != 0, c.exists);
    }
    EXPECT_TRUE(scripttest::Errors().empty());
    // Other id arguments are strict.
    CallBuiltin("time_source_get_state", {Val()});
    EXPECT_EQ(LastError(), "time_source_get_state argument 1 incorrect type (undefined) expecting a time_source");
}

TEST_F(TimeBuiltins, BeatsAndSecondsConvert)
{
    EXPECT_EQ(CallBuiltin("time_bpm_to_seconds", {120}).Num(), 0.5);
    EXPECT_EQ(CallBuiltin("time_seconds_to_bpm", {0.5}).Num(), 120);
    EXPECT_TRUE(std::isinf(CallBuiltin("time_seconds_to_bpm", {0}).Num()));
    EXPECT_TRUE(std::isinf(CallBuiltin("time_bpm_to_seconds", {-3}).Num()));
}

TEST_F(TimeBuiltins, CallLaterRunsOnceOrUntilCancelled)
{
    Val once = CallBuiltin("call_later", {1, 0, Callback("once")});
    EXPECT_TRUE(IsRef(once, 3));
    Val looped = CallBuiltin("call_later", {3, 1, Callback("loop"), Val::Bool(true)});
    // call_later sources are not in the id map.
    EXPECT_FALSE(CallBuiltin("time_source_exists", {looped}).Num());
    for (int i = 0; i < 70; ++i) Tick(16667);
    EXPECT_EQ(TicksOf("once"), (std::vector<int>{60}));
    EXPECT_EQ(TicksOf("loop").size(), 23u);
    CallBuiltin("call_cancel", {looped});
    for (int i = 0; i < 10; ++i) Tick(16667);
    EXPECT_EQ(TicksOf("loop").size(), 23u);
    EXPECT_EQ(TimeSources_Count(), 0);

    // call_cancel finds only call_later sources.
    Val made = CallBuiltin("time_source_create", {0, 1, 0, Callback("made")});
    console.clear();
    CallBuiltin("call_cancel", {made});
    EXPECT_EQ(console, "Error: Index 5 does not correspond to an existing time source\n");
}

TEST_F(TimeBuiltins, ArgumentsThatAreNotGivenReadAsUndefined)
{
    struct Case {
        const char* name;
        std::vector<Val> args;
        const char* message;
    };
    const Case cases[] = {
        {"call_later", {1, 0}, "Time source callback must be a method or function"},
        {"time_source_destroy", {}, "time_source_destroy argument 1 incorrect type (undefined) expecting a time_source"},
        {"time_source_start", {}, "time_source_start argument 1 incorrect type (undefined) expecting a time_source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripttest::Errors().clear();
        CallBuiltin(c.name, c.args);
        ASSERT_FALSE(scripttest::Errors().empty());
        EXPECT_EQ(scripttest::Errors().front(), c.message);
    }
}

}  // namespace
