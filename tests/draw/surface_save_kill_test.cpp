// surface_save replaces its file in one step: a process killed in the middle of a save leaves
// the file that was there, byte for byte.
#include "tests/draw/draw_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <random>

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

TEST(SurfaceSaveKillTest, AChildKilledMidSaveLeavesThePreviousFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kilnary_save_kill_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "shot.png").string();
    const std::vector<uint8_t> previous = {0x89, 'P', 'N', 'G', 'o', 'l', 'd'};
    MidWriteKill outcome = MidWriteKill::Missed;
    for (int attempt = 0; attempt < 5 && outcome != MidWriteKill::Killed; ++attempt) {
        std::ofstream(target, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(previous.data()), std::streamsize(previous.size()));
        outcome = KillChildMidWrite(target, [&] {
            SavingChild child;
            child.SaveNoise(dir.string());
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
