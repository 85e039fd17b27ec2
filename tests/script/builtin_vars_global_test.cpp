// Global built-in variables: the lives and health events, index rules of views and
// instance_id, the setters that refuse or ignore values, captions and the error state.
#include "engine/core/console.h"
#include "engine/script/code_entries.h"
#include "tests/script/builtins_misc_fixture.h"

using namespace misctest;

namespace {

int g_no_lives_runs = 0;
int g_no_health_runs = 0;
void knl_Object_oGame_Other_6(CInstance*, CInstance*) { ++g_no_lives_runs; }
void knl_Object_oGame_Other_9(CInstance*, CInstance*) { ++g_no_health_runs; }

class GlobalVars : public MiscTest {
protected:
    void SetUp() override
    {
        MiscTest::SetUp();
        g_no_lives_runs = g_no_health_runs = 0;
        game.m_name = "oGame";
        game.m_index = 0;
        game.SetEvent(7, 6, &no_lives);
        game.SetEvent(7, 9, &no_health);
        Object_Register(&game);
    }
    CCode lives_code{"knl_Object_oGame_Other_6", reinterpret_cast<CodeFunction>(knl_Object_oGame_Other_6), 0};
    CCode health_code{"knl_Object_oGame_Other_9", reinterpret_cast<CodeFunction>(knl_Object_oGame_Other_9), 0};
    CEvent no_lives{&lives_code, 0};
    CEvent no_health{&health_code, 0};
    CObjectDef game;
};

TEST_F(GlobalVars, LivesFallingToZeroRunsItsEventOnce)
{
    EXPECT_DOUBLE_EQ(Num("lives"), -1);  // the start value
    Set("lives", 1);
    EXPECT_EQ(g_no_lives_runs, 0);
    Set("lives", 0);
    EXPECT_EQ(g_no_lives_runs, 1);
    Set("lives", -1);
    EXPECT_EQ(g_no_lives_runs, 1);
    Set("lives", 2.5);  // rounded to even
    EXPECT_DOUBLE_EQ(Num("lives"), 2);
}

TEST_F(GlobalVars, HealthFallingToZeroRunsItsEventOnce)
{
    Set("health", 5);
    Set("health", 0);
    EXPECT_EQ(g_no_health_runs, 1);
    Set("health", -3);
    EXPECT_EQ(g_no_health_runs, 1);
    EXPECT_DOUBLE_EQ(Num("health"), -3);
}

TEST_F(GlobalVars, ViewIndexOutsideTheRangeAddressesViewZero)
{
    Set("view_xview", 12.5, 9);
    EXPECT_DOUBLE_EQ(room.views[0][int(ViewVar::XView)], 12.5);
    EXPECT_DOUBLE_EQ(Num("view_xview", 9), 12.5);
    Set("view_wport", 99.5, 3);  // ports are whole numbers
    EXPECT_DOUBLE_EQ(Num("view_wport", 3), 100);
    Set("view_visible", 0.7, 2);
    EXPECT_DOUBLE_EQ(Num("view_visible", 2), 1);
}

TEST_F(GlobalVars, InstanceIdPastTheCountReadsNoone)
{
    world.Add(100002, 0);
    EXPECT_DOUBLE_EQ(Num("instance_count"), 2);
    EXPECT_DOUBLE_EQ(Num("instance_id", 1), 100002);
    EXPECT_DOUBLE_EQ(Num("instance_id", 2), -4);
    world.room_current = false;
    EXPECT_DOUBLE_EQ(Num("instance_count"), -1);
}

TEST_F(GlobalVars, SettersThatRefuseOrIgnore)
{
    std::string debug;
    DebugConsole().SetCapture(&debug);
    Set("transition_kind", 3);
    DebugConsole().SetCapture(nullptr);
    EXPECT_DOUBLE_EQ(Num("transition_kind"), 0);
    EXPECT_NE(debug.find("BUG: Room transitions don't function well - setting to 0"), std::string::npos);

    EXPECT_FALSE(Set("room_speed", 0.4));
    EXPECT_EQ(LastError(), "Trying to set the room speed to a value <= 0.");
    EXPECT_DOUBLE_EQ(room.game_speed, 60);
    EXPECT_TRUE(Set("room_speed", 30.5));
    EXPECT_DOUBLE_EQ(Num("room_speed"), 30.5);  // stored unrounded

    int32_t keys[3] = {65, 0, 0};
    static int32_t* key_state = keys;
    key_state = keys;
    GlobalVar_Hooks().key_get = [](KeyVar w) { return key_state[int(w)]; };
    GlobalVar_Hooks().key_set = [](KeyVar w, int32_t v) { key_state[int(w)] = v; };
    Set("keyboard_key", 300);
    EXPECT_DOUBLE_EQ(Num("keyboard_key"), 65);
    Set("keyboard_lastchar", "Zed");
    EXPECT_EQ(Get("keyboard_lastchar").Text(), "Z");

    static int32_t button = 1;
    GlobalVar_Hooks().mouse_button = [](bool) { return button; };
    GlobalVar_Hooks().mouse_set_button = [](bool, int32_t b) { button = b; };
    Set("mouse_button", 6);
    EXPECT_DOUBLE_EQ(Num("mouse_button"), 1);
    Set("mouse_button", 3);
    EXPECT_DOUBLE_EQ(Num("mouse_button"), 3);
}

TEST_F(GlobalVars, RoomVariablesWithAndWithoutARoom)
{
    Set("room_width", 800.4);
    EXPECT_DOUBLE_EQ(Num("room_width"), 800);
    Set("room_persistent", 1);
    EXPECT_DOUBLE_EQ(Num("room_persistent"), 1);
    room.exists = false;
    EXPECT_DOUBLE_EQ(Num("room_width"), -1);
    Set("room_height", 10);
    EXPECT_DOUBLE_EQ(room.fields[int(RoomVar::Height)], 480);
}

TEST_F(GlobalVars, CaptionsErrorsAndConstants)
{
    EXPECT_EQ(Get("caption_score").Text(), "Score: '");
    Set("caption_lives", "Ships: ");
    EXPECT_EQ(Get("caption_lives").Text(), "Ships: ");
    Set("show_score", 0);
    EXPECT_DOUBLE_EQ(Num("show_score"), 0);
    EXPECT_TRUE(GameState_Vars().score_shown);

    Set("error_last", "boom");
    Set("error_occurred", 1);
    EXPECT_EQ(Get("error_last").Text(), "boom");
    EXPECT_DOUBLE_EQ(Num("error_occurred"), 1);
    Set("error_occurred", 0);
    EXPECT_DOUBLE_EQ(Num("error_occurred"), 0);

    EXPECT_TRUE(std::isnan(Num("NaN")));
    EXPECT_TRUE(std::isinf(Num("infinity")));
    EXPECT_TRUE(Get("undefined").IsUndefined());
    Val size = Get("font_texture_page_size");
    ASSERT_TRUE(size.v.Is(RValueKind::Int64));
    EXPECT_EQ(size.v.v64, 1024);
    EXPECT_EQ(Get("game_display_name").Text(), "Made with Kilnary");
}

TEST_F(GlobalVars, EventVariablesFollowTheRunningEvent)
{
    Error_Context() = ErrorContext{3, 2, 7, 0, nullptr, false};
    EXPECT_DOUBLE_EQ(Num("event_type"), 3);
    EXPECT_DOUBLE_EQ(Num("event_number"), 2);
    EXPECT_DOUBLE_EQ(Num("event_object"), 7);
}

} // namespace
