// Time sources on a virtual clock: firing on the tick the period is reached, carries of
// After and Nearest expiry, long ticks, repetitions, frame units, sources made, cancelled and
// destroyed by callbacks, callbacks that throw, state changes down the tree, and the checks
// of a configuration.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/timesource/time_source_fixture.h"

using timetest::TimeSourceTest;
using timetest::Val;

namespace {

constexpr int32_t k_seconds = 0, k_frames = 1;
constexpr int32_t k_nearest = 0, k_after = 1;

// Throws a script exception carrying a text, as a script's throw does.
[[noreturn]] void throw_script_error(const char* text)
{
    RValue v;
    RValue_InitString(&v, text);
    QJKNLException e(v);
    free_value(&v);
    throw e;
}

class TimeSources : public TimeSourceTest {
protected:
    // A started source under a parent.
    int32_t Started(int32_t parent, double period, int32_t units, const std::string& callback, int64_t reps = 1,
                    int32_t expiry = k_after)
    {
        int32_t id = TimeSource_Create(parent, period, units, Callback(callback).v, nullptr, reps, expiry);
        TimeSource_Start(id);
        return id;
    }
    CConfigurableTimeSource* Source(int32_t id)
    {
        return static_cast<CConfigurableTimeSource*>(TimeSourceMap_Find(id));
    }
};

TEST_F(TimeSources, ASourceFiresOnTheTickItsPeriodIsReachedAndStopsAfterItsRepetitions)
{
    const int32_t id = Started(k_TimeSourceRealTimeRoot, 0.5, k_seconds, "f", 3);
    EXPECT_EQ(id, 3);  // the first source after the three roots
    for (int i = 0; i < 100; ++i) Tick(16667);
    EXPECT_EQ(TicksOf("f"), (std::vector<int>{30, 60, 90}));
    EXPECT_EQ(TimeSource_GetState(id), int32_t(TimeSourceState::Stopped));
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 0);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 3);
    EXPECT_EQ(TimeSource_GetTimeRemaining(id), 0.0);
    // The callback runs with the global object as self.
    for (const auto& [name, call] : calls) EXPECT_EQ(call.self, g_GlobalObject);
}

TEST_F(TimeSources, ExpiryAfterCarriesTheOvershootAndNearestFiresEarlyAndOwesTheDifference)
{
    struct Case {
        int32_t expiry;
        int first_tick;
        double left_after_first;  // seconds left of the second cycle right after the first firing
    };
    const Case cases[] = {{k_after, 12, 0.46}, {k_nearest, 11, 0.505}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiry);
        TimeSources_Reset();
        calls.clear();
        tick = 0;
        const int32_t id = Started(k_TimeSourceRealTimeRoot, 0.5, k_seconds, "f", -1, c.expiry);
        while (calls.empty() && tick < 50) Tick(45000);
        EXPECT_EQ(tick, c.first_tick);
        EXPECT_NEAR(TimeSource_GetTimeRemaining(id), c.left_after_first, 1e-9);
        EXPECT_EQ(TimeSource_GetRepsRemaining(id), -1);
    }
}

TEST_F(TimeSources, ALongTickFiresOnceAndDropsTheWholePeriodsItPassed)
{
    const int32_t id = Started(k_TimeSourceRealTimeRoot, 1, k_seconds, "f", -1);
    Tick(3500000);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_NEAR(TimeSource_GetTimeRemaining(id), 0.5, 1e-9);
}

TEST_F(TimeSources, PeriodsAreClippedAndFramePeriodsTruncated)
{
    struct Case {
        double period;
        int32_t units;
        const char* warning;
        std::vector<int> ticks;  // firings in six ticks
    };
    const Case cases[] = {
        {2.7, k_frames, "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n",
         {2, 4, 6}},
        {0, k_frames, "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n",
         {1, 2, 3, 4, 5, 6}},
        {0, k_seconds, "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n",
         {1, 2, 3, 4, 5, 6}},
        {std::nan(""), k_seconds, "", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        TimeSources_Reset();
        calls.clear();
        console.clear();
        tick = 0;
        Started(k_TimeSourceFrameTimeRoot, c.period, c.units, "f", -1);
        EXPECT_EQ(console, c.warning);
        for (int i = 0; i < 6; ++i) Tick(16667);
        EXPECT_EQ(TicksOf("f"), c.ticks);
    }
    // The period reads back in the source's units.
    const int32_t frames = TimeSource_Create(0, 2.7, k_frames, Callback("g").v, nullptr, 1, k_after);
    EXPECT_EQ(TimeSource_GetPeriod(frames), 2.0);
    const int32_t seconds = TimeSource_Create(0, 0.25, k_seconds, Callback("g").v, nullptr, 1, k_after);
    EXPECT_EQ(TimeSource_GetPeriod(seconds), 0.25);
    EXPECT_EQ(TimeSource_GetUnits(frames), k_frames);
}

TEST_F(TimeSources, ASourceMadeInACallbackWaitsForTheNextTick)
{
    Started(k_TimeSourceRealTimeRoot, 0.05, k_seconds, "maker");
    actions["maker"] = [this] { TimeSource_CallLater(0, k_seconds, Callback("made").v, false); };
    for (int i = 0; i < 5; ++i) Tick(16667);
    EXPECT_EQ(TicksOf("maker"), (std::vector<int>{3}));
    EXPECT_EQ(TicksOf("made"), (std::vector<int>{4}));
    EXPECT_EQ(TimeSource_CallLaterRoot().m_children.size(), 0u);  // deleted right after firing
}

TEST_F(TimeSources, CallbacksCancelThemselvesAndSiblingsThatHaveNotRunYet)
{
    // call_later with loop: cancelling itself, it is deleted once its callback returns.
    const int32_t loop = TimeSource_CallLater(1, k_frames, Callback("self").v, true);
    int32_t victim = -1;
    actions["self"] = [&] {
        if (tick == 3) TimeSource_CallCancel(loop);
        EXPECT_NE(TimeSource_CallLaterRoot().ChildById(loop), nullptr);  // still there while it runs
    };
    // A source that cancels a later sibling in the same tick: the sibling never fires.
    TimeSource_CallLater(2, k_frames, Callback("killer").v, false);
    victim = TimeSource_CallLater(2, k_frames, Callback("victim").v, false);
    actions["killer"] = [&] { TimeSource_CallCancel(victim); };
    for (int i = 0; i < 5; ++i) Tick(16667);
    EXPECT_EQ(TicksOf("self"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(TicksOf("killer"), (std::vector<int>{2}));
    EXPECT_TRUE(TicksOf("victim").empty());
    EXPECT_TRUE(TimeSource_CallLaterRoot().m_children.empty());
    EXPECT_EQ(TimeSources_Count(), 0);
}

TEST_F(TimeSources, AWalkGoesByIdSoASourceMadeWhereADeletedOneWasWaits)
{
    // The first source deletes its sibling and makes a new one, which may take the deleted
    // one's memory: neither the deleted nor the new one runs in this tick.
    const int32_t first = Started(k_TimeSourceRealTimeRoot, 1e-6, k_seconds, "first");
    const int32_t second = Started(k_TimeSourceRealTimeRoot, 1e-6, k_seconds, "second");
    actions["first"] = [&] {
        TimeSource_Destroy(second);
        Started(k_TimeSourceRealTimeRoot, 1e-6, k_seconds, "third");
    };
    Tick(10);
    EXPECT_EQ(TicksOf("first"), (std::vector<int>{1}));
    EXPECT_TRUE(TicksOf("second").empty());
    EXPECT_TRUE(TicksOf("third").empty());
    Tick(10);
    EXPECT_EQ(TicksOf("third"), (std::vector<int>{2}));
    EXPECT_TRUE(TimeSource_Exists(first));
    EXPECT_FALSE(TimeSource_Exists(second));
}

TEST_F(TimeSources, AThrowingCallbackLeavesNothingRunningAndTheWalkFinishes)
{
    TimeSource_CallLater(1, k_frames, Callback("thrower").v, false);
    TimeSource_CallLater(1, k_frames, Callback("after").v, false);
    actions["thrower"] = [] { throw_script_error("boom"); };
    try {
        Tick(16667);
        ADD_FAILURE() << "the callback's error was not thrown on";
    } catch (const QJKNLException& e) {
        EXPECT_STREQ(RValue_GetTextOrEmpty(&e.Value()), "boom");
    }
    // The later sibling still ran, the thrower's running flag is clear and it was deleted as
    // a fired one-shot is.
    EXPECT_EQ(TicksOf("after"), (std::vector<int>{1}));
    EXPECT_EQ(TimeSource_RealTimeRoot().FindRunning(), nullptr);
    EXPECT_EQ(TimeSource_CallLaterRoot().FindRunning(), nullptr);
    EXPECT_TRUE(TimeSource_CallLaterRoot().m_children.empty());

    // A destroyed source is deleted at once again (it is not taken for a running one).
    const int32_t id = Started(k_TimeSourceRealTimeRoot, 1e-6, k_seconds, "again", -1);
    actions["again"] = [] { throw_script_error("again"); };
    EXPECT_THROW(Tick(10), QJKNLException);
    TimeSource_Destroy(id);
    EXPECT_TRUE(TimeSource_RealTimeRoot().m_children.empty());
}

TEST_F(TimeSources, DestroyingDuringACallbackMarksAndTheWalkDeletesAfterwards)
{
    const int32_t parent = Started(k_TimeSourceRealTimeRoot, 1e-6, k_seconds, "parent", -1);
    const int32_t child = Started(parent, 1e-6, k_seconds, "child", -1);
    actions["child"] = [&] {
        TimeSource_DestroyTree(parent);
        EXPECT_FALSE(TimeSource_Exists(parent));
        EXPECT_FALSE(TimeSource_Exists(child));
        EXPECT_TRUE(Source(child) == nullptr);
    };
    Tick(10);
    EXPECT_EQ(TicksOf("parent"), (std::vector<int>{1}));
    EXPECT_EQ(TicksOf("child"), (std::vector<int>{1}));
    EXPECT_TRUE(TimeSource_RealTimeRoot().m_children.empty());
    Tick(10);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(TimeSources, StateChangesReachEveryDescendant)
{
    const int32_t parent = Started(k_TimeSourceFrameTimeRoot, 1, k_frames, "p", -1);
    const int32_t a = Started(parent, 1, k_frames, "a", -1);
    const int32_t b = Started(parent, 1, k_frames, "b", 5);
    TimeSource_Stop(b);
    EXPECT_EQ(TimeSource_GetState(b), int32_t(TimeSourceState::Stopped));
    TimeSource_Pause(parent);
    EXPECT_EQ(TimeSource_GetState(parent), int32_t(TimeSourceState::Paused));
    EXPECT_EQ(TimeSource_GetState(a), int32_t(TimeSourceState::Paused));
    EXPECT_EQ(TimeSource_GetState(b), int32_t(TimeSourceState::Stopped));
    Tick(16667);
    EXPECT_TRUE(calls.empty());
    TimeSource_Resume(parent);
    EXPECT_EQ(TimeSource_GetState(a), int32_t(TimeSourceState::Active));
    EXPECT_EQ(TimeSource_GetState(b), int32_t(TimeSourceState::Stopped));
    Tick(16667);
    EXPECT_EQ(TicksOf("a"), (std::vector<int>{2}));
    EXPECT_TRUE(TicksOf("b").empty());

    // The frame root answers its state and pauses with its tree.
    EXPECT_EQ(TimeSource_GetState(k_TimeSourceFrameTimeRoot), 1);
    TimeSource_Pause(k_TimeSourceFrameTimeRoot);
    EXPECT_EQ(TimeSource_GetState(k_TimeSourceFrameTimeRoot), 2);
    EXPECT_EQ(TimeSource_GetState(a), int32_t(TimeSourceState::Paused));
    EXPECT_EQ(TimeSource_GetState(k_TimeSourceRealTimeRoot), -1);

    // Reset: inactive all the way down, the count back at the start; start restarts it.
    TimeSource_Reset(parent);
    EXPECT_EQ(TimeSource_GetState(a), int32_t(TimeSourceState::Inactive));
    EXPECT_EQ(TimeSource_GetRepsCompleted(parent), 0);
    TimeSource_Start(b);
    EXPECT_EQ(TimeSource_GetRepsRemaining(b), 5);
}

TEST_F(TimeSources, RefusalsPrintTheirLineAndChangeNothing)
{
    const int32_t parent = Started(k_TimeSourceRealTimeRoot, 1, k_seconds, "p");
    Started(parent, 1, k_seconds, "c");
    struct Case {
        const char* what;
        std::function<void()> op;
        const char* line;
    };
    const Case cases[] = {
        {"unknown id", [] { TimeSource_Start(77); }, "Error: Index 77 does not correspond to an existing time source\n"},
        {"a source with children",
         [&] { TimeSource_Destroy(parent); },
         "Error: Cannot destroy the time source (index 3) until its children have been destroyed\n"},
        {"a built-in source", [] { TimeSource_Destroy(0); }, "Error: Cannot destroy a built-in time source\n"},
        {"stateless root", [] { TimeSource_Pause(0); },
         "Error: Cannot change the state of a stateless built-in time source\n"},
        {"stop a root", [] { TimeSource_Stop(1); }, "Error: Cannot stop a built-in time source\n"},
        {"reset a root", [] { TimeSource_Reset(1); }, "Error: Cannot reset a built-in time source\n"},
        {"cancel a script source", [&] { TimeSource_CallCancel(parent); },
         "Error: Index 3 does not correspond to an existing time source\n"},
        {"cancel the call_later root", [] { TimeSource_CallCancel(2); },
         "Error: Cannot destroy a built-in time source\n"},
        {"the call_later root is not in the map", [] { TimeSource_GetState(2); },
         "Error: Index 2 does not correspond to an existing time source\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.clear();
        c.op();
        EXPECT_EQ(console, c.line);
    }
    EXPECT_TRUE(TimeSource_Exists(parent));
    EXPECT_EQ(TimeSources_Count(), 2);

    // The tree form destroys what the plain form refused; on a root it empties the root and
    // the root's id goes.
    TimeSource_DestroyTree(parent);
    EXPECT_FALSE(TimeSource_Exists(parent));
    Started(k_TimeSourceRealTimeRoot, 1, k_seconds, "q");
    TimeSource_DestroyTree(k_TimeSourceRealTimeRoot);
    EXPECT_TRUE(TimeSource_RealTimeRoot().m_children.empty());
    EXPECT_FALSE(TimeSource_Exists(k_TimeSourceRealTimeRoot));
    EXPECT_EQ(TimeSources_Count(), 0);
}

TEST_F(TimeSources, ConfigurationErrorsAreRaisedAndLeaveNoSource)
{
    // Runtime errors throw, as they do once the game runs.
    SetRaiseErrorHandler([](const char* message) { throw_script_error(message); });
    Val f = Callback("f");
    Val text("not an array");
    struct Case {
        int32_t units;
        const RValue* callback;
        const RValue* args;
        int64_t reps;
        int32_t expiry;
        const char* message;
    };
    Val not_callable("f");
    const Case cases[] = {
        {2, &f.v, nullptr, 1, k_after, "Illegal time source unit type: 2"},
        {k_seconds, &not_callable.v, nullptr, 1, k_after, "Time source callback must be a method or function"},
        {k_seconds, &f.v, &text.v, 1, k_after, "Time source callback arguments must be an array"},
        {k_seconds, &f.v, nullptr, 0, k_after, "Illegal time source repetition value: 0"},
        {k_seconds, &f.v, nullptr, -2, k_after, "Illegal time source repetition value: -2"},
        {k_seconds, &f.v, nullptr, 1, 2, "Illegal time source expiry type: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            TimeSource_Create(0, 1, c.units, *c.callback, c.args, c.reps, c.expiry);
            ADD_FAILURE() << "no error";
        } catch (const QJKNLException& e) {
            EXPECT_STREQ(RValue_GetTextOrEmpty(&e.Value()), c.message);
        }
        EXPECT_TRUE(TimeSource_RealTimeRoot().m_children.empty());
    }
    SetRaiseErrorHandler(scripttest::CaptureError);
}

TEST_F(TimeSources, ArgumentsAreCopiedWhenConfiguredAndPassedAtEveryFiring)
{
    Val args = Val::Array({Val(4), Val(2)});
    const int32_t id = TimeSource_Create(0, 1, k_frames, Callback("f").v, &args.v, 2, k_after);
    args.v.arr->m_items[0].real = 99;  // the source keeps its own copy
    TimeSource_Start(id);
    Tick(1);
    Tick(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].second.args, (std::vector<double>{4, 2}));
    EXPECT_EQ(calls[1].second.args, (std::vector<double>{4, 2}));

    // Reconfiguring from its own callback replaces arguments and callback for the next firing.
    const int32_t again = Started(0, 1, k_frames, "g", -1);
    actions["g"] = [&] {
        Val next = Val::Array({Val(7)});
        TimeSource_Reconfigure(again, 1, k_frames, Callback("h").v, &next.v, -1, k_after);
        TimeSource_Start(again);
    };
    Tick(1);
    Tick(1);
    EXPECT_EQ(TicksOf("g"), (std::vector<int>{3}));
    ASSERT_EQ(TicksOf("h"), (std::vector<int>{4}));
    EXPECT_EQ(calls.back().second.args, (std::vector<double>{7}));
}

TEST_F(TimeSources, ABoundMethodRunsWithItsOwnSelf)
{
    QJObjectBase* bound = NewStruct();
    Val method = Callback("bound");
    static_cast<CScriptRef*>(method.v.obj)->m_bound_self.obj = bound;
    static_cast<CScriptRef*>(method.v.obj)->m_bound_self.kind = uint32_t(RValueKind::Object);
    TimeSource_CallLater(1, k_frames, method.v, false);
    Tick(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second.self, bound);
}

}  // namespace
