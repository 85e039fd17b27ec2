// surface_save replaces its file in one step: a process killed in the middle of a save leaves
// the file that was there, byte for byte.
#include "tests/draw/draw_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/draw/surface_script.h"
#include "tests/support/mid_write_kill.h"

using namespace draw_test;

namespace {

// The child's whole life: a headless device, a surface of noise (which PNG cannot shrink, so
// the write takes a while) and one save of it.
class SavingChild : public DrawTest {
public:
    void TestBody() override {}
    void SaveNoise(const std::string& directory) {
        SetUp();
        Surface_SetSaveDirectory(directory);
        constexpr int32_t k_size = 512;
        std::vector<uint32_t> noise(size_t(k_size) * k_size);
        std::mt19937 random(7);
        for (uint32_t& p : noise) p = random() | 0xFF000000u;
        const int32_t page = MakePage(k_size, k_size, noise);
        const int32_t surface = SurfaceFn_Create(k_size, k_size);
        Surface_SetTargetExt(0, surface);
        TexturePage_DrawSimple(page, 0, 0);
        Surface_ResetTarget();
        SurfaceFn_Save(surface, "shot.png");
    }
    using DrawTest::ReadFile;
};

// The child is this program started afresh on this test with the save directory in the
// environment: a child forked straight from the test process would inherit a software renderer
// that an earlier test in the process started, without its worker threads, and wait on them
// for ever.
constexpr const char* k_child_directory = "KILNARY_SAVE_KILL_CHILD_DIRECTORY";

TEST(SurfaceSaveKillTest, AChildKilledMidSaveLeavesThePreviousFile) {
    namespace fs = std::filesystem;
    if (const char* child_directory = std::getenv(k_child_directory)) {
        SavingChild child;
        child.SaveNoise(child_directory);
        _exit(0);
    }
    const fs::path dir = fs::temp_directory_path() / ("kilnary_save_kill_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "shot.png").string();
    const std::vector<uint8_t> previous = {0x89, 'P', 'N', 'G', 'o', 'l', 'd'};
    // Everything the child's exec needs is made before the fork.
    const std::string setting = std::string(k_child_directory) + "=" + dir.string();
    std::vector<char*> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.push_back(*e);
    environment.push_back(const_cast<char*>(setting.c_str()));
    environment.push_back(nullptr);
    const std::string filter = std::string("--gtest_filter=") +
                               testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                               testing::UnitTest::GetInstance()->current_test_info()->name();
    char self[] = "/proc/self/exe";
    char* arguments[] = {self, const_cast<char*>(filter.c_str()), nullptr};
    MidWriteKill outcome = MidWriteKill::Missed;
    for (int attempt = 0; attempt < 5 && outcome != MidWriteKill::Killed; ++attempt) {
        std::ofstream(target, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(previous.data()), std::streamsize(previous.size()));
        outcome = KillChildMidWrite(target, [&] {
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
            execve(self, arguments, environment.data());
            _exit(127);
        });
    }
    if (outcome == MidWriteKill::TimedOut && SavingChild::ReadFile(target) == previous &&
        CountTemporaryFiles(target) == 0) {
        fs::remove_all(dir);
        GTEST_SKIP() << "the child made no save (no headless GL context?)";
    }
    EXPECT_EQ(outcome, MidWriteKill::Killed);
    EXPECT_EQ(SavingChild::ReadFile(target), previous);
    fs::remove_all(dir);
}

}  // namespace
