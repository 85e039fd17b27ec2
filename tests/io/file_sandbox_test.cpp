// The file sandbox: where names resolve in the save and program areas, what is refused and
// redirected, the allow-lists, whole files, and a write that a kill cannot half-do.
#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <filesystem>

#include "engine/core/job_manager.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/path_routines.h"
#include "tests/io/file_fixture.h"
#include "tests/support/mid_write_kill.h"

namespace {

namespace fs = std::filesystem;
using filetest::SandboxTree;

class Sandbox : public ::testing::Test {
protected:
    std::string Save(const char* name)
    {
        std::string out = "unset";
        last_result = SaveArea_ResolvePath(name, &out);
        return out;
    }
    std::string Bundle(const char* name)
    {
        std::string out = "unset";
        last_result = BundleArea_ResolvePath(name, &out);
        return out;
    }
    std::string S(const fs::path& p) const { return p.string(); }
    SandboxTree tree;
    io_test::Capture capture;
    int last_result = 0;
};

TEST_F(Sandbox, SaveAreaNamesResolveRedirectOrAreRefused)
{
    struct Case {
        std::string name;
        std::string path;     // "" refused
        std::string message;  // the console's line, when one is due
    } cases[] = {
        {"scores.txt", S(tree.save / "scores.txt"), ""},
        {"saves\\slot1.save", S(tree.save / "saves/slot1.save"), ""},
        // A name inside the program area lands at the same place inside the save area.
        {S(tree.program / "data/options.ini"), S(tree.save / "data/options.ini"), ""},
        {S(tree.save / "already.txt"), S(tree.save / "already.txt"), ""},
        {"../../escape.txt", "", "Error! not allowing file operation with filename '" + S(tree.root.parent_path() / "escape.txt") + "'.\n"},
        {S(tree.outside / "x.txt"), "", "Error! not allowing file operation with filename '" + S(tree.outside / "x.txt") + "'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.console.clear();
        EXPECT_EQ(Save(c.name.c_str()), c.path);
        EXPECT_EQ(last_result, 0);
        EXPECT_EQ(capture.console, c.message);
    }
    EXPECT_EQ(Save(""), "");
    EXPECT_EQ(last_result, -1);
    EXPECT_EQ(Save(nullptr), "");
    EXPECT_EQ(last_result, -1);
}

TEST_F(Sandbox, ProgramAreaNamesResolveIntoTheProgramDirectory)
{
    EXPECT_EQ(Bundle("scores.txt"), S(tree.program / "scores.txt"));
    EXPECT_EQ(Bundle(S(tree.program / "a/b.txt").c_str()), S(tree.program / "a/b.txt"));
    EXPECT_EQ(Bundle(S(tree.outside / "x.txt").c_str()), "");
    EXPECT_EQ(capture.console, "");
    EXPECT_EQ(Bundle(nullptr), "");
    EXPECT_EQ(last_result, -1);

    // Started somewhere else, relative names still mean the program directory.
    FileSandbox_SetCurrentDirectory(S(tree.outside));
    EXPECT_EQ(Bundle("scores.txt"), S(tree.program / "scores.txt"));
    EXPECT_EQ(Bundle(S(tree.program / "a.txt").c_str()), S(tree.program / "a.txt"));
    // Started from a folder inside the program directory, too (a game in /tmp run from
    // /tmp/build): the name is not taken to lie in that folder.
    FileSandbox_SetCurrentDirectory(S(tree.program / "build" / "tests"));
    EXPECT_EQ(Bundle("scores.txt"), S(tree.program / "scores.txt"));
    EXPECT_EQ(Bundle("pages/dyn_0.png"), S(tree.program / "pages/dyn_0.png"));
    EXPECT_EQ(Bundle(S(tree.program / "build/a.txt").c_str()), S(tree.program / "build/a.txt"));
}

TEST_F(Sandbox, ASavePathIsNotMovedAgainWhenStartedFromAnAncestor)
{
    // Started from a home directory that holds the save area: the resolved path resolves to
    // itself instead of gaining the save area's path a second time.
    FileSandbox_SetCurrentDirectory(S(tree.root));
    const std::string once = Save("controls.json");
    EXPECT_EQ(once, S(tree.save / "controls.json"));
    EXPECT_EQ(Save(once.c_str()), once);
    EXPECT_EQ(Save("sub/../controls.json"), once);
    // A relative name that climbs out is refused, although the current directory holds it.
    EXPECT_EQ(Save("../../escape.txt"), "");
    // An absolute name in the current directory is still moved into the save area.
    EXPECT_EQ(Save(S(tree.root / "notes.txt").c_str()), S(tree.save / "notes.txt"));
}

TEST_F(Sandbox, AnEmptyWorkingDirectoryMatchesNothing)
{
    SandboxTree::SetWorkingDirectory("");
    FileSandbox_SetCurrentDirectory(S(tree.outside / "elsewhere"));
    EXPECT_EQ(Save(S(tree.program / "a.txt").c_str()), "");
    EXPECT_EQ(Bundle(S(tree.program / "a.txt").c_str()), S(tree.program / "a.txt"));
    EXPECT_EQ(Bundle(S(tree.root / "b.txt").c_str()), "");
}

TEST_F(Sandbox, WithTheSandboxOffNamesResolveToTheirFullPaths)
{
    SandboxTree::SetSandboxOff(true);
    EXPECT_EQ(Save("../../escape.txt"), S(tree.root.parent_path() / "escape.txt"));
    EXPECT_EQ(Save(S(tree.program / "a.txt").c_str()), S(tree.program / "a.txt"));
    EXPECT_EQ(Bundle(S(tree.outside / "x.txt").c_str()), S(tree.outside / "x.txt"));
    EXPECT_EQ(capture.console, "");
}

TEST_F(Sandbox, AllowListsLetChosenPlacesThrough)
{
    // Directory entries hold whole components, case-sensitively.
    const fs::path cache = tree.outside / "Cache";
    PathList_Add(FileSandbox_WriteList(), S(cache), true);
    EXPECT_EQ(Save(S(cache / "a.bin").c_str()), S(cache / "a.bin"));
    EXPECT_EQ(Save(S(tree.outside / "CacheOld/b.bin").c_str()), "");
    EXPECT_EQ(Save(S(tree.outside / "cache/a.bin").c_str()), "");
    // A file entry matches its path with ASCII letters in any case.
    const fs::path chosen = tree.outside / "Export.TXT";
    PathList_Add(FileSandbox_WriteList(), S(chosen), false);
    EXPECT_EQ(Save(S(tree.outside / "export.txt").c_str()), S(tree.outside / "export.txt"));
    EXPECT_EQ(Save(S(tree.outside / "export.txt2").c_str()), "");
    // The read list serves the program area only.
    EXPECT_EQ(Bundle(S(cache / "a.bin").c_str()), "");
    PathList_Add(FileSandbox_ReadList(), S(cache), true);
    EXPECT_EQ(Bundle(S(cache / "a.bin").c_str()), S(cache / "a.bin"));
    EXPECT_TRUE(PathList_MatchesDirectory(FileSandbox_ReadList(), S(cache)));
    EXPECT_FALSE(PathList_MatchesDirectory(FileSandbox_WriteList(), S(chosen)));
}

TEST_F(Sandbox, PrivateDirectoriesJoinBothListsOnlyWhenPrivate)
{
    const fs::path temp = tree.outside / "tmp-game";
    ASSERT_TRUE(FileSandbox_AllowPrivateDirectory(S(temp)));
    EXPECT_EQ(Save(S(temp / "t.bin").c_str()), S(temp / "t.bin"));
    EXPECT_EQ(Bundle(S(temp / "t.bin").c_str()), S(temp / "t.bin"));
    const fs::path shared = tree.outside / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all);
    EXPECT_FALSE(FileSandbox_AllowPrivateDirectory(S(shared)));
    EXPECT_EQ(Save(S(shared / "t.bin").c_str()), "");
}

TEST_F(Sandbox, WholeFilesRoundTripAndNothingLeavesTheSaveArea)
{
    EXPECT_TRUE(SaveArea_WriteFile("deep/dir/file.bin", "\x01\x02\x03", 3));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SaveArea_LoadFile("deep/dir/file.bin", &bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(SaveArea_FileExists("deep/dir/file.bin"));
    EXPECT_FALSE(BundleArea_FileExists("deep/dir/file.bin"));
    EXPECT_FALSE(SaveArea_FileExists("deep/dir"));

    EXPECT_FALSE(SaveArea_WriteFile("../../escape.txt", "x", 1));
    EXPECT_FALSE(fs::exists(tree.root.parent_path() / "escape.txt"));
    // An outward link fails the write; the place it points to stays empty.
    fs::create_directory_symlink(tree.outside, tree.save / "out");
    EXPECT_FALSE(SaveArea_WriteFile("out/x.txt", "x", 1));
    EXPECT_TRUE(fs::is_empty(tree.outside));

    EXPECT_TRUE(SaveArea_DeleteFile("deep/dir/file.bin"));
    EXPECT_FALSE(SaveArea_DeleteFile("deep/dir/file.bin"));
}

// A child writing a save is killed after its bytes reached the temporary file and before the
// rename: the target keeps its old bytes exactly, and the next write clears the leftover.
TEST_F(Sandbox, AWriteKilledBeforeItsRenameLeavesTheOldFile)
{
    const fs::path target = tree.save / "savedgame1.save";
    const std::string old = "the previous save";
    MidWriteKill outcome = MidWriteKill::Missed;
    for (int attempt = 0; attempt < 5 && outcome != MidWriteKill::Killed; ++attempt) {
        SandboxTree::Write(target, old);
        outcome = KillChildMidWrite(target.string(), [] {
            const std::string bytes(size_t(64) << 20, 'n');
            SaveArea_WriteFile("savedgame1.save", bytes.data(), bytes.size());
        });
    }
    ASSERT_EQ(outcome, MidWriteKill::Killed) << "the child finished its write before it could be stopped";
    EXPECT_EQ(SandboxTree::Read(target), old);
    EXPECT_EQ(CountTemporaryFiles(target.string()), 1);

    // The next write of the same file replaces it and removes the dead child's leftover.
    ASSERT_TRUE(SaveArea_WriteFile("savedgame1.save", "new", 3));
    EXPECT_EQ(SandboxTree::Read(target), "new");
    for (const auto& e : fs::directory_iterator(tree.save)) EXPECT_EQ(e.path().filename(), "savedgame1.save");
}

TEST_F(Sandbox, ProgramAreaFilesLoadOnAJobWorker)
{
    SandboxTree::Write(tree.program / "table.csv", "a,b");
    JobManager* jobs = JobManager_Create();
    jobs->Init(4);
    jobs->StartWorkers();
    struct Result {
        std::promise<std::pair<bool, std::string>> done;
    };
    auto callback = [](const uint8_t* bytes, size_t size, void* user) {
        static_cast<Result*>(user)->done.set_value(
            {bytes != nullptr, bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), size) : ""});
    };
    Result found, missing;
    ASSERT_TRUE(BundleArea_LoadFileAsync("table.csv", callback, &found));
    ASSERT_TRUE(BundleArea_LoadFileAsync("none.csv", callback, &missing));
    EXPECT_EQ(found.done.get_future().get(), std::make_pair(true, std::string("a,b")));
    EXPECT_EQ(missing.done.get_future().get(), std::make_pair(false, std::string()));
    EXPECT_FALSE(BundleArea_LoadFileAsync("table.csv", nullptr, nullptr));
    EXPECT_FALSE(BundleArea_LoadFileAsync(nullptr, callback, &found));
}

}  // namespace
