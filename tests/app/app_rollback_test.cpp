// Rollback games in the whole app: a datapack-built game whose control object creates a
// two-player sync test and whose managed player object moves by its input, run through the real
// start-up for 300 frames; the built-ins by name; the determinism check ending a game whose step
// reads the clock (in a child process); the seed lock of the update; leaving the game.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/exception.h"
#include "engine/core/instance.h"
#include "engine/core/reference.h"
#include "engine/input/io_state.h"
#include "engine/net/rollback/rollback_session.h"
#include "engine/object/instance_state.h"
#include "engine/object/room_commands.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "tests/app/app_fixture.h"

namespace {

using app_test::CallBuiltin;
using builtintest::Val;

constexpr const char* k_manifest = R"({
  "game": {"name": "rollgame", "speed": 60, "window_width": 64, "window_height": 48},
  "objects": [{"index": 0, "name": "oControl",
               "events": [{"event": "Create"}, {"event": "Draw"}, {"event": "Other", "number": 77}]},
              {"index": 1, "name": "oPlayer", "managed": true,
               "events": [{"event": "Step", "number": 0}, {"event": "Draw"}]}],
  "rooms": [{"index": 0, "name": "rmRoll", "width": 64, "height": 48, "speed": 60,
             "instances": [{"object": "oControl", "x": 0, "y": 0, "layer": "Instances"}],
             "layers": [{"name": "Instances", "type": "instances", "depth": 0}]}]
})";

enum class Mode { Play, ClockStep, SeedInStep, Leave, ByName, ManagedWrites };

struct Run {
    Mode mode = Mode::Play;
    int draws = 0;
    std::vector<int> steps_per_draw{0};
    std::vector<double> player_x;  // by player id at the end
    int player_draws = 0;
    int start_events = 0;
    bool first_start = false;
    double num_players = -1;
    std::string step_error, draw_error;
    bool running_after_leave = true;
    double frame_after_leave = -1;
    std::map<double, double> x_by_player;
    std::map<double, std::string> type_by_player;
    std::vector<std::string> by_name;  // what each by-name call answered or raised
    int control_id = -1;
    // Writes into the player objects as compiled code makes them: what each answered, and what
    // the variables read afterwards.
    std::string step_write, step_reference_write, draw_write, control_draw_write;
    double tally_after_draw_write = -1;
    bool partner_written = false;
    int written_player = -1;
};
Run g_run;

Val call(CInstance* self, const char* name, std::vector<Val> args = {}) { return CallBuiltin(self, name, std::move(args)); }

double member(QJObjectBase* obj, const char* name)
{
    RValue* v = obj != nullptr ? obj->FindMemberByName(name) : nullptr;
    return v != nullptr && !v->Is(RValueKind::Unset) ? RValue_ToReal(v) : -1000;
}

Val variable(CInstance* self, const char* name)
{
    Val v;
    BuiltinVar_Get(self, BuiltinVar_Find(name), k_NoArrayIndex, &v.v);
    return v;
}

double number(CInstance* self, const char* name)
{
    Val v = variable(self, name);
    return RValue_ToReal(&v.v);
}

// Calls a built-in by name, answering its result as text or the error it raised.
std::string answer(CInstance* self, const char* name, std::vector<Val> args)
{
    try {
        Val v = call(self, name, std::move(args));
        return "= " + std::to_string(RValue_ToReal(&v.v));
    } catch (const QJKNLException& e) {
        return e.Message();
    }
}

// Writes obj.name = value as compiled code does: "written", or the error it raised.
std::string write_member(QJObjectBase* obj, const char* name, RValue value)
{
    try {
        Variable_SetOnObject(obj, Variable_FindOrAddSlot(obj, name), k_NoArrayIndex, &value);
        return "written";
    } catch (const QJKNLException& e) {
        return e.Message();
    }
}

RValue number_value(double d)
{
    RValue v{};
    value_from_real(&v, d);
    return v;
}

void control_create(CInstance* self, CInstance*)
{
    if (g_run.mode == Mode::ByName) {
        auto& out = g_run.by_name;
        out.push_back(answer(self, "rollback_sync_on_frame", {0}));
        out.push_back(answer(self, "rollback_get_input", {}));
        out.push_back(answer(self, "rollback_get_info", {}));
        out.push_back(answer(self, "rollback_create_game", {0}));
        out.push_back(answer(self, "rollback_create_game", {2, Val::Bool(false)}));
        out.push_back(answer(self, "rollback_define_input", {0}));
        Game_RequestEnd();
        return;
    }
    g_run.control_id = self->m_id;
    call(self, "rollback_define_player", {1});
    call(self, "rollback_create_game", {2});
}

void control_start(CInstance* self, CInstance*)
{
    ++g_run.start_events;
    Val param = variable(self, "rollback_event_param");
    g_run.first_start = member(param.v.obj, "first_start") == 1;
    g_run.num_players = member(param.v.obj, "num_players");
}

void control_draw(CInstance* self, CInstance*)
{
    ++g_run.draws;
    g_run.steps_per_draw.push_back(0);
    // From the second frame on the right arrow is held: player 0 moves right each simulated frame.
    if (g_run.draws == 1) IO_OnKeyDown(39, false);
    if (g_run.mode == Mode::Leave && g_run.draws == 20) call(self, "rollback_leave_game", {0});
    if (g_run.mode == Mode::Leave && g_run.draws == 22) {
        g_run.running_after_leave = number(self, "rollback_game_running") != 0;
        g_run.frame_after_leave = number(self, "rollback_current_frame");
        Game_RequestEnd();
    }
    if (g_run.mode == Mode::SeedInStep && g_run.draws == 5) {
        try {
            call(self, "random_set_seed", {7});
        } catch (const QJKNLException& e) {
            g_run.draw_error = e.Message();
        }
    }
    if (g_run.mode == Mode::ManagedWrites && g_run.draws == 10) {
        // The control object is not managed: its own variables may change in the draw.
        g_run.control_draw_write = write_member(self, "seen", number_value(1));
        Game_RequestEnd();
    }
    if (g_run.draws >= 300) Game_RequestEnd();
}

void player_step(CInstance* self, CInstance*)
{
    ++g_run.steps_per_draw.back();
    // After the game was left the player objects stay, as ordinary instances.
    if (number(self, "rollback_game_running") == 0) return;
    Val input = call(self, "rollback_get_input");
    const double dx = member(input.v.obj, "right") - member(input.v.obj, "left");
    Instance_SetPosition(self, self->m_x + float(dx), self->m_y);
    if (g_run.mode == Mode::ClockStep) value_from_real(self->MemberByName("stamp"), call(self, "get_timer").Num());
    if (g_run.mode == Mode::ManagedWrites && (g_run.written_player < 0 || g_run.written_player == self->m_id)) {
        // Every simulation of the frame writes it, so that the re-simulations agree.
        g_run.written_player = self->m_id;
        g_run.step_write = write_member(self, "tally", number_value(5));
        RValue control{};
        value_from_ref(&control, k_RefInstance, g_run.control_id);
        g_run.step_reference_write = write_member(self, "partner", control);
        g_run.partner_written = self->FindMemberByName("partner") != nullptr &&
                                !self->FindMemberByName("partner")->Is(RValueKind::Unset);
    }
    if (g_run.mode == Mode::SeedInStep && g_run.step_error.empty()) {
        try {
            call(self, "random_set_seed", {7});
        } catch (const QJKNLException& e) {
            g_run.step_error = e.Message();
        }
    }
}

void player_draw(CInstance* self, CInstance*)
{
    ++g_run.player_draws;
    if (g_run.mode == Mode::ManagedWrites && self->m_id == g_run.written_player && g_run.draw_write.empty()) {
        g_run.draw_write = write_member(self, "tally", number_value(9));
        g_run.tally_after_draw_write = member(self, "tally");
    }
    const double id = member(self, "player_id");
    g_run.x_by_player[id] = self->m_x;
    RValue* type = self->FindMemberByName("player_type");
    if (type != nullptr) g_run.type_by_player[id] = RValue_GetTextOrEmpty(type);
}

int run_game(Mode mode, std::string* console)
{
    g_run = Run{};
    g_run.mode = mode;
    app_test::FixtureGame game;
    std::string error;
    EXPECT_TRUE(game.Build(k_manifest,
                           {{"knl_Object_oControl_Create_0", app_test::Event(control_create)},
                            {"knl_Object_oControl_Draw_0", app_test::Event(control_draw)},
                            {"knl_Object_oControl_Other_77", app_test::Event(control_start)},
                            {"knl_Object_oPlayer_Step_0", app_test::Event(player_step)},
                            {"knl_Object_oPlayer_Draw_0", app_test::Event(player_draw)}},
                           &error))
        << error;
    DebugConsole().SetCapture(console);
    const int code = game.Run();
    DebugConsole().SetCapture(nullptr);
    IO_OnKeyUp(39);
    return code;
}

class AppRollbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app_test::InstallHeadless(); }
};

TEST_F(AppRollbackTest, ATwoPlayerSyncTestRunsEveryFrameTwiceAndDrawsItOnce)
{
    std::string console;
    ASSERT_EQ(run_game(Mode::Play, &console), 0) << console;
    EXPECT_EQ(g_run.draws, 300);
    EXPECT_NE(console.find("Starting in local synctest mode, all events will fire twice.\n"), std::string::npos);
    EXPECT_NE(console.find("Game is running! You are player 0.\n"), std::string::npos) << console;
    EXPECT_EQ(g_run.start_events, 1);
    EXPECT_TRUE(g_run.first_start);
    EXPECT_EQ(g_run.num_players, 2);
    // Frames: the first simulated one is not checked (it has nothing to go back to); every later
    // one is simulated, restored and simulated again, once per player.
    int simulated = 0;
    for (size_t f = 0; f < g_run.steps_per_draw.size(); ++f) {
        const int steps = g_run.steps_per_draw[f];
        if (steps == 0) continue;
        ++simulated;
        if (simulated == 1) EXPECT_EQ(steps, 2) << "frame " << f;
        else EXPECT_EQ(steps, 4) << "frame " << f;
    }
    EXPECT_GT(simulated, 290);
    // Two managed player objects, drawn once a frame, moved by their inputs: player 0 by the
    // held right arrow, once per simulated frame.
    EXPECT_EQ(g_run.type_by_player[0], "User");
    EXPECT_EQ(g_run.type_by_player[1], "Guest");
    const int with_key = simulated - (g_run.steps_per_draw[0] > 0 ? 1 : 0);
    EXPECT_EQ(g_run.x_by_player[0], double(with_key));
    EXPECT_EQ(console.find("does not match"), std::string::npos);
    // The session ended with the game: a game run after it in this process starts without it.
    EXPECT_EQ(Rollback_Session(), nullptr);
    EXPECT_FALSE(Rollback_GameFlag());
    EXPECT_EQ(Rollback_Context().session_type, SessionType::None);
    EXPECT_TRUE(Rollback_Context().players_need_creating);
}

TEST_F(AppRollbackTest, TheUpdateMayNotReseedButTheDrawMay)
{
    std::string console;
    ASSERT_EQ(run_game(Mode::SeedInStep, &console), 0) << console;
    EXPECT_EQ(g_run.step_error, "The random number seed is set to be read-only");
    EXPECT_EQ(g_run.draw_error, "");
}

// In a rollback game the variables of managed objects may change in the update but not in the
// draw, and may not take a reference to an unmanaged instance; unmanaged objects are not held.
TEST_F(AppRollbackTest, ManagedObjectsAreReadOnlyInTheDrawAndRefuseUnmanagedReferences)
{
    std::string console;
    ASSERT_EQ(run_game(Mode::ManagedWrites, &console), 0) << console;
    EXPECT_EQ(g_run.step_write, "written");
    EXPECT_EQ(g_run.step_reference_write,
              "Writing reference to unmanaged object 'oControl' to variable 'partner' in managed object 'oPlayer'.");
    EXPECT_FALSE(g_run.partner_written);
    EXPECT_EQ(g_run.draw_write,
              "Writing to variable 'tally' in managed object 'oPlayer' which is read-only. "
              "Managed object can't be changed during the draw event");
    EXPECT_EQ(g_run.tally_after_draw_write, 5);
    EXPECT_EQ(g_run.control_draw_write, "written");
    // The lock came down after the draw; clearing the game flag turns the checks off.
    EXPECT_EQ(Variable_ManagedGuard().read_only_depth, 0);
    Rollback_SetGameFlag(false);
    Rollback_ResetSession();
    EXPECT_FALSE(Variable_ManagedGuard().mode);
}

TEST_F(AppRollbackTest, LeavingTheGameResetsItOnTheNextFrame)
{
    std::string console;
    ASSERT_EQ(run_game(Mode::Leave, &console), 0) << console;
    EXPECT_NE(console.find("Resetting the game state\n"), std::string::npos) << console;
    EXPECT_FALSE(g_run.running_after_leave);
    EXPECT_EQ(g_run.frame_after_leave, 0);
    // The frame after the leave neither steps nor draws; the next one is a normal frame again,
    // with one update (two player steps) instead of the sync test's two.
    ASSERT_GT(g_run.steps_per_draw.size(), 21u);
    EXPECT_EQ(g_run.steps_per_draw[19], 4);
    EXPECT_EQ(g_run.steps_per_draw[20], 2);
}

TEST_F(AppRollbackTest, AStepThatReadsTheClockFailsTheCheckAndEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string console;
            run_game(Mode::ClockStep, &console);
        },
        ::testing::ExitedWithCode(3), "Checksum for frame [0-9]+ does not match saved \\([0-9]+ != [0-9]+\\)");
}

TEST_F(AppRollbackTest, TheBuiltinsAnswerByName)
{
    std::string console;
    ASSERT_EQ(run_game(Mode::ByName, &console), 0) << console;
    EXPECT_EQ(g_run.by_name,
              (std::vector<std::string>{
                  "= 0.000000",
                  "Do not read player input before the game has started. Call to rollback_get_input().",
                  "Do not read player info before the game has started. Call to rollback_get_info().",
                  "rollback_create_game, number of players set to 0 but must be in the range 1 to 4.",
                  "Multiplayer rollback is only supported in the lumarin target.",
                  // The refused creations still set the game up, so the options refuse from then on.
                  "rollback_define_input must be called before rollback_create_game and rollback_join_game.",
              }));
    Rollback_SetGameFlag(false);
    Rollback_ResetSession();
}

}  // namespace
