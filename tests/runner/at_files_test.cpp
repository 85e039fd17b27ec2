// The "@" file step: names unpack into directories, and never outside the working directory.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/runner/at_files.h"
#include "runner_test_support.h"

namespace {

namespace fs = std::filesystem;
using runner_test::Capture;
using runner_test::ScratchDir;

TEST(AtFilesTest, TargetPathOfNames) {
    struct Case {
        const char* name;
        const char* target;
        bool escapes;
    };
    const Case cases[] = {
        {"a@b@c.txt", "a/b/c.txt", false},
        {"x@y.dat", "x/y.dat", false},
        {"plain.txt", "", false},
        {"@x.dat", "", true},       // would be an absolute path
        {"..@x.dat", "", true},
        {"a@..@..@x.dat", "", true},
        {"a@..", "", true},
        {"a@...@x", "a/.../x", false},  // "..." is an ordinary name
        {"a@.@x", "a/./x", false},
        {"a@", "", false},  // a trailing "@" names no file
        {"a@b@", "", false},
    };
    char out[2048];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool escapes = false;
        EXPECT_STREQ(AtFiles_TargetPath(c.name, &escapes, out, sizeof out), c.target);
        EXPECT_EQ(escapes, c.escapes);
    }
    std::string long_name(2100, 'a');
    long_name[5] = '@';
    bool escapes = true;
    EXPECT_STREQ(AtFiles_TargetPath(long_name.c_str(), &escapes, out, sizeof out), "");
    EXPECT_FALSE(escapes);
}

TEST(AtFilesTest, UnpacksInsideTheDirectoryAndSkipsWhatWouldLeaveIt) {
    ScratchDir root("atfiles");
    fs::path work = root.path() / "work";
    fs::path outside = root.path() / "outside";
    fs::create_directories(work);
    fs::create_directories(outside);
    auto make = [&](const std::string& name) { runner_test::write_file((work / name).string(), name); };
    make("a@b@c.txt");
    make("x@y.dat");
    make("plain.txt");
    make("@abs.dat");
    make("..@up.dat");
    make("d@..@..@esc.dat");
    make(".hidden@h.txt");
    make("ro@file.txt");
    ::chmod((work / "ro@file.txt").c_str(), 0444);
    // A link that leads out: unpacking through it would put the file outside.
    fs::create_directory_symlink(outside, work / "ln");
    make("ln@through.txt");
    // A directory whose name holds "@" is no file to unpack.
    fs::create_directories(work / "dir@x");

    Capture capture;
    EXPECT_EQ(AtFiles_Unpack(work.c_str()), 2);

    EXPECT_EQ(runner_test::read_text((work / "a/b/c.txt").string()), "a@b@c.txt");
    EXPECT_EQ(runner_test::read_text((work / "x/y.dat").string()), "x@y.dat");
    EXPECT_FALSE(fs::exists(work / "a@b@c.txt"));
    for (const char* stays : {"plain.txt", "@abs.dat", "..@up.dat", "d@..@..@esc.dat", ".hidden@h.txt",
                              "ro@file.txt", "ln@through.txt"}) {
        SCOPED_TRACE(stays);
        EXPECT_TRUE(fs::exists(work / stays));
    }
    EXPECT_TRUE(fs::is_directory(work / "dir@x"));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(root.path() / "up.dat"));
    EXPECT_FALSE(fs::exists("/abs.dat"));
    // Each refused name says why on the debug console ("..@up.dat" starts with a dot, so it is
    // passed over as a hidden file before that).
    for (const char* refused : {"@abs.dat", "d@..@..@esc.dat", "ln@through.txt"}) {
        SCOPED_TRACE(refused);
        EXPECT_NE(capture.debug.find(std::string("Skipping \"") + refused +
                                     "\": its @ parts would lead outside the working directory"),
                  std::string::npos)
            << capture.debug;
    }
}

TEST(AtFilesTest, AnExistingDirectoryOnTheWayIsUsed) {
    ScratchDir root("atfiles_existing");
    fs::create_directories(root.path() / "a");
    runner_test::write_file(root.file("a/keep.txt"), "keep");
    runner_test::write_file(root.file("a@new.txt"), "new");
    EXPECT_EQ(AtFiles_Unpack(root.path().c_str()), 1);
    EXPECT_EQ(runner_test::read_text(root.file("a/new.txt")), "new");
    EXPECT_EQ(runner_test::read_text(root.file("a/keep.txt")), "keep");
}

TEST(AtFilesTest, NothingIsOverwrittenAndASkippedNameMakesNoDirectory) {
    ScratchDir root("atfiles_keep");
    fs::create_directories(root.path() / "a");
    runner_test::write_file(root.file("a/x.txt"), "old");
    runner_test::write_file(root.file("a@x.txt"), "new");
    runner_test::write_file(root.file("f"), "plain file");
    runner_test::write_file(root.file("f@y.txt"), "under a file");
    runner_test::write_file(root.file("t@"), "trailing");
    runner_test::write_file(root.file("m@n@x.txt"), "x");
    fs::create_directories(root.path() / "m");
    runner_test::write_file(root.file("m/n"), "n is a file");

    Capture capture;
    EXPECT_EQ(AtFiles_Unpack(root.path().c_str()), 0);
    EXPECT_EQ(runner_test::read_text(root.file("a/x.txt")), "old");
    EXPECT_EQ(runner_test::read_text(root.file("a@x.txt")), "new");
    EXPECT_EQ(runner_test::read_text(root.file("f")), "plain file");
    EXPECT_TRUE(fs::exists(root.path() / "f@y.txt"));
    EXPECT_TRUE(fs::exists(root.path() / "t@"));
    EXPECT_FALSE(fs::exists(root.path() / "t"));
    EXPECT_TRUE(fs::exists(root.path() / "m@n@x.txt"));
    for (const char* line : {"Skipping \"a@x.txt\": \"a/x.txt\" already exists and is not overwritten",
                             "Skipping \"f@y.txt\": \"f\" is a file, not a directory",
                             "Skipping \"m@n@x.txt\": \"m/n\" is a file, not a directory"}) {
        EXPECT_NE(capture.debug.find(line), std::string::npos) << line << "\n" << capture.debug;
    }
}

} // namespace
