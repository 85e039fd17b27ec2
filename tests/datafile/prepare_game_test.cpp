// PrepareGame: its steps in order with their console texts, and the message box of the
// step that fails.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/console.h"
#include "engine/datafile/prepare_game.h"

namespace {

std::string g_order;
std::string g_message;
int g_failing = -1; // which step fails: 0 scripts, 1 timelines, 2 objects, 3 sequences

class PrepareGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_order.clear();
        g_message.clear();
        g_failing = -1;
        PrepareGameSteps& s = PrepareGame_Steps();
        s.audio_init = [] { g_order += "A"; };
        s.game_prepare = [] { g_order += "G"; };
        s.script_prepare = [] { g_order += "S"; return g_failing == 0 ? 0 : 1; };
        s.timeline_prepare = [] { g_order += "T"; return g_failing != 1; };
        s.object_prepare = [] { g_order += "O"; return g_failing != 2; };
        s.room_prepare = [] { g_order += "R"; };
        s.sequence_bind = [] { g_order += "Q"; return g_failing != 3; };
        s.push_render_state = [] { g_order += "P"; };
        s.show_message = [](const char* text) { g_message = text; };
        MainConsole().SetCapture(&m_main);
        MainConsole().SetEcho(false);
    }
    void TearDown() override
    {
        MainConsole().SetCapture(nullptr);
        MainConsole().SetEcho(true);
        PrepareGame_Steps() = PrepareGameSteps{};
    }
    std::string m_main;
};

TEST_F(PrepareGameTest, StepsRunInOrderWithTheirTexts)
{
    EXPECT_TRUE(PrepareGame());
    EXPECT_EQ(g_order, "AGSTORQP");
    EXPECT_EQ(m_main,
              "Audio_Init()\nGame_Prepare()\nScript_Prepare() \nTimeLine_Prepare() \n"
              "Object_Prepare() \nRoom_Prepare() \nFinished PrepareGame() \n");
    EXPECT_TRUE(g_message.empty());
}

TEST_F(PrepareGameTest, AFailingStepStopsWithItsMessage)
{
    struct Case {
        int failing;
        const char* ran;
        const char* message;
    };
    const Case cases[] = {
        {0, "AGS", "Failed to compile the scripts."},
        {1, "AGST", "Failed to compile the actions in the time lines."},
        {2, "AGSTO", "Failed to compile the actions in the objects."},
        {3, "AGSTORQ", "Failed to prepare Sequences"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        g_order.clear();
        g_message.clear();
        g_failing = c.failing;
        EXPECT_FALSE(PrepareGame());
        EXPECT_EQ(g_order, c.ran);
        EXPECT_EQ(g_message, c.message);
    }
}

} // namespace
