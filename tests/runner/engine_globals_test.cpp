// Engine start values, the main-thread marker and the game state's start values.
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "engine/runner/engine_globals.h"
#include "engine/runner/startup.h"
#include "runner_test_support.h"

namespace {

TEST(EngineGlobalsTest, RandomGeneratorStartsAsSeededWithZero) {
    Random_Seed(1234);
    Random_Next();
    EngineGlobals_Reset();
    RandomState state;
    Random_GetState(&state);
    // The first words by hand: x = (0 * 214013 + 2531011) >> 16 = 38, then (38 * 214013 + 2531011) >> 16.
    EXPECT_EQ(state.words[0], 38u);
    EXPECT_EQ(state.words[1], (38u * 214013u + 2531011u) >> 16);
    uint32_t x = 0;
    for (uint32_t word : state.words) {
        x = (x * 214013u + 2531011u) >> 16;
        EXPECT_EQ(word, x);
    }
    EXPECT_EQ(state.index, 0u);
    EXPECT_EQ(state.seed, 0u);
}

TEST(EngineGlobalsTest, StartSizesAndTexts) {
    int32_t count = 0;
    const ChainedTableStart* tables = EngineGlobals_ChainedTables(&count);
    ASSERT_EQ(count, 5);
    const int32_t buckets[] = {512, 128, 128, 1024, 512};
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(tables[i].table);
        EXPECT_EQ(tables[i].buckets, buckets[i]);
        EXPECT_EQ(tables[i].mask, tables[i].buckets - 1);
    }
    EXPECT_EQ(k_StartMapThreshold, int32_t(k_StartMapCapacity * 0.6));
    EXPECT_EQ(EngineGlobals_RollbackBitWidth(0), 9);
    EXPECT_EQ(EngineGlobals_RollbackBitWidth(1), 8);
    EXPECT_EQ(EngineGlobals_RollbackBitWidth(2), 14);
    EXPECT_EQ(EngineGlobals_BitWidth(1), 1);
    EXPECT_STREQ(EngineGlobals_MachineName(EngineGlobals_HostMachine()), "AMD64");
    EXPECT_STREQ(k_HighScoreEmptyName, "<nobody>");
    EXPECT_STREQ(k_UnnamedSoundText, "<undefined>");
}

TEST(MainThreadTest, OnlyTheMarkedThreadPassesTheCheck) {
    runner_test::Capture capture;
    Thread_MarkMain();
    EXPECT_TRUE(Thread_IsMain());
    Thread_AssertMain("on main");
    EXPECT_EQ(capture.debug, "");
    bool other_is_main = true;
    std::thread other([&] {
        other_is_main = Thread_IsMain();
        Thread_AssertMain("instance_create");
    });
    other.join();
    EXPECT_FALSE(other_is_main);
    EXPECT_EQ(capture.debug, "THREAD SAFETY ERROR, this code can only be executed on the main thread:\ninstance_create\n");
    Thread_ClearMark();
    EXPECT_FALSE(Thread_IsMain());
}

TEST(GameStateTest, ResetGivesTheStartValues) {
    RunnerGameState& g = Runner_GameState();
    g.score = 10;
    g.lives = 2;
    g.health = 1;
    g.show_score = false;
    g.show_lives = true;
    g.cursor_sprite = 4;
    g.running = 1;
    Runner_ResetGameState();
    EXPECT_EQ(g.score, 0);
    EXPECT_EQ(g.lives, -1);
    EXPECT_EQ(g.health, 100);
    EXPECT_TRUE(g.show_score);
    EXPECT_FALSE(g.show_lives);
    EXPECT_FALSE(g.show_health);
    EXPECT_EQ(g.cursor_sprite, -1);
    EXPECT_EQ(g.running, 0);
    EXPECT_EQ(g.window_width, -1);
    EXPECT_STREQ(RValue_GetTextOrEmpty(&g.caption_score), "Score: '");
    EXPECT_STREQ(RValue_GetTextOrEmpty(&g.caption_lives), "Lives: ");
    EXPECT_STREQ(RValue_GetTextOrEmpty(&g.caption_health), "Health: ");
    // One reference each: the reset replaced the old strings rather than sharing them.
    EXPECT_EQ(g.caption_score.str->m_count, 1);
    Runner_ResetGlobals();
    EXPECT_STREQ(RValue_GetTextOrEmpty(&g.caption_score), "");
}

} // namespace
