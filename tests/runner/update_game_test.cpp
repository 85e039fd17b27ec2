// A two-room fixture game run frame by frame on a driven clock: creation order, room codes,
// a persistent instance carried across, a room change in begin step that skips the later
// stages, and a restart that runs game start again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/main_thread.h"
#include "engine/datafile/chunk_registry.h"
#include "engine/datafile/data_reader.h"
#include "engine/datafile/format/chunk_format.h"
#include "engine/datafile/game_data.h"
#include "engine/runner/frame.h"
#include "engine/runner/room.h"
#include "engine/runner/room_services.h"
#include "engine/runner/startup.h"
#include "engine/runner/update.h"
#include "engine/script/builtins_misc.h"
#include "engine/sprite/game_speed.h"
#include "tests/runner/runner_test_support.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/room_writer.h"

namespace {

std::vector<std::string> g_log;
int g_frame = 0;
int g_goto_frame = -1;  // the frame whose begin step asks for room 1

void log(const std::string& s) { g_log.push_back(s); }

std::string who(CInstance* i) { return std::to_string(i->m_id); }

const char* other_name(int32_t sub) {
    switch (sub) {
    case 2: return "game start";
    case 3: return "game end";
    case 4: return "room start";
    case 5: return "room end";
    default: return "other";
    }
}

void perform_event(CInstance* self, CInstance*, int32_t, int32_t type, int32_t sub) {
    if (type == 14) log("precreate " + who(self));
    else if (type == 0) log("create " + who(self));
    else if (type == 7) log(std::string(other_name(sub)) + " " + who(self));
}

void perform_all(int32_t type, int32_t sub) {
    if (PendingRoom != -1) return;
    for (CInstance* inst : Runner_CurrentRoom()->active.Snapshot())
        if (!(inst->m_inst_flags & k_InstDeleted)) perform_event(inst, inst, inst->m_object_index, type, sub);
}

void code_run(int32_t index, CInstance* self, CInstance*) {
    if (index == 100) log("room code");  // self is the temporary struct
    else if (index == 200) log("room2 code");
    else log("code " + std::to_string(index) + " " + who(self));
}

void step_event(int32_t sub) {
    static const char* names[] = {"step", "begin step", "end step"};
    log(names[sub]);
    if (sub == 1 && g_frame == g_goto_frame) PendingRoom = 1;
}

class DrivenClock : public FrameLoopClock {
public:
    int64_t NowMicros() override { return now; }
    void SleepPrecise(int64_t micros) override {
        slept += micros;
        if (micros > 0) now += micros;
    }
    int64_t now = 5000000;
    int64_t slept = 0;
};

class UpdateGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Thread_MarkMain();
        RoomHooks_Reset();
        Update_ResetState();
        Room_ClearAll();
        InstanceId_Clear();
        GC_SetEnabled(false);
        g_log.clear();
        g_frame = 0;
        g_goto_frame = -1;

        using namespace datapack;
        RoomSpec a;
        a.name = "rmFirst";
        a.creation_code = 100;
        RoomInstanceSpec keeper;  // persistent, object 1
        keeper.id = 100001;
        keeper.object = 1;
        keeper.creation_code = 11;
        keeper.pre_create_code = 10;
        RoomInstanceSpec plain;
        plain.id = 100002;
        plain.object = 0;
        plain.creation_code = 12;
        RoomInstanceSpec inert;
        inert.id = 100003;
        inert.object = -1;
        a.instances = {keeper, plain, inert};
        RoomSpec b;
        b.name = "rmSecond";
        b.creation_code = 200;
        b.version = 1;
        RoomInstanceSpec third;
        third.id = 100004;
        third.object = 0;
        b.instances = {third};
        DataFileWriter f;
        write_room_chunk(f, {a, b});
        std::string error;
        ASSERT_TRUE(f.finish(&m_file, &error)) << error;
        uint32_t length = 0;
        int64_t at = runner_test::find_chunk(m_file, "ROOM", &length);
        ASSERT_GE(at, 0);
        DataReader payload(m_file.data(), uint32_t(m_file.size()), uint32_t(at), length, &m_errors);
        ChunkContext chunk{datafile::make_tag("ROOM"), "ROOM", payload, GameData()};
        Room_Load(chunk);
        ASSERT_FALSE(m_errors.failed()) << m_errors.message();
        RoomOrder_Load({0, 1});
        InstanceId_SetLast(100010);

        RoomWorldHooks& h = RoomHooks();
        h.perform_event = perform_event;
        h.perform_event_all = perform_all;
        h.code_run = code_run;
        // Object 1 is persistent.
        InstanceHooks().set_object_index = [](CInstance* inst, int32_t object) {
            if (object == 1) inst->m_inst_flags |= k_InstPersistent;
        };
        UpdateHooks& u = Update_Hooks();
        u.deliver_step_event = step_event;
        u.deliver_alarms = [] { log("alarms"); };
        u.step_timelines = [] { log("timelines"); };
        Runner_GameState().running = 1;
        Frame_SetClock(&m_clock);
    }
    void TearDown() override {
        Frame_SetClock(nullptr);
        InstanceHooks().set_object_index = nullptr;
        Update_ResetState();
        RoomHooks_Reset();
        Room_ClearAll();
        InstanceId_Clear();
        Runner_GameState().running = 0;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            log("-- frame " + std::to_string(g_frame));
            Run_Tick();
            ++g_frame;
        }
    }

    std::vector<uint8_t> m_file;
    ReadErrors m_errors;
    DrivenClock m_clock;
};

TEST_F(UpdateGameTest, RoomsReadFromTheChunk) {
    ASSERT_EQ(Room_Count(), 2);
    EXPECT_STREQ(Room_GetName(1), "rmSecond");
    EXPECT_EQ(Room_FindByName("rmFirst"), 0);
    CRoom* r = Room_AtIndex(0);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->definition->instances.size(), 3u);
    EXPECT_EQ(r->definition->instances[0].pre_create_code, 10);
    EXPECT_EQ(r->creation_code, 100);
    EXPECT_TRUE(r->clear_display_buffer);
    EXPECT_EQ(Room_Next(0), 1);
    EXPECT_EQ(Room_Next(1), -1);
    EXPECT_EQ(Room_Previous(0), -1);
    EXPECT_STREQ(Room_GetName(7), "<undefined>");
}

TEST_F(UpdateGameTest, StartChangeCarryAndRestartInOrder) {
    Run_StartGame();
    g_goto_frame = 1;
    frames(3);
    PendingRoom = -200;
    Run_HandlePendingRoom();

    const std::vector<std::string> expected = {
        // First room: instances in definition order (the inert record makes nothing).
        "precreate 100001", "code 10 100001", "create 100001", "code 11 100001",
        "precreate 100002", "create 100002", "code 12 100002",
        "game start 100001", "game start 100002",
        "room code",
        "room start 100001", "room start 100002",
        "-- frame 0", "begin step", "alarms", "step", "end step",
        // Frame 1 asks for room 1 in begin step: no later stage runs.
        "-- frame 1", "begin step",
        "room end 100001", "room end 100002",
        // The carried instance is first in the new room and is not created again.
        "precreate 100004", "create 100004",
        "room2 code",
        "room start 100001", "room start 100004",
        "-- frame 2", "begin step", "alarms", "step", "end step",
        // Restart: game end, then the first room again with game start; nothing carried.
        "room end 100001", "room end 100004", "game end 100001", "game end 100004",
        "precreate 100001", "code 10 100001", "create 100001", "code 11 100001",
        "precreate 100002", "create 100002", "code 12 100002",
        "game start 100001", "game start 100002",
        "room code",
        "room start 100001", "room start 100002",
    };
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(Runner_CurrentRoomIndex(), 0);
    EXPECT_EQ(Runner_CurrentRoom()->active.Count(), 2);
}

TEST_F(UpdateGameTest, PersistentInstanceKeepsItsState) {
    Run_StartGame();
    CInstance* keeper = FindInstanceByIdObject(100001);
    ASSERT_NE(keeper, nullptr);
    keeper->m_x = 77;
    PendingRoom = 1;
    ASSERT_FALSE(Run_HandlePendingRoom());
    EXPECT_EQ(Runner_CurrentRoomIndex(), 1);
    EXPECT_EQ(FindInstanceByIdObject(100001), keeper);
    EXPECT_EQ(keeper->m_x, 77);
    EXPECT_EQ(FindInstanceByIdObject(100002), nullptr);  // left with the first room
    EXPECT_EQ(Runner_CurrentRoom()->active.First(), keeper);
    EXPECT_EQ(Room_RunningAt(0), nullptr);  // not persistent: deleted
}

TEST_F(UpdateGameTest, TimelineStageRunsOnlyWithARunningTimeline) {
    Run_StartGame();
    frames(1);
    FindInstanceByIdObject(100002)->m_inst_flags |= k_InstTimelineRunning;
    frames(1);
    std::vector<std::string> tail(g_log.end() - 11, g_log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"-- frame 0", "begin step", "alarms", "step", "end step", "-- frame 1",
                                              "begin step", "timelines", "alarms", "step", "end step"}));
}

TEST_F(UpdateGameTest, EndRequestStopsTheLoop) {
    Run_StartGame();
    PendingRoom = -100;
    EXPECT_TRUE(Run_HandlePendingRoom());
    EXPECT_EQ(Runner_GameState().running, 0);
}

TEST_F(UpdateGameTest, TickWaitsOutTheFrameBudget) {
    GameSpeed_SetFPS(60);
    Frame_Timing().timing_method = FrameTimingMethod::Sleep;
    Run_StartGame();
    Frame_ResetTiming();
    frames(60);
    // Frames that take no time sleep their whole budget: 60 frames are one second.
    EXPECT_NEAR(double(m_clock.slept), 1000000.0, 60.0 * 2);
    GameSpeed_SetFPS(0);
}

// The tick works the one game speed clock: fixed steps when a speed is set, the driven time
// otherwise; the script built-ins read it through the hooks the runner installs.
TEST_F(UpdateGameTest, TickAdvancesTheGameSpeedClock) {
    GameSpeed_InstallHooks();
    Frame_Timing().timing_method = FrameTimingMethod::Sleep;
    Run_StartGame();
    Frame_ResetTiming();
    GameSpeed_SetFPS(50);
    const int64_t start = Game_Speed().lastTickTime();
    EXPECT_EQ(start, m_clock.now) << "the clock reads the loop's time";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Run_Tick(), 50);
    EXPECT_EQ(Game_Speed().lastTickTime(), start + 3 * 20000);
    EXPECT_EQ(Game_Speed().lastTickLength(), 20000);
    EXPECT_EQ(Frame_Timing().frame_rate, 50);
    EXPECT_DOUBLE_EQ(Game_GetSpeed(0), 50);
    EXPECT_DOUBLE_EQ(Game_GetSpeed(1), 20000);
    ASSERT_TRUE(Game_SetSpeed(40000, 1));  // microseconds per frame
    EXPECT_DOUBLE_EQ(Game_Speed().fps(), 25);

    // Real time: no wait, the rate is measured, and game_get_speed answers 0.
    ASSERT_TRUE(Game_SetSpeed(0, 0));
    Run_Tick();
    m_clock.now += 25000;
    EXPECT_EQ(Run_Tick(), 40);
    EXPECT_EQ(Game_Speed().lastTickLength(), 25000);
    EXPECT_EQ(Frame_Timing().frame_rate, 60);
    EXPECT_EQ(Frame_Timing().last_wait, 0);
    EXPECT_DOUBLE_EQ(GameSpeed_GetFPS(), 40);
    EXPECT_DOUBLE_EQ(Misc_Hooks().game_speed_get(), 40) << "room_speed reads the measured rate";
    EXPECT_DOUBLE_EQ(Game_GetSpeed(0), 0);

    MiscBuiltinHooks& misc = Misc_Hooks();
    misc.game_speed_get = nullptr;
    misc.game_speed_set = nullptr;
    misc.game_speed_set_rate = nullptr;
}

TEST(FrameTiming, WaitAndSwapInterval) {
    EXPECT_EQ(Frame_ComputeWait(60, true, 0), 16666);
    EXPECT_EQ(Frame_ComputeWait(60, true, 20000), 0);
    EXPECT_EQ(Frame_ComputeWait(60, false, 0), 0);
    struct Case {
        float refresh;
        int32_t interval;
        bool paced;
    } cases[] = {{60, 1, true}, {144, 1, false}, {240, 4, true}, {300, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refresh);
        bool paced = false;
        EXPECT_EQ(Frame_SwapInterval(true, c.refresh, 60, true, &paced), c.interval);
        EXPECT_EQ(paced, c.paced);
    }
}

}  // namespace
