// A small game: a data file written by datapack from a manifest, compiled event functions
// here, and a few frames of the update's event passes with their log checked line by line.
#include <json-c/json.h>

#include "engine/core/errors_display.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/game_data.h"
#include "engine/object/instance_commands.h"
#include "engine/object/room_commands.h"
#include "engine/script/code_entries.h"
#include "object_test_support.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

namespace {

constexpr const char* k_manifest = R"({
  "game": {"name": "objects"},
  "objects": [
    {"index": 0, "name": "oParent", "events": [{"event": "Step", "number": 0}, {"event": "Alarm", "number": 0}]},
    {"index": 1, "name": "oChild", "parent": "oParent"},
    {"index": 2, "name": "oMover", "sprite": 0,
     "events": [{"event": "Step", "number": 0}, {"event": "Other", "number": 0}, {"event": "Other", "number": 1}]},
    {"index": 3, "name": "oGame", "events": [{"event": "Step", "number": 0}, {"event": "Step", "number": 2}]}
  ]
})";

std::vector<std::string> g_log;
int g_frame = 0;
CInstance* g_first_game = nullptr;
RoomStandIn* g_room = nullptr;

void log_event(CInstance* self, const char* what)
{
    g_log.push_back(std::to_string(g_frame) + " " + what + " " + Object_GetName(self->m_object_index) +
                    " owner=" + Object_GetName(Error_Context().object));
}

void parent_step(CInstance* self, CInstance*) { log_event(self, "step"); }
void parent_alarm(CInstance* self, CInstance*) { log_event(self, "alarm0"); }
// Runs in every oMover step when set.
void (*g_mover_step_hook)(CInstance* self) = nullptr;
void mover_step(CInstance* self, CInstance*)
{
    log_event(self, "step");
    if (g_mover_step_hook != nullptr) g_mover_step_hook(self);
    Instance_SetPosition(self, self->m_x + 60, self->m_y);
}
void mover_outside(CInstance* self, CInstance*) { log_event(self, "outside"); }
void mover_boundary(CInstance* self, CInstance*) { log_event(self, "boundary"); }
void game_step(CInstance* self, CInstance*)
{
    log_event(self, "step");
    if (self != g_first_game) return;
    if (g_frame == 1) {
        // Made during the step stage: skipped by it, but in the end step of this frame.
        g_room->CreateInstance(0, 0, 3);
        g_log.push_back("1 created oGame");
    }
    if (g_frame == 2) {
        self->m_inst_flags |= k_IfDeleted;
        // The destroyed instance stays readable until its event returns.
        g_log.push_back("2 after destroy x=" + std::to_string(int(self->m_x)));
    }
}
void game_end_step(CInstance* self, CInstance*)
{
    log_event(self, "endstep");
    if (g_frame == 3) Game_End(0, nullptr);
}

const CompiledFunctionRow k_rows[] = {
    {"knl_Object_oParent_Step_0", reinterpret_cast<KnlFunction>(&parent_step)},
    {"knl_Object_oParent_Alarm_0", reinterpret_cast<KnlFunction>(&parent_alarm)},
    {"knl_Object_oMover_Step_0", reinterpret_cast<KnlFunction>(&mover_step)},
    {"knl_Object_oMover_Other_0", reinterpret_cast<KnlFunction>(&mover_outside)},
    {"knl_Object_oMover_Other_1", reinterpret_cast<KnlFunction>(&mover_boundary)},
    {"knl_Object_oGame_Step_0", reinterpret_cast<KnlFunction>(&game_step)},
    {"knl_Object_oGame_Step_2", reinterpret_cast<KnlFunction>(&game_end_step)},
};

datapack::Manifest g_manifest;

bool row_of(int32_t number, const char** name, CodeFunction* function)
{
    if (number < 0 || size_t(number) >= g_manifest.functions.size()) return false;
    const std::string& wanted = g_manifest.functions[size_t(number)].name;
    for (const CompiledFunctionRow& r : k_rows) {
        if (wanted != r.name) continue;
        *name = r.name;
        *function = reinterpret_cast<CodeFunction>(r.function);
        return true;
    }
    return false;
}

class FixtureGameTest : public ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        Code_End();
        ResetChunkReaders();
        Object_RegisterReader();
        DataFile_Hooks() = DataFileHooks{};
        CompiledGame_Hooks() = CompiledGameHooks{};
        CodeTable_SetFunctionSource(CodeFunctionSource{row_of, nullptr});
        g_log.clear();
        g_frame = 0;
        g_room = m_room;
        g_mover_step_hook = nullptr;
        RoomCommands_Reset();
        Room_PendingCode() = -1;
    }
    void TearDown() override
    {
        Code_End();
        ResetChunkReaders();
        CodeTable_SetFunctionSource(CodeFunctionSource{});
        Room_PendingCode() = -1;
        ObjectWorldTest::TearDown();
    }

    // The fixture's data file built from its manifest, its code and game data loaded.
    void load_fixture()
    {
        std::string error;
        ASSERT_TRUE(datapack::parse_manifest(k_manifest, g_manifest, &error)) << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(datapack::build_data_file(g_manifest, &bytes, &error)) << error;
        ASSERT_TRUE(DataFile_SetData(bytes.data(), uint32_t(bytes.size())));
        ASSERT_TRUE(Code_Load(GameData().data, GameData().size));
        ASSERT_TRUE(LoadGameData());
    }

    // The update's event stages in their order, the deferred flush after each.
    void frame()
    {
        ++g_frame;
        Run_DeliverStepEvent(1);
        Object_ProcessDeferred();
        Run_StepTimeLines();
        Object_ProcessDeferred();
        Run_DeliverAlarms();
        Object_ProcessDeferred();
        Run_DeliverStepEvent(0);
        Object_ProcessDeferred();
        Run_DeliverOutsideEvents();
        Object_ProcessDeferred();
        Run_DeliverStepEvent(2);
        Object_ProcessDeferred();
        m_room->RemoveDeadInstances();
    }
};

TEST_F(FixtureGameTest, EventsRunInFrameOrderUntilTheGameEnds)
{
    load_fixture();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ObjectRaisedErrors().empty()) << ObjectRaisedErrors()[0];
    ASSERT_EQ(Object_FindByName("oChild"), 1);
    EventLists_Build();

    m_sprites.sprites[0] = box_sprite(0, 0, 15, 15);
    CInstance* parent = make(0, 10, 10);
    CInstance* child = make(1, 20, 20);
    make(2, 130, 10);
    g_first_game = make(3);
    parent->SetAlarm(0, 2);
    child->SetAlarm(0, 2);

    testing::internal::CaptureStdout();
    for (int i = 0; i < 6 && Room_PendingCode() == -1; ++i) frame();
    const std::string out = testing::internal::GetCapturedStdout();

    const std::vector<std::string> expected = {
        "1 step oParent owner=oParent",
        "1 step oChild owner=oParent",
        "1 step oMover owner=oMover",
        "1 step oGame owner=oGame",
        "1 created oGame",
        "1 boundary oMover owner=oMover",
        "1 endstep oGame owner=oGame",
        "1 endstep oGame owner=oGame",
        "2 alarm0 oParent owner=oParent",
        "2 alarm0 oChild owner=oParent",
        "2 step oParent owner=oParent",
        "2 step oChild owner=oParent",
        "2 step oMover owner=oMover",
        "2 step oGame owner=oGame",
        "2 after destroy x=0",
        "2 step oGame owner=oGame",
        "2 outside oMover owner=oMover",
        "2 boundary oMover owner=oMover",
        "2 endstep oGame owner=oGame",
        "3 step oParent owner=oParent",
        "3 step oChild owner=oParent",
        "3 step oMover owner=oMover",
        "3 step oGame owner=oGame",
        "3 boundary oMover owner=oMover",
        "3 endstep oGame owner=oGame",
    };
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(g_frame, 3);
    EXPECT_EQ(Room_PendingCode(), -100);
    EXPECT_EQ(out, "###game_end###0\n");
    EXPECT_EQ(m_room->active_count(), 4);
}

} // namespace

// A step pass looks each object's event up once for its instances; an instance whose object
// an earlier event of the pass changed runs its new object's event.
TEST_F(FixtureGameTest, AnInstanceChangedDuringTheStepPassRunsItsNewObjectsStep)
{
    load_fixture();
    ASSERT_FALSE(HasFatalFailure());
    EventLists_Build();

    m_sprites.sprites[0] = box_sprite(0, 0, 15, 15);
    static CInstance* second = nullptr;
    make(2, 10, 10);
    second = make(2, 10, 200);
    g_mover_step_hook = [](CInstance* self) {
        if (self != second) Instance_ChangeObject(second, 1, false);
    };
    ++g_frame;
    Run_DeliverStepEvent(0);
    Object_ProcessDeferred();
    const std::vector<std::string> expected = {
        "1 step oMover owner=oMover",
        "1 step oChild owner=oParent",
    };
    EXPECT_EQ(g_log, expected);
    g_mover_step_hook = nullptr;
}
