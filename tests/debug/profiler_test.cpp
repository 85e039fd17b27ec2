// The frame profiler on a clock the test moves by hand: the call tree and its merged dump rows,
// the dump interval (long intervals included), a dump before any frame, pausing half-way through
// a frame, and the debugger report that empties the tree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/timing.h"
#include "engine/debug/profiler.h"
#include "engine/io/buffer.h"

namespace {

int64_t g_now = 0;
int64_t fake_now() { return g_now; }

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The dump's row for a section name, or "" when it has none.
std::string row_of(const std::string& dump, const std::string& name) {
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, name.size() + 1, name + " ") == 0) return line;
    return "";
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        Timing_SetClockSource(fake_now);
        char dir[] = "/tmp/profiler_testXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_file = m_dir + "/profile.txt";
    }
    void TearDown() override {
        Profiler::Free();
        Timing_SetClockSource(nullptr);
        std::remove(m_file.c_str());
        rmdir(m_dir.c_str());
    }
    // One profiled frame of length micros, with the game step inside it.
    void frame(int64_t micros) {
        Profiler::FrameStart();
        if (ProfilerActive) Profiler::PushFrameSection();
        g_now += micros;
        if (ProfilerActive) Profiler::PopFrameSection();
        Profiler::FrameEnd();
    }
    bool dumped() { return std::ifstream(m_file).good(); }
    std::string m_dir, m_file;
};

TEST_F(ProfilerTest, TreeKeepsPathsApartAndTheDumpMergesThem) {
    Profiler::Init(m_file.c_str(), 0, "/games/data.win");
    Profiler::FrameStart();
    ASSERT_TRUE(ProfilerActive);
    {
        ProfileScope step(k_ProfileKindEngine, k_ProfHandleStep);
        g_now += 100;
        ProfileScope alarm(k_ProfileKindEngine, k_ProfHandleAlarm);
        g_now += 2000;
    }
    {
        ProfileScope alarm(k_ProfileKindEngine, k_ProfHandleAlarm);
        g_now += 1000;
    }
    {
        ProfileScope unknown(k_ProfileKindCode, 99999);
        g_now += 10;
    }
    Profiler::FrameEnd();
    // Root, step, alarm under step, alarm under the root, the unknown code entry.
    EXPECT_EQ(Profiler::NodeCount(), 5);
    EXPECT_FALSE(dumped()) << "an interval of 0 dumps only at the end";
    Profiler::DumpIfEnabled();
    const std::string dump = read_file(m_file);
    EXPECT_EQ(dump.rfind("/games/data.win (Win32)\n\n", 0), 0u) << dump;
    EXPECT_NE(dump.find("Frame Count:                   1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Frame total ms:                3\n"), std::string::npos) << dump;
    // One alarm row: 3 ms in 2 calls, sorted above the step's 2.1 ms.
    const std::string alarm = row_of(dump, "[HandleAlarm]");
    EXPECT_NE(alarm.find("3.000        1.500        2.000"), std::string::npos) << alarm;
    EXPECT_LT(dump.find("[HandleAlarm]"), dump.find("[HandleStep]"));
    EXPECT_NE(row_of(dump, "[HandleStep]").find("2.100"), std::string::npos);
    EXPECT_NE(row_of(dump, "<?>"), "");
    EXPECT_NE(dump.find("CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME"),
              std::string::npos);
}

TEST_F(ProfilerTest, IntervalRewritesAfterTheFirstFrameEndingPastIt) {
    Profiler::Init(m_file.c_str(), 5);
    // Each frame lasts half a second and starts on a whole second; the first end starts the interval.
    for (int i = 0; i < 6; ++i) {
        frame(500000);
        g_now += 500000;
        EXPECT_FALSE(dumped()) << "frame " << i;
    }
    frame(500000);  // ends 6 s after the first frame's end
    ASSERT_TRUE(dumped());
    const std::string dump = read_file(m_file);
    EXPECT_NE(dump.find("Frame Count:                   7\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Average frame time(ms):        500.00\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Average step time(ms):         500.00\n"), std::string::npos) << dump;
    EXPECT_NE(row_of(dump, "[DoAStep]"), "");
}

TEST_F(ProfilerTest, LongIntervalsStillDump) {
    // 3000 s in microseconds does not fit 32 bits; the interval must still come round.
    Profiler::Init(m_file.c_str(), 3000);
    frame(10);
    g_now += 2999LL * 1000000;
    frame(10);
    EXPECT_FALSE(dumped());
    g_now += 2LL * 1000000;
    frame(10);
    EXPECT_TRUE(dumped());
}

TEST_F(ProfilerTest, DumpBeforeAnyFrameShowsZeroAverages) {
    Profiler::Init(m_file.c_str(), 0);
    Profiler::DumpIfEnabled();
    const std::string dump = read_file(m_file);
    EXPECT_NE(dump.find("Frame Count:                   0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Average frame time(ms):        0.00\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Average step time(ms):         0.00\n"), std::string::npos) << dump;
}

TEST_F(ProfilerTest, UnopenableFileIsReportedAndProfilingGoesOn) {
    const std::string bad = m_dir + "/missing/profile.txt";
    Profiler::Init(bad.c_str(), 0);
    frame(10);
    Profiler::DumpIfEnabled();
    frame(10);
    EXPECT_EQ(Profiler::FrameCount(), 2);
}

TEST_F(ProfilerTest, WithoutAFileNothingIsProfiledUntilEnabled) {
    Profiler::Init(nullptr, 0);
    frame(10);
    EXPECT_FALSE(ProfilerActive);
    EXPECT_EQ(Profiler::FrameCount(), 0);
    Profiler::SetEnabled(true);
    frame(10);
    EXPECT_EQ(Profiler::FrameCount(), 1);
}

TEST_F(ProfilerTest, PausingHalfWaySkipsTheFrameAndItsPops) {
    Profiler::Init(m_file.c_str(), 0);
    Profiler::FrameStart();
    {
        ProfileScope outer(k_ProfileKindEngine, k_ProfHandleStep);
        ProfileScope inner(k_ProfileKindEngine, k_ProfHandleMouse);
        Profiler::SetPaused(true);
        EXPECT_FALSE(ProfilerActive);
    }
    Profiler::FrameEnd();
    EXPECT_EQ(Profiler::FrameCount(), 0);
    Profiler::SetPaused(false);
    // The stale entries are dropped: the next frame's section hangs off the root.
    Profiler::FrameStart();
    {
        ProfileScope other(k_ProfileKindEngine, k_ProfHandleOther);
        g_now += 50;
    }
    Profiler::FrameEnd();
    EXPECT_EQ(Profiler::FrameCount(), 1);
    Profiler::DumpIfEnabled();
    const std::string dump = read_file(m_file);
    EXPECT_NE(row_of(dump, "[HandleOther]").find("0.050"), std::string::npos) << dump;
    // The sections of the paused frame were never closed: no calls counted.
    EXPECT_NE(row_of(dump, "[HandleMouse]").find("0.000"), std::string::npos) << dump;
}

TEST_F(ProfilerTest, DebugReportWritesTheTreeAndEmptiesIt) {
    Profiler::Init(nullptr, 0);
    Profiler::SetEnabled(true);
    Buffer_Standard buffer(16, BufferType::Grow, 1);
    // Before any frame: a single 0, nothing reset.
    Profiler::WriteDebugReport(&buffer);
    EXPECT_EQ(buffer.Seek(int32_t(BufferSeekBase::Relative), 0), 4) << "one s32 written";
    buffer.Seek(int32_t(BufferSeekBase::Start), 0);
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::S32), 0);

    frame(3000);
    buffer.Seek(int32_t(BufferSeekBase::Start), 0);
    Profiler::WriteDebugReport(&buffer);
    buffer.Seek(int32_t(BufferSeekBase::Start), 0);
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::S32), 1);    // frames
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::F32), 3.0);  // frame ms
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::F32), 3.0);  // step ms
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::F32), 0.0);  // period
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::S32), 2);    // root and the step
    // The root: key 0, no calls or time, its child node 1, no sibling.
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::U32), 0);
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::U32), 0);
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::U32), 0);
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::S32), 1);
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::S32), -1);
    // The game step: kind 6 x 100000 + id 21.
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::U32), 600021);
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::U32), 1);     // calls
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::U32), 3000);  // microseconds
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::S32), -1);
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::S32), -1);
    EXPECT_EQ(buffer.ReadNumber(BufferDataType::U32), 0);
    EXPECT_EQ(Profiler::FrameCount(), 0);
    EXPECT_EQ(Profiler::NodeCount(), 1);
}

TEST(ProfilerNames, StepsAndPlatforms) {
    EXPECT_STREQ(Profiler_EngineStepName(0), "HandleCollision");
    EXPECT_STREQ(Profiler_EngineStepName(21), "DoAStep");
    EXPECT_STREQ(Profiler_EngineStepName(26), "End_Frame");
    EXPECT_EQ(Profiler_EngineStepName(27), nullptr);
    EXPECT_STREQ(Profiler_PlatformName(6), "Linux");
    EXPECT_STREQ(Profiler_PlatformName(18), "Windows UWP");
    EXPECT_STREQ(Profiler_PlatformName(19), "?");
}

}  // namespace
