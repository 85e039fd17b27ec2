// A whole game through the real start-up: a data file built by datapack from a manifest (two
// rooms, a persistent instance, room and instance creation code, a timeline, objects with
// step and alarm events), its compiled functions here, run frame by frame on a driven clock
// until it ends itself, with every event, code and moment logged in order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/errors_display.h"
#include "engine/core/instance.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/compiled_game_info.h"
#include "engine/datafile/game_data.h"
#include "engine/datafile/prepare_game.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/object/room_commands.h"
#include "engine/object/timeline.h"
#include "engine/runner/entry.h"
#include "engine/runner/frame.h"
#include "engine/runner/launch.h"
#include "engine/runner/object_links.h"
#include "engine/runner/room.h"
#include "engine/runner/room_install.h"
#include "engine/runner/room_services.h"
#include "engine/runner/runner_hooks.h"
#include "engine/runner/update.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/code_entries.h"
#include "engine/script/compiled_function.h"
#include "engine/script/dispatch.h"
#include "engine/script/instance_world.h"
#include "runner_test_support.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/manifest.h"

namespace {

constexpr const char* k_manifest = R"({
  "game": {"name": "loop", "speed": 60, "room_order": ["rmFirst", "rmSecond"]},
  "objects": [
    {"index": 0, "name": "oKeeper", "persistent": true,
     "events": [{"event": "Create"}, {"event": "Step", "number": 1}, {"event": "Other", "number": 2},
                {"event": "Other", "number": 3}, {"event": "Other", "number": 4}, {"event": "Other", "number": 5}]},
    {"index": 1, "name": "oWorker",
     "events": [{"event": "PreCreate"}, {"event": "Create"}, {"event": "Alarm", "number": 0},
                {"event": "Step", "number": 0}, {"event": "Step", "number": 2}, {"event": "Other", "number": 4}]}
  ],
  "rooms": [
    {"index": 0, "name": "rmFirst", "creation_code": ["rmFirst_code", "keeper_cc", "worker_pre"], "code": "rmFirst_code",
     "instances": [{"object": "oKeeper", "x": 10, "y": 10, "creation_code": "keeper_cc"},
                   {"object": "oWorker", "x": 50, "y": 20, "pre_create_code": "worker_pre"}]},
    {"index": 1, "name": "rmSecond", "creation_code": ["rmSecond_code"], "code": "rmSecond_code",
     "instances": [{"object": "oWorker", "x": 5, "y": 5}]}
  ],
  "scripts": [{"index": 0, "name": "tl_moment"}],
  "timelines": [{"index": 0, "name": "tlPulse",
                 "moments": [{"step": 1, "function": "knl_Script_tl_moment"}, {"step": 3, "function": "knl_Script_tl_moment"}]}]
})";

std::vector<std::string> g_log;
int g_frame = 0;
constexpr int k_goto_frame = 3;     // keeper's begin step asks for rmSecond
constexpr int k_restart_frame = 5;  // ... restarts the game
constexpr int k_end_frame = 7;      // ... ends it

std::string name_of(CInstance* self) { return Object_GetName(self->m_object_index) + std::string(" ") + std::to_string(self->m_id); }
void log(CInstance* self, const char* what) { g_log.push_back(std::string(what) + " " + name_of(self)); }

void keeper_create(CInstance* self, CInstance*) { log(self, "create"); }
void keeper_begin_step(CInstance* self, CInstance*) {
    ++g_frame;
    g_log.push_back("-- frame " + std::to_string(g_frame) + " room " + std::to_string(Runner_CurrentRoomIndex()));
    log(self, "begin step");
    if (g_frame == k_goto_frame) Room_Goto(1);
    if (g_frame == k_restart_frame) Game_Restart();
    if (g_frame == k_end_frame) Game_RequestEnd();
}
void keeper_game_start(CInstance* self, CInstance*) { log(self, "game start"); }
void keeper_game_end(CInstance* self, CInstance*) { log(self, "game end"); }
void keeper_room_start(CInstance* self, CInstance*) { log(self, "room start"); }
void keeper_room_end(CInstance* self, CInstance*) { log(self, "room end"); }
void worker_pre_create(CInstance* self, CInstance*) { log(self, "precreate"); }
void worker_create(CInstance* self, CInstance*) {
    log(self, "create");
    self->SetAlarm(0, 2);
    Instance_SetPathField(self, PathField::TimelineIndex, 0);
    Instance_SetPathField(self, PathField::TimelinePosition, 0);
    self->m_inst_flags |= k_IfTimelineRunning;
}
void worker_alarm(CInstance* self, CInstance*) { log(self, "alarm0"); }
void worker_step(CInstance* self, CInstance*) { log(self, "step"); }
void worker_end_step(CInstance* self, CInstance*) { log(self, "end step"); }
void worker_room_start(CInstance* self, CInstance*) { log(self, "room start"); }
RValue& tl_moment(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    log(self, ("moment " + std::to_string(Error_Context().subtype)).c_str());
    return result;
}
// Room code runs with a temporary struct as self.
void room_first_code(CInstance*, CInstance*) { g_log.push_back("room code rmFirst"); }
void room_second_code(CInstance*, CInstance*) { g_log.push_back("room code rmSecond"); }
void keeper_cc(CInstance* self, CInstance*) { log(self, "creation code"); }
void worker_pre(CInstance* self, CInstance*) { log(self, "pre-create code"); }

KnlFunction ev(void (*f)(CInstance*, CInstance*)) { return reinterpret_cast<KnlFunction>(f); }

const std::map<std::string, KnlFunction>& functions() {
    static const std::map<std::string, KnlFunction> table = {
        {"knl_Object_oKeeper_Create_0", ev(keeper_create)},
        {"knl_Object_oKeeper_Step_1", ev(keeper_begin_step)},
        {"knl_Object_oKeeper_Other_2", ev(keeper_game_start)},
        {"knl_Object_oKeeper_Other_3", ev(keeper_game_end)},
        {"knl_Object_oKeeper_Other_4", ev(keeper_room_start)},
        {"knl_Object_oKeeper_Other_5", ev(keeper_room_end)},
        {"knl_Object_oWorker_PreCreate_0", ev(worker_pre_create)},
        {"knl_Object_oWorker_Create_0", ev(worker_create)},
        {"knl_Object_oWorker_Alarm_0", ev(worker_alarm)},
        {"knl_Object_oWorker_Step_0", ev(worker_step)},
        {"knl_Object_oWorker_Step_2", ev(worker_end_step)},
        {"knl_Object_oWorker_Other_4", ev(worker_room_start)},
        {"knl_Script_tl_moment", reinterpret_cast<KnlFunction>(&tl_moment)},
        {"knl_RoomCC_rmFirst_code", ev(room_first_code)},
        {"knl_RoomCC_rmSecond_code", ev(room_second_code)},
        {"knl_RoomCC_keeper_cc", ev(keeper_cc)},
        {"knl_RoomCC_worker_pre", ev(worker_pre)},
    };
    return table;
}

class DrivenClock : public FrameLoopClock {
public:
    int64_t NowMicros() override { return now; }
    void SleepPrecise(int64_t micros) override {
        if (micros > 0) now += micros;
        slept += micros > 0 ? micros : 0;
    }
    int64_t now = 1000000;
    int64_t slept = 0;
};

class GameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_runner_hooks = RunnerHooks();
        m_steps = PrepareGame_Steps();
        m_compiled_hooks = CompiledGame_Hooks();
        m_datafile_hooks = DataFile_Hooks();
        Launch_ResetProcessState();
        ResetChunkReaders();
        RoomHooks_Reset();
        RoomCommands_Reset();
        g_log.clear();
        g_frame = 0;

        // What App_Install does for objects, rooms and the compiled game.
        ObjectArea_Install();
        Rooms_Install();
        Runner_LinkCompiledGame();

        std::string error;
        ASSERT_TRUE(datapack::parse_manifest(k_manifest, m_manifest, &error)) << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(datapack::build_data_file(m_manifest, &bytes, &error)) << error;
        runner_test::write_bytes(m_dir.file("loop.win"), bytes);

        // The compiled function table in the manifest's row order, as the game's generated
        // table would be.
        for (const datapack::ManifestFunction& f : m_manifest.functions) {
            auto it = functions().find(f.name);
            m_names.push_back(f.name);
            m_rows.push_back({nullptr, it != functions().end() ? it->second : nullptr});
        }
        for (size_t i = 0; i < m_rows.size(); ++i) m_rows[i].name = m_names[i].c_str();
        ASSERT_NE(CompiledGameInfo_Init(m_rows.data(), int(m_rows.size()), nullptr, 0, nullptr), nullptr);
        Frame_SetClock(&m_clock);
    }
    void TearDown() override {
        Frame_SetClock(nullptr);
        RunnerHooks() = m_runner_hooks;
        PrepareGame_Steps() = m_steps;
        CompiledGame_Hooks() = m_compiled_hooks;
        CodeTable_SetFunctionSource(CodeFunctionSource{});
        CompiledGame_SetLinks(nullptr);
        RoomCommand_Hooks() = RoomCommandHooks{};
        RoomHooks_Reset();
        Update_ResetState();
        ResetChunkReaders();
        RoomCommands_Reset();
        Launch_ResetProcessState();
        // What the installs left in the layers below, so later tests start clean.
        BuiltinRegistrars_Install(BuiltinRegistrar::Game, nullptr);
        DataFile_Hooks() = m_datafile_hooks;
        InstanceHooks() = InstanceServices{};
        Variable_SetInstanceWorld(nullptr);
        EventDispatch_Reset();
    }

    // "-headless" ends a pass after start-up, so the frames run without it; the test installs
    // no window, and the frame loop's clock is the driven one.
    int32_t run() { return Runner_RunPasses({"kilnary", "-noerrors", "-game", m_dir.file("loop.win")}); }

    runner_test::ScratchDir m_dir{"game_loop"};
    datapack::Manifest m_manifest;
    std::vector<std::string> m_names;
    std::vector<CompiledFunctionRow> m_rows;
    DrivenClock m_clock;
    RunnerHookTable m_runner_hooks;
    PrepareGameSteps m_steps;
    CompiledGameHooks m_compiled_hooks;
    DataFileHooks m_datafile_hooks;
};

TEST_F(GameLoopTest, FramesRunInUpdateOrderThroughRoomChangeRestartAndEnd) {
    runner_test::Capture capture;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(runner_test::Capture::errors().empty()) << runner_test::Capture::errors().front();
    EXPECT_EQ(capture.debug.find("unknown Chunk"), std::string::npos) << capture.debug;

    const std::vector<std::string> first_room = {
        // Definition order: each instance's pre-create event, pre-create code, create event,
        // creation code; then game start, the room's code and room start.
        "create oKeeper 100001",
        "creation code oKeeper 100001",
        "precreate oWorker 100002",
        "pre-create code oWorker 100002",
        "create oWorker 100002",
        "game start oKeeper 100001",
        "room code rmFirst",
        "room start oKeeper 100001",
        "room start oWorker 100002",
    };
    std::vector<std::string> expected = first_room;
    // Each frame: begin step, timelines, alarms, step, end step. The worker's timeline moves
    // one step a frame from 0 and runs a moment when its position passes the moment's step;
    // its alarm, set to 2 at creation, fires in its second frame.
    const std::vector<std::string> frames = {
        "-- frame 1 room 0",
        "begin step oKeeper 100001",
        "step oWorker 100002",
        "end step oWorker 100002",
        "-- frame 2 room 0",
        "begin step oKeeper 100001",
        "moment 1 oWorker 100002",
        "alarm0 oWorker 100002",
        "step oWorker 100002",
        "end step oWorker 100002",
        // Frame 3 asks for rmSecond in begin step: no later stage of the frame runs; the room
        // ends and the next one starts when the frame is over.
        "-- frame 3 room 0",
        "begin step oKeeper 100001",
        "room end oKeeper 100001",
        // The persistent keeper is carried, not created again; the new room's worker is.
        "precreate oWorker 100003",
        "create oWorker 100003",
        "room code rmSecond",
        "room start oKeeper 100001",
        "room start oWorker 100003",
        "-- frame 4 room 1",
        "begin step oKeeper 100001",
        "step oWorker 100003",
        "end step oWorker 100003",
        // Frame 5 restarts: room end and game end, then the first room as at the start.
        "-- frame 5 room 1",
        "begin step oKeeper 100001",
        "room end oKeeper 100001",
        "game end oKeeper 100001",
    };
    expected.insert(expected.end(), frames.begin(), frames.end());
    expected.insert(expected.end(), first_room.begin(), first_room.end());
    const std::vector<std::string> tail = {
        "-- frame 6 room 0",
        "begin step oKeeper 100001",
        "step oWorker 100002",
        "end step oWorker 100002",
        // Frame 7 ends the game; the runner ends the room and the game on its way out.
        "-- frame 7 room 0",
        "begin step oKeeper 100001",
        "room end oKeeper 100001",
        "game end oKeeper 100001",
    };
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(g_frame, k_end_frame);
}

}  // namespace
