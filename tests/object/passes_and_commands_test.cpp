// Timelines, alarms, view events and async delivery on hand-built objects; the room and
// game commands, the console writer and the game-function registrar.
#include "engine/object/room_commands.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/code_entries.h"
#include "object_test_support.h"

namespace {

std::vector<std::string> g_log;
void logger(CInstance* self, CInstance*) { g_log.push_back(self != nullptr ? std::to_string(self->m_id) : "global"); }

// One event function behind every code number; the number says what it logs.
bool any_row(int32_t number, const char** name, CodeFunction* function)
{
    static const char* const names[] = {"knl_Object_a", "knl_Object_b", "knl_Object_c", "knl_Object_d"};
    if (number < 0 || number > 3) return false;
    *name = names[number];
    *function = reinterpret_cast<CodeFunction>(&logger);
    return true;
}

class PassesTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        CodeTable_SetFunctionSource(CodeFunctionSource{any_row, nullptr});
        g_log.clear();
        Room_PendingCode() = -1;
    }
    void TearDown() override
    {
        CodeTable_SetFunctionSource(CodeFunctionSource{});
        Room_PendingCode() = -1;
        ObjectWorldTest::TearDown();
    }
    void with_events(std::vector<datapack::ObjectEventSpec> events)
    {
        load({object_spec("oA", -1, std::move(events))});
        EventLists_Build();
    }
};

TEST_F(PassesTest, AlarmsCountDownAndFireOnce)
{
    with_events({{2, 0, 0, false}});
    CInstance* a = make(0);
    CInstance* b = make(0);
    a->SetAlarm(0, 1);
    b->SetAlarm(0, 0);
    for (int i = 0; i < 3; ++i) Run_DeliverAlarms();
    EXPECT_EQ(g_log, std::vector<std::string>{std::to_string(a->m_id)});
    EXPECT_EQ(a->GetAlarm(0), -1);
    EXPECT_EQ(b->GetAlarm(0), -1);
}

TEST_F(PassesTest, TimelinesRunTheMomentsTheyPass)
{
    with_events({});
    auto* t = new CTimeLine();
    t->AddMomentScript(0, 1);
    t->AddMomentScript(30, 2);
    EXPECT_EQ(t->GetMomentCount(), 2);
    t->AddMomentScript(30, 3);  // a moment at that step already exists
    EXPECT_EQ(t->GetMomentEvent(1), uintptr_t(2 * 2 + 1));
    t->SetMomentScript(30, 3);
    EXPECT_EQ(t->GetMomentEvent(1), uintptr_t(3 * 2 + 1));
    EXPECT_EQ(t->FirstMomentAtOrAfter(31), 2);
    EXPECT_EQ(t->LastMomentAtOrBefore(-1), -1);
    EXPECT_EQ(t->GetMomentTime(5), 0);
    t->DeleteMoment(15);
    EXPECT_EQ(t->GetMomentCount(), 2);
    int32_t index = TimeLine_Add(t);

    // Event moments at 0 and 30 run backwards from 35: the moment at 30 in the pass from 30
    // to 29, the one at 0 in the pass from 0 to -1.
    auto* back = new CTimeLine();
    back->AddMomentEvent(30, new CEvent(new CCode(0, 0), -1));
    back->AddMomentEvent(0, new CEvent(new CCode(0, 0), -1));
    int32_t back_index = TimeLine_Add(back);
    CInstance* a = make(0);
    a->m_inst_flags |= k_IfTimelineRunning;
    Instance_SetPathField(a, PathField::TimelineIndex, back_index);
    Instance_SetPathField(a, PathField::TimelinePosition, 35);
    Instance_SetPathField(a, PathField::TimelineSpeed, -1);
    std::vector<float> fired_from;
    for (int pass = 0; pass < 40; ++pass) {
        float before = Instance_PathRecord(a)->timeline_position;
        size_t logged = g_log.size();
        Run_StepTimeLines();
        if (g_log.size() != logged) fired_from.push_back(before);
        EXPECT_FLOAT_EQ(Instance_PathRecord(a)->timeline_prev_position, before);
    }
    EXPECT_EQ(fired_from, (std::vector<float>{30, 0}));
    EXPECT_FLOAT_EQ(Instance_PathRecord(a)->timeline_position, -5.0f);
    Instance_SetPathField(a, PathField::TimelineIndex, index);

    // Looping forwards wraps past the last moment.
    Instance_SetPathField(a, PathField::TimelinePosition, 30);
    Instance_SetPathField(a, PathField::TimelineSpeed, 1);
    a->m_inst_flags |= k_IfTimelineLoops;
    Run_StepTimeLines();
    EXPECT_FLOAT_EQ(Instance_PathRecord(a)->timeline_position, 0.0f);
}

TEST_F(PassesTest, OutsideAndBoundaryViewEvents)
{
    m_sprites.sprites[0] = box_sprite(0, 0, 9, 9);
    datapack::ObjectSpec o = object_spec("oA", -1, {{7, 40, 0, false}, {7, 50, 1, false}});
    o.sprite = 0;
    load({o, object_spec("oPoint", -1, {{7, 40, 2, false}, {7, 50, 3, false}})});
    EventLists_Build();
    m_room->m_views_enabled = true;
    m_room->SetView(0, true, true, 0, 0, 100, 100);
    CInstance* inside = make(0, 10, 10);
    CInstance* straddling = make(0, 95, 10);
    CInstance* outside = make(0, 150, 10);
    CInstance* point_out = make(1, 120, 5);
    make(1, 50, 50);  // a point inside: nothing, and never a boundary event without a shape
    Run_DeliverOutsideEvents();
    const std::vector<std::string> want = {std::to_string(outside->m_id), std::to_string(point_out->m_id),
                                           std::to_string(straddling->m_id)};
    EXPECT_EQ(g_log, want);
    (void)inside;
}

TEST_F(PassesTest, OnlyDeliveredAsyncSubtypesReachTheInstances)
{
    with_events({{7, 62, 0, false}, {7, 65, 1, false}});
    make(0);
    Run_DeliverAsyncEvent(62);
    Run_DeliverAsyncEvent(65);
    EXPECT_EQ(g_log.size(), 1u);
}

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RoomCommands_Reset();
        RoomCommand_Hooks() = RoomCommandHooks{};
        RoomOrder_Set({2, 0, 1}, 3);
        Room_PendingCode() = -1;
        Room_CurrentIndex() = 2;
        m_errors.clear();
        s_errors = &m_errors;
        SetRaiseErrorHandler([](const char* m) { s_errors->push_back(m); });
        CodeTable_SetFunctionSource(CodeFunctionSource{any_row, nullptr});
        g_log.clear();
    }
    void TearDown() override
    {
        SetRaiseErrorHandler(nullptr);
        CodeTable_SetFunctionSource(CodeFunctionSource{});
        RoomOrder_Set({}, 0);
        Room_PendingCode() = -1;
        Room_CurrentIndex() = -1;
        RoomCommands_Reset();
        Game_SetEndScripts({});
    }
    std::vector<std::string> m_errors;
    static std::vector<std::string>* s_errors;
};
std::vector<std::string>* CommandsTest::s_errors = nullptr;

TEST_F(CommandsTest, RoomOrderAndMissingRooms)
{
    EXPECT_EQ(RoomCmd_Next(0), 1);
    EXPECT_EQ(RoomCmd_Next(1), -1);
    EXPECT_EQ(RoomCmd_Previous(2), -1);
    Room_Goto(0);
    EXPECT_EQ(Room_PendingCode(), 0);
    Room_Goto(7);
    EXPECT_EQ(Room_PendingCode(), -400);
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], "Unexisting room number: 7");
    Room_PendingCode() = -1;
    Room_CurrentIndex() = 1;
    Room_GotoNext();
    EXPECT_EQ(Room_PendingCode(), -400);
    EXPECT_EQ(m_errors.back(), "Moving to next room after the last room.");
}

TEST_F(CommandsTest, GameEndRunsItsScriptsOnceAndRefusesLaterRoomChanges)
{
    Game_SetEndScripts({0, 1});
    testing::internal::CaptureStdout();
    RValue code;
    value_from_real(&code, 3);
    RValue* args[] = {&code};
    Game_End(1, args);
    Game_End(0, nullptr);
    Room_Goto(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_log.size(), 2u);
    EXPECT_EQ(Room_PendingCode(), -100);
    EXPECT_EQ(out, "###game_end###3\n###game_end###3\nUnable to change room when exiting the game\n");
    EXPECT_EQ(Game_ExitCode(), 3);
}

TEST_F(CommandsTest, ConsoleFoldsLineEndsAndTheSchedulerStartsUnset)
{
    EXPECT_EQ(Console_FoldLineEnds("a\r\nb\n\rc\n"), "a\nb\nc\n");
    EXPECT_EQ(Scheduler_GetResolution(), -1);
    Scheduler_SetResolution(2);
    EXPECT_EQ(Scheduler_GetResolution(), 2);
    Game_Restart();
    EXPECT_EQ(Room_PendingCode(), -200);
}

TEST_F(CommandsTest, TheRegistrarEntersTheRoomAndGameBuiltinsInOrder)
{
    Builtin_FreeTable();
    Object_RegisterGameFunctions();
    const char* const order[] = {"room_goto", "room_goto_previous", "room_goto_next", "room_previous",
                                 "room_next", "room_restart", "game_end", "game_restart", "game_change",
                                 "sleep", "scheduler_resolution_set", "scheduler_resolution_get"};
    // The room and game rows follow the collision and instance rows, in their own order.
    int32_t base = Builtin_IndexOf("room_goto");
    ASSERT_GT(base, 0);
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(Builtin_IndexOf(order[i]), base + i) << order[i];
    const BuiltinFunction* next = Builtin_Entry(Builtin_IndexOf("room_next"));
    RValue result, arg;
    value_from_real(&arg, 2);
    value_from_undefined(&result);
    next->function(result, nullptr, nullptr, 1, &arg);
    EXPECT_DOUBLE_EQ(result.real, 0.0);
    Builtin_FreeTable();
}

} // namespace
