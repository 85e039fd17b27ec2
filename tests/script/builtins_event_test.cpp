// Event and alarm built-ins: user events, events of other objects, the parent's version of
// the running event, and the alarm index range.
#include <string>
#include <vector>

#include "engine/script/code_entries.h"
#include "engine/script/builtins_event.h"
#include "tests/script/builtins_misc_fixture.h"

using namespace misctest;

namespace {

std::vector<std::string> g_log;

void knl_Object_oBase_Other_13(CInstance*, CInstance*) { g_log.push_back("base user 3"); }
void knl_Object_oBase_Step_0(CInstance*, CInstance*) { g_log.push_back("base step"); }
void knl_Object_oChild_Step_0(CInstance* self, CInstance* other)
{
    g_log.push_back("child step");
    Event_Inherited(self, other);
}

class Events : public MiscTest {
protected:
    void SetUp() override
    {
        MiscTest::SetUp();
        g_log.clear();
        base.m_name = "oBase";
        base.m_index = 0;
        child.m_name = "oChild";
        child.m_index = 1;
        child.m_parent = &base;
        base.SetEvent(7, 13, &base_user3);
        base.SetEvent(3, 0, &base_step);
        child.SetEvent(3, 0, &child_step);
        child.SetEvent(7, 13, &base_user3);
        Object_Register(&base);
        Object_Register(&child);
        self_->m_object_index = 1;
    }
    CCode user3_code{"knl_Object_oBase_Other_13", reinterpret_cast<CodeFunction>(knl_Object_oBase_Other_13), 0};
    CCode base_step_code{"knl_Object_oBase_Step_0", reinterpret_cast<CodeFunction>(knl_Object_oBase_Step_0), 0};
    CCode child_step_code{"knl_Object_oChild_Step_0", reinterpret_cast<CodeFunction>(knl_Object_oChild_Step_0), 0};
    CEvent base_user3{&user3_code, 0};
    CEvent base_step{&base_step_code, 0};
    CEvent child_step{&child_step_code, 1};
    CObjectDef base, child;
};

TEST_F(Events, UserEventRunsOtherEventTenPlusN)
{
    Call("event_user", {3});
    Call("event_user", {2});  // no such event: nothing runs
    EXPECT_EQ(g_log, std::vector<std::string>{"base user 3"});
}

TEST_F(Events, PerformAndPerformObject)
{
    Call("event_perform", {3, 0});
    Call("event_perform_object", {0, 3, 0});
    EXPECT_EQ(g_log, (std::vector<std::string>{"child step", "base step", "base step"}));
}

TEST_F(Events, InheritedRunsTheParentsVersionOfTheRunningEvent)
{
    PerformEvent(self_, self_, 1, 3, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child step", "base step"}));
}

TEST_F(Events, InheritedOutsideAnObjectsEventIsAnError)
{
    Error_Context() = ErrorContext{3, 0, 55, 0, nullptr, false};
    Call("event_inherited");
    EXPECT_EQ(LastError(), "Attempt to dispatch event on non-instance object");
}

TEST_F(Events, AlarmsOutsideTheRangeAreIgnored)
{
    Call("alarm_set", {4, 30});
    EXPECT_DOUBLE_EQ(Call("alarm_get", {4}).Num(), 30);
    Call("alarm_set", {12, 99});
    for (int i = 0; i < 12; ++i) EXPECT_NE(self_->GetAlarm(i), 99);
    EXPECT_DOUBLE_EQ(Call("alarm_get", {12}).Num(), -1);
    EXPECT_DOUBLE_EQ(Call("alarm_get", {-1}).Num(), -1);
}

TEST_F(Events, PerformAsyncQueuesTheMap)
{
    static int32_t queued[2] = {0, 0};
    Misc_Hooks().async_queue_event = [](int32_t subtype, int32_t map) {
        queued[0] = subtype;
        queued[1] = map;
    };
    Call("event_perform_async", {72, 5});
    EXPECT_EQ(queued[0], 72);
    EXPECT_EQ(queued[1], 5);
}

} // namespace
