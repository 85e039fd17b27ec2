// Path and directory routines: lexical paths, whole-component prefixes, file-name parts,
// directories made and removed, renames that never replace, private directories, and the
// refusal of links inside the save area.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/io/path_routines.h"
#include "tests/io/file_fixture.h"

namespace {

namespace fs = std::filesystem;
using filetest::SandboxTree;

TEST(PathLexical, AppliesDotsAndSeparatorsWithoutTouchingTheDisk)
{
    struct Case {
        const char* base;
        const char* name;
        const char* full;
    } cases[] = {
        {"/s/p", "scores.txt", "/s/p/scores.txt"},
        {"/s/p", "dir\\sub\\a.txt", "/s/p/dir/sub/a.txt"},
        {"/s/p", "./a//b/./c", "/s/p/a/b/c"},
        {"/s/p", "../../escape.txt", "/escape.txt"},
        {"/s/p", "../../../../x", "/x"},
        {"/s/p", "/abs/../y", "/y"},
        {"/s/p", "dir/", "/s/p/dir"},
        {"/s/p", "..", "/s"},
        {"/", "", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Path_Lexical(c.base, c.name), c.full);
    }
}

TEST(PathIsWithin, ComparesWholeComponentsAndAnEmptyDirectoryHoldsNothing)
{
    struct Case {
        const char* path;
        const char* directory;
        bool within;
        const char* rest;
    } cases[] = {
        {"/t/Cache/a.bin", "/t/Cache", true, "a.bin"},
        {"/t/Cache/a.bin", "/t/Cache/", true, "a.bin"},
        {"/t/Cache", "/t/Cache", true, ""},
        {"/t/CacheOld/b.bin", "/t/Cache", false, ""},
        {"/t/cache/a.bin", "/t/Cache", false, ""},
        {"/t/Cache/a.bin", "", false, ""},
        {"/anything", "/", true, "anything"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.directory);
        std::string rest = "unset";
        EXPECT_EQ(Path_IsWithin(c.path, c.directory, &rest), c.within);
        if (c.within) {
            EXPECT_EQ(rest, c.rest);
        }
    }
}

TEST(FilenameParts, DriveExtensionAndName)
{
    struct Case {
        const char* path;
        const char* drive;
        const char* ext;
        const char* name;
    } cases[] = {
        {"C:\\games\\a.txt", "C:", ".txt", "a.txt"},
        {"/home/p/report", "", "", "report"},
        {"archive.tar.gz", "", ".gz", "archive.tar.gz"},
        {"my.dir/file", "", ".dir/file", "file"},
        {"dir/sub\\", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Filename_Drive(c.path), c.drive);
        EXPECT_EQ(Filename_Extension(c.path), c.ext);
        EXPECT_EQ(Filename_Name(c.path), c.name);
    }
}

class PathRoutines : public ::testing::Test {
protected:
    SandboxTree tree;
    io_test::Capture capture;
};

TEST_F(PathRoutines, CreateTreeMakesEveryLevelAndAnExistingOneQuietly)
{
    const fs::path deep = tree.save / "a" / "b" / "c";
    EXPECT_TRUE(Directory_CreateTree(deep.string()));
    EXPECT_TRUE(fs::is_directory(deep));
    capture.console.clear();
    EXPECT_TRUE(Directory_CreateTree(deep.string()));
    EXPECT_EQ(capture.console, "");
    EXPECT_FALSE(Directory_CreateTree(""));
    // A file in the way is a failure with its message.
    SandboxTree::Write(tree.save / "plain", "x");
    EXPECT_FALSE(Directory_CreateTree((tree.save / "plain" / "sub").string()));
    EXPECT_EQ(capture.console, "Error creating directory " + (tree.save / "plain" / "sub").string() + "\n");
}

TEST_F(PathRoutines, DeleteTreeRemovesReadOnlyEntriesAndNeverFollowsALink)
{
    const fs::path top = tree.save / "top";
    SandboxTree::Write(top / "inner" / "ro.txt", "read only");
    SandboxTree::Write(tree.outside / "keep.txt", "outside");
    fs::permissions(top / "inner" / "ro.txt", fs::perms::owner_read);
    fs::permissions(top / "inner", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory_symlink(tree.outside, top / "out");
    EXPECT_NE(Directory_DeleteTree(top.string()), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
    EXPECT_EQ(SandboxTree::Read(tree.outside / "keep.txt"), "outside");
    EXPECT_EQ(Directory_DeleteTree((tree.save / "missing").string()), 0);
}

TEST_F(PathRoutines, RenameOntoAnExistingFileFailsAndKeepsBoth)
{
    SandboxTree::Write(tree.save / "a.txt", "first");
    SandboxTree::Write(tree.save / "b.txt", "second");
    EXPECT_EQ(File_Rename((tree.save / "a.txt").string(), (tree.save / "b.txt").string()), -1);
    EXPECT_EQ(SandboxTree::Read(tree.save / "a.txt"), "first");
    EXPECT_EQ(SandboxTree::Read(tree.save / "b.txt"), "second");
    EXPECT_EQ(File_Rename((tree.save / "a.txt").string(), (tree.save / "c.txt").string()), 0);
    EXPECT_FALSE(fs::exists(tree.save / "a.txt"));
    EXPECT_EQ(SandboxTree::Read(tree.save / "c.txt"), "first");
}

TEST_F(PathRoutines, PrivateDirectoriesAreOursWithoutLinksAndMode0700)
{
    const fs::path made = tree.outside / "cache" / "game";
    ASSERT_TRUE(Dir_CreatePrivate(made.string()));
    struct stat st;
    ASSERT_EQ(::lstat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(Dir_CreatePrivate(made.string()));

    // Shared, or a link to somewhere else: refused and left as it is.
    const fs::path shared = tree.outside / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    EXPECT_FALSE(Dir_CreatePrivate(shared.string()));
    EXPECT_EQ(fs::status(shared).permissions(), fs::perms::all);
    const fs::path link = tree.outside / "link";
    fs::create_directory_symlink(made, link);
    EXPECT_FALSE(Dir_CreatePrivate(link.string()));
}

TEST_F(PathRoutines, InsideTheSaveAreaNoComponentMayBeALink)
{
    SandboxTree::Write(tree.outside / "secret.txt", "outside");
    fs::create_directory_symlink(tree.outside, tree.save / "dirlink");
    fs::create_symlink(tree.outside / "secret.txt", tree.save / "filelink");
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(LoadFileWhole((tree.save / "dirlink" / "secret.txt").string(), &bytes));
    EXPECT_FALSE(LoadFileWhole((tree.save / "filelink").string(), &bytes));
    EXPECT_FALSE(File_ExistsUTF8((tree.save / "filelink").string()));
    EXPECT_FALSE(Path_WriteWhole((tree.save / "dirlink" / "new.txt").string(), "x", 1));
    EXPECT_FALSE(Directory_CreateTree((tree.save / "dirlink" / "made").string()));
    EXPECT_FALSE(fs::exists(tree.outside / "new.txt"));
    EXPECT_FALSE(fs::exists(tree.outside / "made"));
    // Writing the link's own name replaces the link; its target stays as it was.
    EXPECT_TRUE(Path_WriteWhole((tree.save / "filelink").string(), "mine", 4));
    EXPECT_FALSE(fs::is_symlink(tree.save / "filelink"));
    EXPECT_EQ(SandboxTree::Read(tree.save / "filelink"), "mine");
    EXPECT_EQ(SandboxTree::Read(tree.outside / "secret.txt"), "outside");
    // Outside the save area links are followed as usual.
    fs::create_directory_symlink(tree.outside, tree.program / "linked");
    EXPECT_TRUE(LoadFileWhole((tree.program / "linked" / "secret.txt").string(), &bytes));
}

TEST_F(PathRoutines, ListingShowsEntriesWithTheirKinds)
{
    SandboxTree::Write(tree.save / "f.txt", "x");
    fs::create_directory(tree.save / "d");
    std::vector<DirectoryEntry> entries;
    ASSERT_TRUE(Directory_List(tree.save.string(), &entries));
    ASSERT_EQ(entries.size(), 2u);
    for (const DirectoryEntry& e : entries) EXPECT_EQ(S_ISDIR(e.status.st_mode), e.name == "d") << e.name;
    EXPECT_FALSE(Directory_List((tree.save / "none").string(), &entries));
}

}  // namespace
