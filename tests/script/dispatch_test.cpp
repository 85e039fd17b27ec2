// Event dispatch: the event found in the instance's own definition (inherited ones merged),
// self and other and the error context for the run, the nesting limit, the room-change gate,
// the pass over the room, the top-level handler and timeline moments.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/errors_display.h"
#include "engine/core/exception.h"
#include "engine/script/code_entries.h"
#include "engine/script/dispatch.h"
#include "engine/script/dispatch_inline.h"
#include "engine/script/dispatch_objects.h"
#include "engine/script/profile_sections.h"
#include "tests/script/script_fixture.h"

using namespace scripttest;

namespace {

struct EventRun {
    CInstance* self;
    CInstance* other;
    ErrorContext context;
    const char* code;
};
std::vector<EventRun> g_runs;
int g_recursions = 0;

void record(const char* code, CInstance* self, CInstance* other)
{
    g_runs.push_back({self, other, Error_Context(), code});
}

void knl_Object_oCard_Step_0(CInstance* self, CInstance* other) { record("oCard step", self, other); }
void knl_Object_oBase_Create_0(CInstance* self, CInstance* other) { record("oBase create", self, other); }
void knl_Object_oAny_Event(CInstance* self, CInstance* other) { record("any", self, other); }

// Performs itself again: an event that never stops nesting.
void knl_Object_oLoop_Other_10(CInstance* self, CInstance* other)
{
    ++g_recursions;
    record("loop", self, other);
    PerformEvent(self, other, self->m_object_index, 7, 10);
}

// Destroys its own instance and the next one in the room.
void knl_Object_oBomb_Step_0(CInstance* self, CInstance* other);

RValue& knl_Script_moment_script(CInstance* self, CInstance* other, RValue& result, int argc, RValue**)
{
    record(argc == 0 ? "moment script" : "moment script with arguments", self, other);
    return result;
}

class OneScript : public ICompiledScripts {
public:
    bool entry(int32_t index, const char** name, KnlScriptFn* function) override
    {
        if (index != 0) return false;
        *name = "knl_Script_moment_script";
        *function = knl_Script_moment_script;
        return true;
    }
    void run_global_script(int32_t) override {}
};

bool g_room_persistent = false;
bool room_persistent() { return g_room_persistent; }

struct Moment {
    uintptr_t entry;
    int32_t step;
};
std::vector<Moment> g_moments;
bool timeline_moment(int32_t timeline, int32_t moment, uintptr_t* entry, int32_t* step)
{
    if (timeline != 3 || moment < 0 || moment >= int32_t(g_moments.size())) return false;
    *entry = g_moments[size_t(moment)].entry;
    *step = g_moments[size_t(moment)].step;
    return true;
}

class Dispatch : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        g_runs.clear();
        g_recursions = 0;
        g_room_persistent = false;
        EventDispatch_Reset();
        EventDispatch_SetHooks({room_persistent, timeline_moment});
        Error_Context() = ErrorContext{-7, -7, -7, 0, nullptr, false};

        base.m_name = "oBase";
        base.m_index = 0;
        card.m_name = "oCard";
        card.m_index = 1;
        card.m_parent = &base;
        loop.m_index = 2;
        bomb.m_index = 4;
        base.SetEvent(0, 0, &base_create);
        card.SetEvent(3, 0, &card_step);
        card.SetEvent(0, 0, &base_create);  // inherited: merged into the child at load
        loop.SetEvent(7, 10, &loop_event);
        bomb.SetEvent(3, 0, &bomb_step);
        for (CObjectDef* o : {&base, &card, &loop, &bomb}) Object_Register(o);
    }
    void TearDown() override
    {
        Object_ClearTable();
        EventDispatch_Reset();
        EventDispatch_SetHooks({});
        Error_ResetState();
        ScriptTest::TearDown();
    }

    CCode card_step_code{"knl_Object_oCard_Step_0", reinterpret_cast<CodeFunction>(knl_Object_oCard_Step_0), 0};
    CCode base_create_code{"knl_Object_oBase_Create_0", reinterpret_cast<CodeFunction>(knl_Object_oBase_Create_0), 0};
    CCode loop_code{"knl_Object_oLoop_Other_10", reinterpret_cast<CodeFunction>(knl_Object_oLoop_Other_10), 0};
    CCode bomb_code{"knl_Object_oBomb_Step_0", reinterpret_cast<CodeFunction>(knl_Object_oBomb_Step_0), 0};
    CEvent card_step{&card_step_code, 1};
    CEvent base_create{&base_create_code, 0};
    CEvent loop_event{&loop_code, 2};
    CEvent bomb_step{&bomb_code, 4};
    CObjectDef base, card, loop, bomb;
};

void knl_Object_oBomb_Step_0(CInstance* self, CInstance* other)
{
    record("bomb", self, other);
    self->m_inst_flags |= k_InstDeletedFlag;
    if (CInstance* next = Variable_InstanceWorld()->find_instance(self->m_id + 1))
        next->m_inst_flags |= k_InstDeletedFlag;
}

TEST_F(Dispatch, RunsTheEventWithSelfOtherAndItsContext)
{
    CInstance* inst = world.Add(100001, 1);
    CInstance* caller = world.Add(100002, 0);
    PerformEvent(inst, caller, 1, 3, 0);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_STREQ(g_runs[0].code, "oCard step");
    EXPECT_EQ(g_runs[0].self, inst);
    EXPECT_EQ(g_runs[0].other, caller);
    EXPECT_EQ(g_runs[0].context.kind, 3);
    EXPECT_EQ(g_runs[0].context.object, 1);
    EXPECT_EQ(g_runs[0].context.subtype, 0);
    // The context in force before is back.
    EXPECT_EQ(Error_Context().kind, -7);
    EXPECT_EQ(Error_Context().object, -7);
    EXPECT_EQ(Error_Context().subtype, -7);
    EXPECT_EQ(Event_NestingDepth(), 0);
}

TEST_F(Dispatch, AnInheritedEventRunsTheParentsCodeForTheChild)
{
    CInstance* child = world.Add(100001, 1);
    // The child's own map holds the merged event: one look-up, no walk.
    PerformEvent(child, child, 1, 0, 0);
    // event_inherited passes the parent's index.
    PerformEvent(child, child, 0, 0, 0);
    ASSERT_EQ(g_runs.size(), 2u);
    for (const EventRun& run : g_runs) {
        EXPECT_STREQ(run.code, "oBase create");
        EXPECT_EQ(run.self, child);
        EXPECT_EQ(run.context.object, 0);  // the context names the parent
    }
}

TEST_F(Dispatch, WhatIsMissingRunsNothing)
{
    CInstance* inst = world.Add(100001, 1);
    CObjectDef empty;
    empty.m_index = 9;
    CEvent no_code{nullptr, 9};
    empty.SetEvent(3, 0, &no_code);
    Object_Register(&empty);
    PerformEvent(inst, inst, 77, 3, 0);  // no such object
    PerformEvent(inst, inst, 1, 3, 1);   // no such event
    PerformEvent(inst, inst, 9, 3, 0);   // an event without code
    world.room_current = false;
    PerformEvent(inst, inst, 1, 3, 0);  // no current room
    EXPECT_TRUE(g_runs.empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Dispatch, OnlyInstancesReceiveEvents)
{
    QJObjectBase* s = NewStruct();
    PerformEvent(reinterpret_cast<CInstance*>(s), nullptr, 1, 3, 0);
    PerformEvent(nullptr, nullptr, 1, 3, 0);
    EXPECT_TRUE(g_runs.empty());
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0], "Attempt to dispatch event on non-instance object");
}

TEST_F(Dispatch, TheThirtyThirdNestedEventIsRefused)
{
    CInstance* inst = world.Add(100001, 2);
    PerformEvent(inst, inst, 2, 7, 10);
    EXPECT_EQ(g_recursions, 32);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0],
              "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    EXPECT_EQ(Event_NestingDepth(), 0);
    EXPECT_EQ(Error_Context().kind, -7);
}

TEST_F(Dispatch, AThrownErrorLeavesNoDepthOrContextBehind)
{
    SetRaiseErrorHandler(nullptr);
    Error_SetScriptExceptionsLive(true);
    CInstance* inst = world.Add(100001, 2);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        g_recursions = 0;
        EXPECT_THROW(PerformEvent(inst, inst, 2, 7, 10), QJKNLException);
        // Each attempt gets its full 32 levels: the unwinding gave the depth back.
        EXPECT_EQ(g_recursions, 32);
        EXPECT_EQ(Event_NestingDepth(), 0);
        EXPECT_EQ(Error_Context().kind, -7);
    }
    Error_SetScriptExceptionsLive(false);
}

TEST_F(Dispatch, APendingRoomChangeHoldsEventsBack)
{
    CInstance* inst = world.Add(100001, 1);
    CInstance* keeper = world.Add(100002, 1);
    keeper->m_inst_flags |= k_InstPersistent;
    PendingRoom = 4;
    struct Case {
        const char* name;
        CInstance* self;
        int32_t type;
        bool room_persistent;
        bool runs;
    } cases[] = {
        {"step, persistent instance", keeper, 3, false, false},
        {"create, ordinary instance", inst, 0, false, false},
        {"create, persistent instance", keeper, 0, false, true},
        {"create, persistent room", inst, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_runs.clear();
        g_room_persistent = c.room_persistent;
        PerformEvent(c.self, c.self, 1, c.type, 0);
        EXPECT_EQ(g_runs.size(), c.runs ? 1u : 0u);
    }
}

TEST_F(Dispatch, CleanUpWaitsForTheSuppressedFlagOnly)
{
    CInstance* inst = world.Add(100001, 1);
    CCode code{"knl_Object_oCard_CleanUp_0", reinterpret_cast<CodeFunction>(knl_Object_oAny_Event), 0};
    CEvent clean_up{&code, 1};
    card.SetEvent(12, 0, &clean_up);
    PendingRoom = 2;  // no gate for clean up
    PerformEvent(inst, inst, 1, 12, 0);
    EXPECT_EQ(g_runs.size(), 1u);
    Error_SetIgnoreErrors(true);
    RaiseError("ignored");
    Error_SetIgnoreErrors(false);
    ASSERT_TRUE(Error_Suppressed());
    PerformEvent(inst, inst, 1, 12, 0);
    EXPECT_EQ(g_runs.size(), 1u);
    Error_ClearSuppressed();
}

TEST_F(Dispatch, ThePassOverTheRoomSkipsInactiveAndDestroyedInstances)
{
    CInstance* a = world.Add(100001, 1);
    CInstance* off = world.Add(100002, 1);
    off->m_inst_flags |= k_InstDeactivatedFlag;
    CInstance* bomb1 = world.Add(100003, 4);
    CInstance* victim = world.Add(100004, 1);  // destroyed by the bomb before its turn
    CInstance* d = world.Add(100005, 1);
    (void)victim;
    PerformEventAll(3, 0);
    std::vector<CInstance*> selves;
    for (const EventRun& run : g_runs) {
        selves.push_back(run.self);
        EXPECT_EQ(run.self, run.other);
    }
    EXPECT_EQ(selves, (std::vector<CInstance*>{a, bomb1, d}));

    g_runs.clear();
    PendingRoom = 1;
    PerformEventAll(3, 0);
    EXPECT_TRUE(g_runs.empty());
}

// The profiler sections the cases below opened, and the world they run in.
int g_sections = 0;
FakeWorld* g_world = nullptr;

TEST_F(Dispatch, ARunOverOneObjectsInstancesPerformsAsTheGeneralPath)
{
    // A pass finds the event and its compiled body once and performs it for each instance;
    // each case runs the general path (TryPerformEvent) and the run from a fresh start and
    // compares what the event saw and what was left behind.
    CInstance* inst = world.Add(100001, 1);
    CInstance* looper = world.Add(100002, 2);
    struct Outcome {
        std::vector<EventRun> runs;
        int recursions;
        std::vector<std::string> errors;
        ErrorContext context;
        int32_t depth;
        bool suppressed;
        int sections;
    };
    struct Case {
        const char* name;
        CInstance* self;
        const CEvent* event;
        int32_t type, subtype;
        void (*arrange)();
    } cases[] = {
        {"a compiled body", inst, &card_step, 3, 0, [] {}},
        {"the suppressed flag is cleared", inst, &card_step, 3, 0,
         [] {
             Error_SetIgnoreErrors(true);
             RaiseError("ignored");
             Error_SetIgnoreErrors(false);
         }},
        {"a pending room change", inst, &card_step, 3, 0, [] { PendingRoom = 3; }},
        {"execution off", inst, &card_step, 3, 0, [] { Code_SetExecutionEnabled(false); }},
        {"nesting to the limit", looper, &loop_event, 7, 10, [] {}},
        {"clean up while the suppressed flag is up", inst, &card_step, 12, 0,
         [] {
             Error_SetIgnoreErrors(true);
             RaiseError("ignored");
             Error_SetIgnoreErrors(false);
         }},
        {"no current room", inst, &card_step, 3, 0, [] { g_world->room_current = false; }},
        {"a profiled frame", inst, &card_step, 3, 0,
         [] {
             ProfilerActive = true;
             Code_ProfileHooks().enter = [](int32_t, int32_t) { return ++g_sections, true; };
             Code_ProfileHooks().leave = [] {};
         }},
    };
    // The ways a case runs: the general path, the run's Perform, and the run inside a scope
    // opened for it (as a pass over many instances does) called out of line and inline, the
    // outcome read once it closed.
    enum class Way { General, Run, InScope, InScopeInline };
    g_world = &world;
    auto outcome = [&](const Case& c, Way way) {
        g_runs.clear();
        g_recursions = 0;
        Errors().clear();
        c.arrange();
        if (way == Way::General) {
            TryPerformEvent(c.self, c.self, c.type, c.subtype);
        } else if (way == Way::Run) {
            FoundEventRun(c.event, c.type, c.subtype).Perform(c.self);
        } else {
            const FoundEventRun run(c.event, c.type, c.subtype);
            FoundEventRun::Scope scope(run);
            if (way == Way::InScope) run.PerformInScope(c.self, scope);
            else run.PerformInScopeInline(c.self, scope);
        }
        Outcome o{g_runs, g_recursions, Errors(), Error_Context(), Event_NestingDepth(), Error_Suppressed(), g_sections};
        PendingRoom = k_PendingRoomNone;
        Code_SetExecutionEnabled(true);
        Error_ClearSuppressed();
        world.room_current = true;
        ProfilerActive = false;
        Code_ProfileHooks() = {};
        g_sections = 0;
        return o;
    };
    const char* const way_names[] = {"the general path", ", the run", ", in a scope", ", in a scope inline"};
    for (const Case& c : cases)
        for (Way way : {Way::Run, Way::InScope, Way::InScopeInline}) {
        SCOPED_TRACE(std::string(c.name) + way_names[int(way)]);
        const Outcome want = outcome(c, Way::General), got = outcome(c, way);
        ASSERT_EQ(got.runs.size(), want.runs.size());
        for (size_t i = 0; i < want.runs.size(); ++i) {
            EXPECT_EQ(got.runs[i].self, want.runs[i].self);
            EXPECT_EQ(got.runs[i].other, want.runs[i].other);
            EXPECT_STREQ(got.runs[i].code, want.runs[i].code);
            EXPECT_EQ(got.runs[i].context.kind, want.runs[i].context.kind);
            EXPECT_EQ(got.runs[i].context.object, want.runs[i].context.object);
            EXPECT_EQ(got.runs[i].context.subtype, want.runs[i].context.subtype);
        }
        EXPECT_EQ(got.recursions, want.recursions);
        EXPECT_EQ(got.errors, want.errors);
        EXPECT_EQ(got.context.kind, want.context.kind);
        EXPECT_EQ(got.depth, want.depth);
        EXPECT_EQ(got.suppressed, want.suppressed);
        EXPECT_EQ(got.sections, want.sections);
    }
    // The cases ran something: the compiled body with its context, the nesting to its limit,
    // the body of a profiled frame as a section of its own.
    for (Way way : {Way::Run, Way::InScope, Way::InScopeInline}) {
        const Outcome body = outcome(cases[0], way);
        ASSERT_EQ(body.runs.size(), 1u);
        EXPECT_EQ(body.runs[0].context.kind, 3);
        EXPECT_EQ(body.runs[0].context.object, 1);
        EXPECT_EQ(outcome(cases[4], way).recursions, 32);
        EXPECT_EQ(outcome(cases[7], way).sections, 1);
    }
}

TEST_F(Dispatch, AScopeServesManyInstancesInTurnAndOpensAtTheLimitWithoutTheContext)
{
    CInstance* first = world.Add(100001, 1);
    CInstance* second = world.Add(100002, 1);
    const FoundEventRun run(&card_step, 3, 0);
    {
        FoundEventRun::Scope scope(run);
        EXPECT_EQ(Event_NestingDepth(), 1);
        run.PerformInScope(first, scope);
        run.PerformInScope(second, scope);
    }
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].self, first);
    EXPECT_EQ(g_runs[1].self, second);
    EXPECT_EQ(g_runs[1].other, second);
    EXPECT_EQ(g_runs[1].context.kind, 3);
    EXPECT_EQ(g_runs[1].context.object, 1);
    EXPECT_EQ(Event_NestingDepth(), 0);
    EXPECT_EQ(Error_Context().kind, -7);

    // A scope opened past the nesting limit (thirty-two scopes held inside one another, with
    // no instance run in them) refuses each instance with the error, raised in the context
    // around it, and runs nothing.
    g_runs.clear();
    struct Holding {
        static void hold(const FoundEventRun& outer, const FoundEventRun& run, CInstance* self, int levels)
        {
            if (levels == 0) {
                FoundEventRun::Scope scope(run);
                run.PerformInScope(self, scope);
                run.PerformInScope(self, scope);
                EXPECT_EQ(Error_Context().kind, 7);  // the outer scopes' event's, not the step's
                return;
            }
            FoundEventRun::Scope scope(outer);
            hold(outer, run, self, levels - 1);
        }
    };
    const FoundEventRun outer(&loop_event, 7, 10);
    Holding::hold(outer, run, first, 32);
    EXPECT_TRUE(g_runs.empty());
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[1],
              "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    EXPECT_EQ(Event_NestingDepth(), 0);
}

bool g_handled = false;
int32_t g_handled_depth = -1, g_handled_kind = 0;
bool handled_hook(const RValue&, RValue* result)
{
    g_handled = true;
    g_handled_depth = Event_NestingDepth();
    g_handled_kind = Error_Context().kind;
    value_from_real(result, 5);
    return true;
}
struct ProcessEnded {
    int code;
};
void end_process(int code) { throw ProcessEnded{code}; }

TEST_F(Dispatch, TheTopLevelHandsAnExceptionToTheUncaughtHandler)
{
    SetRaiseErrorHandler(nullptr);
    Error_SetScriptExceptionsLive(true);
    Exception_SetUnhandledHook(handled_hook);
    Exception_SetExitHook(end_process);
    g_handled = false;
    CInstance* inst = world.Add(100001, 2);
    TryPerformEvent(nullptr, nullptr, 7, 10);  // nothing for a null self
    try {
        TryPerformEvent(inst, inst, 7, 10);
        ADD_FAILURE() << "the uncaught handler ends the process";
    } catch (const ProcessEnded& e) {
        EXPECT_EQ(e.code, 5);
    }
    EXPECT_TRUE(g_handled);
    EXPECT_EQ(Event_NestingDepth(), 0);
    // The handler runs with the level and context around the event, here as from a scope
    // that a pass holds open over many instances.
    EXPECT_EQ(g_handled_depth, 0);
    EXPECT_EQ(g_handled_kind, -7);
    // The same from the scope's run called out of line and inline.
    for (bool inline_call : {false, true}) {
        SCOPED_TRACE(inline_call ? "inline" : "out of line");
        g_handled = false;
        g_handled_depth = -1;
        g_handled_kind = 0;
        Error_SetIgnoreErrors(false);  // as the handler left it
        const FoundEventRun run(&loop_event, 7, 10);
        {
            FoundEventRun::Scope scope(run);
            try {
                if (inline_call) run.PerformInScopeInline(inst, scope);
                else run.PerformInScope(inst, scope);
                ADD_FAILURE() << "the uncaught handler ends the process";
            } catch (const ProcessEnded& e) {
                EXPECT_EQ(e.code, 5);
            }
            EXPECT_EQ(Event_NestingDepth(), 1);
        }
        EXPECT_TRUE(g_handled);
        EXPECT_EQ(g_handled_depth, 0);
        EXPECT_EQ(g_handled_kind, -7);
        EXPECT_EQ(Event_NestingDepth(), 0);
        EXPECT_EQ(Error_Context().kind, -7);
    }
    Exception_SetUnhandledHook(nullptr);
    Exception_SetExitHook(nullptr);
    Error_SetIgnoreErrors(false);
    Error_SetScriptExceptionsLive(false);
}

TEST_F(Dispatch, ATimelineMomentRunsItsEventOrScript)
{
    ScriptRecord record{true, "knl_Script_moment_script", 0};
    ASSERT_TRUE(Script_Load(&record, 1));
    OneScript compiled;
    ASSERT_TRUE(Script_Prepare(compiled));
    CInstance* inst = world.Add(100001, 1);
    g_moments = {{reinterpret_cast<uintptr_t>(&card_step), 30}, {2 * 0 + 1, 60}, {0, 90}};
    TimeLine_PerformMoment(inst, inst, 3, 0);
    TimeLine_PerformMoment(inst, inst, 3, 1);
    TimeLine_PerformMoment(inst, inst, 3, 2);  // a moment without an entry
    TimeLine_PerformMoment(inst, inst, 3, 5);  // outside the list
    TimeLine_PerformMoment(inst, inst, 8, 0);  // no such timeline
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_STREQ(g_runs[0].code, "oCard step");
    EXPECT_STREQ(g_runs[1].code, "moment script");
    EXPECT_EQ(g_runs[1].context.kind, k_ErrorContextTimeline);
    EXPECT_EQ(g_runs[1].context.object, 3);
    EXPECT_EQ(g_runs[1].context.subtype, 60);
    EXPECT_EQ(Error_Context().kind, -7);

    g_runs.clear();
    PendingRoom = 0;
    TimeLine_PerformMoment(inst, inst, 3, 0);
    EXPECT_TRUE(g_runs.empty());
}

} // namespace
